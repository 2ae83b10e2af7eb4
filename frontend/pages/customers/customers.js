import { pageInit } from "../../scripts/page-visit.js";
import { CompanyRegistry, mailCell } from "../../scripts/company-registry.js";
import { textCell } from "../../scripts/table-cells.js";

// The placeholder VAT number of customers who have none.
const NO_VAT_NUMBER = "00000000000";

const page = {
  name: "customers",
  listedTypes: ["customer"],
  printFooterKey: "print-footer-customers",
  listFailureKey: "customers-unexpected-restart",
  newCompanyType: "customer",
  ids: {
    cancel: "cancelEditCustomer",
    search: "customerSearch",
    body: "allCustomersTableBody",
    listSection: "listCustomer",
    table: "allCustomersTable",
  },
  labelKeyPrefix: "new-customer-",
  searchLabel: { key: "customer-list-filter", text: "Cerca cliente" },
  extraColumns: [],
  fields: {
    vat_number: "customerVAT",
    legal_name: "customerName",
    address: "customerAddress",
    postal_code: "CustomerCAP",
    city: "CustomerCity",
    province: "CustomerProv",
    country: "CustomerCountry",
    email: "CustomerEmail",
    pec: "CustomerPec",
    phone: "CustomerPhone",
    notes: "customerNotes",
  },
  rules: {
    hasVatAndName: (vat, name) => vat.length >= 10 && name.length >= 3,
    skipsVatCheck: (vat) => vat === NO_VAT_NUMBER,
    vatFailureWait: 8000,
  },
  normalize: (name, value) => value,
  texts: {
    duplicate: "customers-vat-already",
    dialogTitle: "Clienti",
    saved: "customers-saved",
    askDelete: "customers-ask-delete",
    editFailed: "customers-save-error",
  },
  rowCells: (company) => [
    textCell(company.vat_number),
    textCell(company.legal_name),
    textCell(company.address),
    textCell(company.postal_code),
    textCell(company.city),
    textCell(company.province),
    textCell(company.country),
    company.email === null || company.email === undefined ? textCell("") : mailCell(company.email),
    textCell(company.pec),
    textCell(company.phone),
  ],
  importFields: [
    { name: "vat_number", required: true },
    { name: "legal_name", required: true },
    { name: "address" }, { name: "postal_code" }, { name: "city" }, { name: "province" }, { name: "country" },
    { name: "email" }, { name: "pec" }, { name: "phone" }, { name: "notes" },
  ],
  importCompanyType: "customer",
  importTexts: {
    empty: {
      json: () => window.t("customers-alert-json-invalid"),
      csv: () => window.t("customers-alert-csv-empty"),
    },
    missingRequired: (names) => window.t("customers-missing-required", { fields: names.join(", ") }),
  },
  exportTexts: {
    json: { ok: () => window.t("customers-alert-export-json-ok"), errorKey: "customers-alert-export-json-error" },
    csv: { ok: () => window.t("customers-alert-export-csv-ok"), errorKey: "customers-alert-export-csv-error" },
  },
};

export const init = pageInit((root) => new CompanyRegistry(page, root).init());
