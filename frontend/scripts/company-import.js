// Loading many companies at once from a JSON or CSV file: the user maps the
// file's fields onto the company fields, the page builds one company per
// entry and the back end imports them in one go (skipping short or known VAT
// numbers, which its report lists).
// Larger files are refused before they are parsed: the whole list travels to
// the back end in one call.
import { option, within } from "./dom.js";
import { askDialog, errorText, invoke } from "./bridge.js";
import { csvRecords, restored } from "./csv.js";
import { message } from "./message.js";

export const MAX_IMPORT_BYTES = 2 * 1024 * 1024;

const NOT_MAPPED = "";

// Entries of a JSON file: a non-empty array of objects, all shaped like the
// first one. Null for anything else.
export function parseJsonEntries(text) {
  const parsed = JSON.parse(text);
  if (!Array.isArray(parsed) || parsed.length === 0) return null;
  const first = parsed[0];
  if (first === null || typeof first !== "object" || Array.isArray(first)) return null;
  return { fileFields: Object.keys(first), entries: parsed };
}

// Entries of a CSV file: a header line and at least one line of values,
// read as the list exports write them (`csvRecords`), so that a company
// exported and imported again comes back with the texts it had: quoted
// values keep their commas, quotes, line breaks and blanks, and the
// apostrophes the export put before formula signs are taken off. An empty or
// missing value is null. Null when there is no line of values.
export function parseCsvEntries(text) {
  const records = csvRecords(text.trim());
  if (records.length < 2) return null;
  const fileFields = records[0].map((name) => name ?? "");
  const entries = records.slice(1).map((values) => {
    const entry = {};
    fileFields.forEach((name, index) => {
      const value = values[index];
      entry[name] = value === undefined || value === null ? null : restored(value);
    });
    return entry;
  });
  return { fileFields, entries };
}

// The file as text, refused when it is too large or not UTF-8.
async function readImportFile(path) {
  const bytes = await window.shell.fs.readFile(path);
  if (bytes.length > MAX_IMPORT_BYTES) throw new ImportRefusal(window.t("companies-import-too-large"));
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new ImportRefusal(window.t("companies-import-not-utf8"));
  }
}

class ImportRefusal extends Error {}

const FORMATS = {
  json: { name: "JSON", parse: parseJsonEntries, readErrorKey: "customers-alert-json-read-error" },
  csv: { name: "CSV", parse: parseCsvEntries, readErrorKey: "customers-alert-csv-read-error" },
};

// Reads a file chosen by the user and offers its mapping table. `options`:
// area (the import element), fields ([{ name, required }]), texts (the page's
// alerts), appName (the question's title), createdBy(), companyType (a fixed
// type, or null when the file maps one), reload().
export async function startImport(kind, options) {
  const format = FORMATS[kind];
  let parsed;
  try {
    const path = await window.shell.dialog.open({
      filters: [{ name: format.name, extensions: [kind] }],
      multiple: false,
      title: window.t("choose-import-file", { format: format.name }),
    });
    if (!path) return;
    parsed = format.parse(await readImportFile(path));
  } catch (error) {
    alert(error instanceof ImportRefusal ? error.message : window.t(format.readErrorKey, { msg: errorText(error) }));
    return;
  }
  if (!parsed) {
    alert(options.texts.empty[kind]());
    return;
  }
  showMappingTable(kind, parsed, options);
}

function mappingRow(field, fileFields) {
  const row = document.createElement("tr");
  const name = document.createElement("td");
  name.textContent = field.name + (field.required ? "*" : "");
  const choice = document.createElement("td");
  const select = document.createElement("select");
  select.id = "map_" + field.name;
  select.setAttribute("aria-label", field.name);
  if (!field.required) select.append(option(NOT_MAPPED, window.t("import-not-mapped")));
  select.append(...fileFields.map((fileField) => option(fileField, fileField)));
  choice.append(select);
  row.append(name, choice);
  return row;
}

function button(id, className, text, onClick) {
  const item = document.createElement("button");
  item.type = "button";
  item.id = id;
  item.className = className;
  item.textContent = text;
  item.addEventListener("click", onClick);
  return item;
}

function showMappingTable(kind, parsed, options) {
  const format = FORMATS[kind];
  const heading = document.createElement("h2");
  heading.textContent = window.t("import-mapping-title");
  const table = document.createElement("table");
  table.id = `${kind}MappingTable`;
  table.className = "standard-table";
  const head = document.createElement("thead");
  const headRow = document.createElement("tr");
  for (const text of [window.t("import-field-th"), window.t("import-file-field-th", { format: format.name })]) {
    const th = document.createElement("th");
    th.textContent = text;
    headRow.append(th);
  }
  head.append(headRow);
  const body = document.createElement("tbody");
  body.append(...options.fields.map((field) => mappingRow(field, parsed.fileFields)));
  table.append(head, body);
  const buttons = document.createElement("div");
  buttons.className = "row";
  buttons.append(
    button("applyAndImport", "standard-button", window.t("import-confirm-button"), () => confirmImport(parsed, options)),
    button("cancelImport", "exit-button", window.t("checks-check-cancel"), () => options.area.replaceChildren()),
  );
  options.area.replaceChildren(document.createElement("hr"), heading, table, buttons);
}

// The file field chosen for each field in the mapping table under `area`.
function chosenMapping(fields, area) {
  const choice = within(area);
  const mapping = {};
  for (const field of fields) {
    const value = choice("map_" + field.name)?.value ?? NOT_MAPPED;
    if (value !== NOT_MAPPED) mapping[field.name] = value;
  }
  return mapping;
}

// One company per entry; a field not mapped is null, a mapped one keeps the
// entry's value as the file gave it.
export function buildCompanies(entries, fields, mapping, { createdBy, companyType }) {
  return entries.map((entry) => {
    const company = { id: 0 };
    for (const field of fields) {
      const fileField = mapping[field.name];
      const value = fileField === undefined ? null : entry[fileField];
      company[field.name] = value === undefined ? null : value;
    }
    if (companyType) company.company_type = companyType;
    company.created_by = createdBy;
    company.created_at = "";
    company.updated_at = "";
    return company;
  });
}

async function confirmImport(parsed, options) {
  if (!(await askDialog(window.t("customers-ask-import"), options.appName))) return;
  const mapping = chosenMapping(options.fields, options.area);
  const missing = options.fields.filter((field) => field.required && mapping[field.name] === undefined);
  if (missing.length > 0) {
    message.loadMessage(options.texts.missingRequired(missing.map((field) => field.name)), message.bkRed);
    window.scrollTo(0, 0);
    return;
  }
  const companies = buildCompanies(parsed.entries, options.fields, mapping, {
    createdBy: options.createdBy(),
    companyType: options.companyType,
  });
  try {
    const report = await invoke("import_companies", { companies });
    showReport(report, options.area);
    message.loadMessage(window.t("customers-operation-completed"), message.bkGreen);
    window.scrollTo(0, 0);
    await options.reload();
  } catch (error) {
    message.loadMessage(window.t("customers-import-error", { msg: errorText(error) }), message.bkRed, true, 15000);
    window.scrollTo(0, 0);
  }
}

function showReport(report, area) {
  const title = document.createElement("p");
  title.textContent = window.t("import-results-title");
  const text = document.createElement("textarea");
  text.id = "importReport";
  text.readOnly = true;
  text.rows = 10;
  text.value = String(report);
  area.replaceChildren(document.createElement("hr"), title, text,
    button("OKImport", "standard-button", "OK", () => area.replaceChildren()));
}
