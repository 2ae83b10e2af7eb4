// The company registry pages (producers and customers): one shape, a form tab
// with the file import and a list tab with search, print and exports. Each
// page passes what sets it apart; everything else lives here.
import { askDialog, errorText, invoke } from "./bridge.js";
import { field_alert, onlyNumberKey } from "./fields.js";
import { filterTable } from "./table-filter.js";
import { isValidVatNumber } from "./vat-number.js";
import { message } from "./message.js";
import { startImport } from "./company-import.js";
import { csvText } from "./csv.js";
import { drawRegistry } from "./company-registry-markup.js";
import { exportTextFile } from "./file-export.js";
import { removeEditCells, textCell, textOrEmpty } from "./table-cells.js";
import { printPage } from "./print-page.js";

export const APP_NAME = "Quorbel";

// Column order of the CSV export, the same on both pages.
const CSV_COLUMNS = ["id", "vat_number", "legal_name", "address", "postal_code", "city", "province", "country",
  "email", "pec", "phone", "notes"];

// The form's text fields, by company field.
const FORM_FIELDS = ["vat_number", "legal_name", "address", "postal_code", "city", "province", "country", "email",
  "pec", "phone", "notes"];

function digitsOnly(text) {
  return textOrEmpty(text).replace(/\D/g, "");
}

export function mailCell(address) {
  const td = document.createElement("td");
  const link = document.createElement("a");
  // Encoded whole, so that an address set over the LAN cannot add headers
  // (attach, cc) of its own.
  link.href = "mailto:" + encodeURIComponent(textOrEmpty(address));
  link.textContent = textOrEmpty(address);
  td.append(link);
  return td;
}

// One registry page. `page` holds the page's own ids, rules and texts.
export class CompanyRegistry {
  // `root` holds the page's fragment, under which its elements are found.
  constructor(page, root) {
    this.page = page;
    this.root = root;
    this.companies = [];
    this.editingId = 0;
    this.user = null;
  }

  async init() {
    document.getElementById("page_title").textContent = this.own("page_title_hidden").textContent;
    drawRegistry(this.page, this.root);
    this.wireControls();
    try {
      this.user = await invoke("get_logged_user");
    } catch (error) {
      console.error("get_logged_user err", error);
    }
    this.openTab(this.own("defaultOpen"));
    await this.loadList();
  }

  // The page's element of this id.
  own(id) {
    return this.root.querySelector(`#${CSS.escape(id)}`);
  }

  field(name) {
    return this.own(this.page.fields[name]);
  }

  wireControls() {
    const ids = this.page.ids;
    for (const button of this.tabButtons()) button.addEventListener("click", () => this.openTab(button));
    this.own("saveButton").addEventListener("click", () => this.save());
    this.own(ids.cancel).addEventListener("click", () => this.clearForm());
    this.own("importJsonButton").addEventListener("click", () => this.importFile("json"));
    this.own("importCsvButton").addEventListener("click", () => this.importFile("csv"));
    this.own(ids.search).addEventListener("input", () => filterTable(this.own(ids.search), this.own(ids.body)));
    this.own(ids.body).addEventListener("click", (event) => this.onTableClick(event));
    this.own("printButton").addEventListener("click", () => printPage({ footer: window.t(this.page.printFooterKey) }));
    this.own("json_export_btn").addEventListener("click", () => this.exportJson());
    this.own("csv_export_btn").addEventListener("click", () => this.exportCsv());
    this.field("postal_code").addEventListener("keypress", (event) => {
      if (!onlyNumberKey(event)) event.preventDefault();
    });
  }

  tabButtons() {
    return Array.from(this.root.querySelectorAll(".sectionContainer .tab .tablinks"));
  }

  openTab(clicked) {
    for (const button of this.tabButtons()) {
      this.own(button.getAttribute("data-divToShow")).style.display = "none";
      button.classList.add("inactive");
    }
    clicked.classList.remove("inactive");
    const section = clicked.getAttribute("data-divToShow");
    this.own(section).style.display = "block";
    this.own("importJsonSection").replaceChildren();
    if (section === this.page.ids.listSection) this.own(this.page.ids.search).focus();
    else this.field("vat_number").focus();
  }

  // ---- List ----

  async loadList() {
    try {
      const parts = [];
      for (const type of this.page.listedTypes) parts.push(await invoke("get_companies_by_type", { companyType: type }));
      this.companies = parts.flat();
    } catch (error) {
      console.error("get_companies_by_type err", error);
      if (this.page.listFailureKey) message.loadMessage(window.t(this.page.listFailureKey), message.bkRed);
      return;
    }
    this.own(this.page.ids.body).replaceChildren(...this.companies.map((company) => this.row(company)));
    if (this.page.ids.count) this.own(this.page.ids.count).textContent = window.t("companies-count", { count: this.companies.length });
  }

  row(company) {
    const tr = document.createElement("tr");
    tr.append(textCell(company.id, "company-id not-print"));
    tr.append(...this.page.rowCells(company));
    tr.append(...removeEditCells({ id: company.id }));
    return tr;
  }

  onTableClick(event) {
    const target = event.target.closest("td[data-action]");
    if (!target) return;
    const company = this.companies.find((candidate) => Number(candidate.id) === Number(target.dataset.id));
    if (!company) return;
    if (target.dataset.action === "edit") this.edit(company);
    else this.remove(company);
  }

  // ---- Form ----

  edit(company) {
    try {
      for (const name of FORM_FIELDS) this.field(name).value = textOrEmpty(company[name]);
      if (this.page.ids.type) this.own(this.page.ids.type).value = company.company_type;
      this.editingId = company.id;
      this.showImportButtons(false);
      this.openTab(this.own("defaultOpen"));
      this.field("vat_number").focus();
    } catch (error) {
      message.loadMessage(window.t(this.page.texts.editFailed, { msg: errorText(error) }), message.bkRed);
    }
  }

  showImportButtons(shown) {
    this.own("importJsonButton").style.display = shown ? "" : "none";
    this.own("importCsvButton").style.display = shown ? "" : "none";
    this.own(this.page.ids.cancel).style.display = shown ? "none" : "inline-block";
  }

  clearForm() {
    for (const name of FORM_FIELDS) this.field(name).value = "";
    this.editingId = 0;
    this.showImportButtons(true);
  }

  // The first failing rule as [message key, fields to mark, wait], or null.
  firstFailure(vat, name) {
    const rules = this.page.rules;
    if (!rules.hasVatAndName(vat, name)) return ["customers-vat-name-required", ["vat_number", "legal_name"]];
    if (!rules.skipsVatCheck(vat) && !isValidVatNumber(vat)) {
      return ["customers-vat-not-correct", ["vat_number"], rules.vatFailureWait];
    }
    const known = this.editingId === 0 && this.companies.some((company) =>
      company.vat_number !== null && company.vat_number !== undefined
      && digitsOnly(company.vat_number) === digitsOnly(vat));
    if (known) return [this.page.texts.duplicate, ["vat_number"]];
    return null;
  }

  async save() {
    const vat = this.field("vat_number").value.trim();
    const name = this.field("legal_name").value.trim();
    const failure = this.firstFailure(vat, name);
    if (failure) {
      const [key, fields, wait] = failure;
      message.loadMessage(window.t(key), message.bkRed, true, wait);
      for (const field of fields) field_alert(this.field(field));
      this.field("vat_number").focus();
      return;
    }
    if (!(await askDialog(window.t("msg-save-confirm"), `${APP_NAME} | ${this.page.texts.dialogTitle}`))) return;
    const company = this.formRecord(vat);
    try {
      if (this.editingId !== 0) await invoke("update_company", { company });
      else await invoke("insert_company", { company });
      message.loadMessage(window.t(this.page.texts.saved), message.bkGreen);
      this.clearForm();
      await this.loadList();
    } catch (error) {
      message.loadMessage(window.t("customers-save-error", { msg: errorText(error) }), message.bkRed);
    }
  }

  formRecord(vat) {
    const values = {};
    for (const name of FORM_FIELDS) values[name] = this.page.normalize(name, this.field(name).value.trim());
    return {
      id: this.editingId,
      company_type: this.page.ids.type ? this.own(this.page.ids.type).value : this.page.newCompanyType,
      ...values,
      vat_number: vat,
      tax_code: vat,
      created_by: this.user ? this.user.id : 0,
      created_at: "",
      updated_at: "",
    };
  }

  async remove(company) {
    const question = window.t(this.page.texts.askDelete, { name: textOrEmpty(company.legal_name) });
    if (!(await askDialog(question, APP_NAME))) return;
    try {
      await invoke("delete_company", { companyId: Number(company.id) });
      message.loadMessage(window.t("customers-king-dead"), message.bkGreen);
      await this.loadList();
    } catch (error) {
      message.loadMessage(window.t("customers-unexpected-accaduto", { msg: errorText(error) }), message.bkRed);
    }
  }

  // ---- Import and export ----

  importFile(kind) {
    return startImport(kind, {
      area: this.own("importJsonSection"),
      fields: this.page.importFields,
      texts: this.page.importTexts,
      appName: APP_NAME,
      createdBy: () => (this.user ? this.user.id : 0),
      companyType: this.page.importCompanyType,
      reload: () => this.loadList(),
    });
  }

  exportJson() {
    return this.exportFile("JSON", "json", JSON.stringify(this.companies, null, 2), this.page.exportTexts.json);
  }

  exportCsv() {
    return this.exportFile("CSV", "csv", csvText(CSV_COLUMNS, this.companies), this.page.exportTexts.csv);
  }

  exportFile(name, extension, contents, texts) {
    return exportTextFile({
      name,
      extension,
      defaultName: `${this.page.name}.${extension}`,
      contents,
      ok: texts.ok,
      errorKey: texts.errorKey,
    });
  }
}
