// Page-side translations: binds every element carrying `data-i18n` to the text
// of its key in the desktop language, and keeps doing so for inserted elements.
import { invoke } from "./bridge.js";

// Attributes that carry a translated text of their own: the tooltip, which
// also names an icon-only control, a control's spoken name, and the hint a
// text field shows while empty.
const ATTRIBUTE_KEYS = {
  "data-i18n-title": "title",
  "data-i18n-aria-label": "aria-label",
  "data-i18n-placeholder": "placeholder",
};
const BOUND_SELECTOR = ["[data-i18n]", ...Object.keys(ATTRIBUTE_KEYS).map((name) => `[${name}]`)].join(",");

// Gives an element the text of `key` and keeps it in the desktop language:
// for texts a page sets after it has opened (a save button that reads
// "UPDATE" while a record is edited).
export function showKey(element, key) {
  I18n.getInstance().bind(element, key);
}

// The frame's `window.t`: the text of `key` in the language in use, with its
// {name} placeholders filled from `vars`.
export function translator(i18n) {
  return (key, vars) => {
    const text = i18n.translate(key);
    if (!vars) return text;
    return text.replace(/\{(\w+)\}/g, (placeholder, name) =>
      Object.hasOwn(vars, name) ? String(vars[name]) : placeholder);
  };
}

// The one instance of the window (the print windows have their own).
let shared = null;

export default class I18n {
  constructor() {
    this.translations = null;
    this.locale = "en";
    this.elements = new Map();
    // Element -> [attribute, key] pairs of the attributes it has translated.
    this.attributeElements = new Map();
    this.observer = null;
    this.unlistenFns = [];
    this.subscription = null;
    // Counts the questions and events about the language, to tell a stale
    // answer from the newest one.
    this.localeAsks = 0;
  }

  static getInstance() {
    shared ??= new I18n();
    return shared;
  }

  static setLocale(locale) {
    return invoke("set_locale", { locale });
  }

  static getLocale() {
    return invoke("get_locale");
  }

  static getAvailableLocales() {
    return invoke("get_available_locales");
  }

  // The newest word on the language wins: a locale event that comes while a
  // load waits for `get_locale` makes that load's answer stale, and so does a
  // later load.
  async load() {
    await this.listenForLocaleChanges();
    const ask = ++this.localeAsks;
    const [translations, locale] = await Promise.all([invoke("load_translations"), invoke("get_locale")]);
    this.translations = translations;
    if (ask === this.localeAsks) this.locale = locale;
    this.markDocumentLanguage();
    this.autoBind();
    this.observeDOM();
  }

  // Every load waits for one subscription: the handler reads the instance.
  listenForLocaleChanges() {
    this.subscription ??= window.shell.event.listen("i18n:locale_changed", ({ payload }) => {
      this.localeAsks++;
      this.locale = payload;
      this.markDocumentLanguage();
      this.updateAll();
    }).then((unlisten) => this.unlistenFns.push(unlisten), (error) => {
      this.subscription = null;
      throw error;
    });
    return this.subscription;
  }

  translate(key) {
    const table = this.translations ? this.translations[this.locale] : undefined;
    if (!table) return key;
    const text = table[key];
    return text === undefined || text === null ? key : text;
  }

  bind(element, key) {
    this.elements.set(element, key);
    element.textContent = this.translate(key);
  }

  // Screen readers pick their voice and rules from the document's language,
  // and the browser's own controls (the date fields) their formats.
  markDocumentLanguage() {
    document.documentElement.lang = this.locale;
  }

  autoBind() {
    for (const element of document.querySelectorAll(BOUND_SELECTOR)) this.bindOwnKey(element);
  }

  bindOwnKey(element) {
    const key = element.getAttribute("data-i18n");
    if (key) this.bind(element, key);
    const attributes = Object.entries(ATTRIBUTE_KEYS)
      .filter(([name]) => element.getAttribute(name))
      .map(([name, attribute]) => [attribute, element.getAttribute(name)]);
    if (attributes.length === 0) return;
    this.attributeElements.set(element, attributes);
    this.translateAttributes(element, attributes);
  }

  translateAttributes(element, attributes) {
    for (const [attribute, key] of attributes) element.setAttribute(attribute, this.translate(key));
  }

  observeDOM() {
    if (this.observer) return;
    this.observer = new MutationObserver((mutations) => {
      this.forgetDetached();
      for (const mutation of mutations) {
        for (const node of mutation.addedNodes) {
          if (!(node instanceof HTMLElement)) continue;
          if (node.matches(BOUND_SELECTOR)) this.bindOwnKey(node);
          for (const element of node.querySelectorAll(BOUND_SELECTOR)) this.bindOwnKey(element);
        }
      }
    });
    this.observer.observe(document.body, { childList: true, subtree: true });
  }

  // Pages replace one another; their old elements need no more translating.
  forgetDetached() {
    for (const bindings of [this.elements, this.attributeElements]) {
      for (const element of bindings.keys()) {
        if (!element.isConnected) bindings.delete(element);
      }
    }
  }

  updateAll() {
    for (const [element, key] of this.elements) element.textContent = this.translate(key);
    for (const [element, attributes] of this.attributeElements) this.translateAttributes(element, attributes);
  }

  destroy() {
    for (const unlisten of this.unlistenFns) unlisten();
    this.unlistenFns = [];
    this.subscription = null;
  }
}
