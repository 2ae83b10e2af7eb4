// Page-side translations: binds every element carrying `data-i18n` to the text
// of its key in the desktop language, and keeps doing so for inserted elements.
// A text field has no text of its own: its key translates its placeholder.
// The page loader gives every opening of a page its own copy of the modules it
// imports, this one included; the shared instance therefore lives on the window.
const SHARED_INSTANCE = Symbol.for("quorbel.i18n");

export default class I18n {
  constructor() {
    this.translations = null;
    this.locale = "en";
    this.elements = new Map();
    this.observer = null;
    this.unlistenFns = [];
  }

  static getInstance() {
    window[SHARED_INSTANCE] ??= new I18n();
    return window[SHARED_INSTANCE];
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

  async load() {
    this.translations = await invoke("load_translations");
    this.locale = await invoke("get_locale");
    this.markDocumentLanguage();
    this.autoBind();
    this.observeDOM();
    // Repeated loads keep one subscription: the handler reads the instance.
    if (this.unlistenFns.length === 0) {
      const unlisten = await window.shell.event.listen("i18n:locale_changed", ({ payload }) => {
        this.locale = payload;
        this.markDocumentLanguage();
        this.updateAll();
      });
      this.unlistenFns.push(unlisten);
    }
  }

  // The browser's own controls (the date fields among them) read the
  // document's language.
  markDocumentLanguage() {
    document.documentElement.lang = this.locale;
  }

  translate(key) {
    const table = this.translations ? this.translations[this.locale] : undefined;
    if (!table) return key;
    const text = table[key];
    return text === undefined || text === null ? key : text;
  }

  bind(element, key) {
    this.elements.set(element, key);
    this.show(element, key);
  }

  show(element, key) {
    if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement) {
      element.placeholder = this.translate(key);
    } else {
      element.textContent = this.translate(key);
    }
  }

  autoBind() {
    for (const element of document.querySelectorAll("[data-i18n]")) this.bindOwnKey(element);
  }

  bindOwnKey(element) {
    const key = element.getAttribute("data-i18n");
    if (key) this.bind(element, key);
  }

  observeDOM() {
    if (this.observer) return;
    this.observer = new MutationObserver((mutations) => {
      this.forgetDetached();
      for (const mutation of mutations) {
        for (const node of mutation.addedNodes) {
          if (!(node instanceof HTMLElement)) continue;
          if (node.hasAttribute("data-i18n")) this.bindOwnKey(node);
          for (const element of node.querySelectorAll("[data-i18n]")) this.bindOwnKey(element);
        }
      }
    });
    this.observer.observe(document.body, { childList: true, subtree: true });
  }

  // Pages replace one another; their old elements need no more translating.
  forgetDetached() {
    for (const element of this.elements.keys()) {
      if (!element.isConnected) this.elements.delete(element);
    }
  }

  updateAll() {
    for (const [element, key] of this.elements) this.show(element, key);
  }

  destroy() {
    for (const unlisten of this.unlistenFns) unlisten();
    this.unlistenFns = [];
  }
}
