// The markup the company registry pages (producers and customers) share: the
// form's fields and buttons, and the list's tools and table. Each page's own
// fragment holds its title, tabs and what only it shows, and marks where
// these go: `.registry-fields` in the form tab, the list tab's section.
import { element } from "./dom.js";

// The form's inputs: company field, label key suffix, label, input type, maximum length.
const FORM_INPUTS = [
  ["vat_number", "vat", "Partita IVA*", "text", 16],
  ["legal_name", "name", "Denominazione*", "text", 50],
  ["address", "address", "Indirizzo", "text", 70],
  ["postal_code", "zip", "CAP", "text", 7],
  ["city", "city", "Città", "text", 50],
  ["province", "prov", "Provincia", "text", 30],
  ["country", "country", "Nazione", "text", null],
  ["email", "email", "Email", "email", 30],
  ["pec", "pec", "PEC", "email", 30],
  ["phone", "phone", "Telefono", "text", 15],
  ["notes", "notes", "Note", "text", 500],
];

// The list's columns after the id and any the page adds: label key and label.
const LIST_COLUMNS = [
  ["companies-new-company-vat-th", "PARTITA IVA"],
  ["companies-new-company-name-th", "DENOMINAZIONE"],
  ["indirizzo", "INDIRIZZO"],
  ["companies-new-company-zip", "CAP"],
  ["citta", "CITTÀ"],
  ["provincia", "PROVINCIA"],
  ["lotin-food-list-country-th", "NAZIONE"],
  ["email", "EMAIL"],
  ["companies-new-company-pec", "PEC"],
  ["telefono", "TELEFONO"],
];

// An element with its attributes and children; strings become text nodes.
function node(tag, attributes = {}, ...children) {
  const made = element(tag, "", ...children);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  return made;
}

function translated(tag, key, text, attributes = {}) {
  return node(tag, { ...attributes, "data-i18n": key }, text);
}

function labelledInput(id, key, text, inputAttributes, fieldClass = "field") {
  return node("div", { class: fieldClass }, translated("label", key, text, { for: id }), node("br"),
    node("input", { id, autocomplete: "off", ...inputAttributes }));
}

function formField(page, [name, keySuffix, text, type, maxLength]) {
  const limits = maxLength === null ? {} : { maxlength: String(maxLength) };
  return labelledInput(page.fields[name], page.labelKeyPrefix + keySuffix, text, { type, ...limits },
    name === "notes" ? "field wide" : "field");
}

function button(id, className, key, text) {
  return translated("button", key, text, { id, type: "button", class: className });
}

function formButtons(page) {
  return node("div", { class: "row registry-buttons" },
    button("saveButton", "standard-button", "checks-check-save", "SALVA"),
    button("importJsonButton", "warning-button", "companies-new-company-json", "IMPORTA DA JSON"),
    button("importCsvButton", "warning-button", "companies-new-company-csv", "IMPORTA DA CSV"),
    button(page.ids.cancel, "exit-button cancel-edit", "checks-check-cancel", "ANNULLA"));
}

function iconHead(iconClass) {
  // A head cell, not a header: the icon column is named by each row's button.
  return node("td", { class: "icon-head not-print" }, node("span", { class: `fontAwesome ${iconClass}`, "aria-hidden": "true" }));
}

function listTools(page) {
  const { key, text } = page.searchLabel;
  return node("div", { class: "row not-print registry-list-tools" },
    labelledInput(page.ids.search, key, text, { type: "text" }),
    node("button", { id: "printButton", type: "button", class: "printButton", title: "STAMPA", "data-i18n-title": "print-button" },
      node("span", { class: "fontAwesome fa-print", "aria-hidden": "true" })),
    node("button", { id: "json_export_btn", type: "button", class: "standard-button" }, "JSON"),
    node("button", { id: "csv_export_btn", type: "button", class: "standard-button" }, "CSV"));
}

function listTable(page) {
  const heads = [translated("th", "code", "ID", { class: "company-id not-print" })];
  for (const [key, text] of [...page.extraColumns, ...LIST_COLUMNS]) heads.push(translated("th", key, text));
  heads.push(iconHead("fa-trash"), iconHead("fa-edit"));
  return node("table", { id: page.ids.table, class: "standard-table" },
    node("thead", {}, node("tr", {}, ...heads)), node("tbody", { id: page.ids.body }));
}

// Puts the shared markup into the page's fragment, which `root` holds.
export function drawRegistry(page, root) {
  const fields = root.querySelector(".registry-fields");
  fields.append(...FORM_INPUTS.map((input) => formField(page, input)));
  fields.after(formButtons(page), node("div", { id: "importJsonSection" }));
  root.querySelector(`#${CSS.escape(page.ids.listSection)}`).prepend(listTools(page), listTable(page));
}
