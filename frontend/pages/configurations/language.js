// The desktop-language choice of the settings page.
import { option } from "../../scripts/dom.js";
import { showUnexpectedError } from "../../scripts/message.js";
import I18n from "../../scripts/i18n.js";

const LANGUAGE_LABELS = { it: "Italiano", en: "English", de: "Deutsch", fr: "Français", es: "Español" };

export async function loadLanguageSelector(field) {
  let codes;
  let current;
  try {
    codes = await I18n.getAvailableLocales();
  } catch (error) {
    console.error("get_available_locales err", error);
    return;
  }
  try {
    current = await I18n.getLocale();
  } catch (error) {
    console.error("get_locale err", error);
    return;
  }
  const select = field("companyLanguage");
  select.replaceChildren(...codes.map((code) => option(code, LANGUAGE_LABELS[code] ?? code.toUpperCase())));
  if (codes.includes(current)) select.value = current;
}

export async function changeLanguage(event) {
  try {
    await I18n.setLocale(event.target.value);
    await I18n.getInstance().load();
    window.openPage("configurations");
  } catch (error) {
    console.error("cambio lingua err", error);
    showUnexpectedError(error, 10000);
  }
}
