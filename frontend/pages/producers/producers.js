import { capitalizeFirstLetters } from "../../scripts/fields.js";
import { pageInit } from "../../scripts/page-visit.js";
import { CompanyRegistry, mailCell } from "../../scripts/company-registry.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";

const TYPE_KEYS = { supplier: "company-type-supplier", manufacturer: "company-type-manufacturer", carrier: "company-type-carrier" };
const CAPITALIZED = new Set(["legal_name", "city", "province", "country"]);
const LOWER_CASE = new Set(["email", "pec"]);

function typeChip(type) {
  const td = document.createElement("td");
  const chip = document.createElement("span");
  chip.className = "company-type-chip";
  chip.textContent = Object.hasOwn(TYPE_KEYS, type) ? window.t(TYPE_KEYS[type]) : textOrEmpty(type);
  td.append(chip);
  return td;
}

function optionalMail(address) {
  return address ? mailCell(address) : textCell("");
}

const page = {
  name: "producers",
  listedTypes: ["supplier", "manufacturer", "carrier"],
  printFooterKey: "print-footer-producers",
  listFailureKey: null,
  ids: {
    type: "producerType",
    cancel: "cancelEditProducer",
    search: "producerSearch",
    body: "allProducersTableBody",
    listSection: "listProducer",
    count: "numOfProducers",
    table: "allProducersTable",
  },
  labelKeyPrefix: "companies-new-company-",
  searchLabel: { key: "supplier-list-filter", text: "Cerca fornitore" },
  extraColumns: [["foods-list-type-th", "TIPO"]],
  fields: {
    vat_number: "producerVAT",
    legal_name: "producerName",
    address: "producerAddress",
    postal_code: "producerCAP",
    city: "producerCity",
    province: "producerProv",
    country: "producerCountry",
    email: "producerEmail",
    pec: "producerPEC",
    phone: "producerPhone",
    notes: "producerNotes",
  },
  rules: {
    hasVatAndName: (vat, name) => vat !== "" && name !== "",
    // A 16-character code is a tax code, which no VAT check applies to.
    skipsVatCheck: (vat) => vat.length === 16,
    vatFailureWait: undefined,
  },
  normalize(name, value) {
    if (CAPITALIZED.has(name)) return capitalizeFirstLetters(value);
    if (LOWER_CASE.has(name)) return value.toLowerCase();
    return value;
  },
  texts: {
    duplicate: "producers-vat-already",
    dialogTitle: "Produttori",
    saved: "producers-data-saved",
    askDelete: "producers-ask-delete",
    editFailed: "producers-error",
  },
  rowCells: (company) => {
    const name = textCell(company.legal_name);
    name.style.fontWeight = "bold";
    return [
      typeChip(company.company_type),
      textCell(company.vat_number),
      name,
      textCell(company.address),
      textCell(company.postal_code),
      textCell(company.city),
      textCell(company.province),
      textCell(company.country),
      optionalMail(company.email),
      optionalMail(company.pec),
      textCell(company.phone),
    ];
  },
  importFields: [
    { name: "company_type", required: true },
    { name: "vat_number", required: true },
    { name: "legal_name", required: true },
    { name: "address" }, { name: "postal_code" }, { name: "city" }, { name: "province" }, { name: "country" },
    { name: "email" }, { name: "pec" }, { name: "phone" }, { name: "notes" },
  ],
  importCompanyType: null,
  importTexts: {
    empty: {
      json: () => window.t("customers-alert-json-invalid"),
      csv: () => window.t("customers-alert-csv-empty"),
    },
    missingRequired: () => window.t("producers-missing-required"),
  },
  exportTexts: {
    json: { ok: () => window.t("customers-alert-export-json-ok"), errorKey: "customers-alert-export-json-error" },
    csv: { ok: () => window.t("customers-alert-export-csv-ok"), errorKey: "customers-alert-export-csv-error" },
  },
};

export const init = pageInit((root) => new CompanyRegistry(page, root).init());

