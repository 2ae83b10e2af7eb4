// The company-data section of the settings page: the owner records the
// company that runs the system, its business sector and its GS1 prefix.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { onlyNumberKey } from "../../scripts/fields.js";
import { isValidVatNumber } from "../../scripts/vat-number.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { FunctionManager } from "../../scripts/function-manager.js";
import { textOrEmpty } from "../../scripts/table-cells.js";

const APP_NAME = "Quorbel";
const GS1_PREFIX_LENGTHS = [7, 9];

// Form fields filled from, and sent as, fields of the owner company.
const COMPANY_FIELDS = {
  companyAddress: "address",
  companyCAP: "postal_code",
  companyCity: "city",
  companyProv: "province",
  companyCountry: "country",
  companyEmail: "email",
  companyPec: "pec",
  companyPhone: "phone",
};

// The first rule the typed data breaks, as [message key, field to focus].
function firstFailure(vat, name, gs1Prefix) {
  if (vat === "" || name === "") return ["configurations-vat-name-required", "companyVAT"];
  if (!isValidVatNumber(vat)) return ["configurations-vat-invalid", "companyVAT"];
  if (gs1Prefix !== "" && !GS1_PREFIX_LENGTHS.includes(gs1Prefix.length)) {
    return ["configurations-gs1-prefix-len", "companyGS1"];
  }
  return null;
}

// One opening of the page: the owner company on the form, its elements found
// by `field`.
export function openCompanyData(field) {
  // The loaded owner company's id; 0 until one is loaded.
  let companyId = 0;

  return { wireCompanyData, showCompanyData };

  function refuse(key, focusId) {
    showError(key);
    field(focusId).focus();
  }

  // Wires the section's controls; once per visit of the page.
  function wireCompanyData(onSaved) {
    companyId = 0;
    field("saveCompanyButton").addEventListener("click", () => saveCompany(onSaved));
    field("companyCAP").addEventListener("keypress", (event) => {
      if (!onlyNumberKey(event)) event.preventDefault();
    });
  }

  // Fills the form with the owner company read by the page; null leaves it.
  function showCompanyData(company) {
    if (!company) return;
    companyId = company.id;
    field("companyCategory").value = textOrEmpty(company.company_category);
    field("companyGS1").value = textOrEmpty(company.gs1_prefix);
    field("companyVAT").value = textOrEmpty(company.vat_number);
    field("companyName").value = textOrEmpty(company.legal_name);
    for (const [id, name] of Object.entries(COMPANY_FIELDS)) field(id).value = textOrEmpty(company[name]);
  }

  function companyRecord(user, vat, name, gs1Prefix) {
    const company = {
      id: Number(companyId),
      company_type: "internal",
      legal_name: name,
      vat_number: vat,
      tax_code: vat,
      notes: "",
      created_by: user ? Number(user.id) : 0,
      created_at: "",
      updated_at: "",
      gs1_prefix: gs1Prefix,
      company_category: field("companyCategory").value,
    };
    for (const [id, key] of Object.entries(COMPANY_FIELDS)) company[key] = field(id).value.trim();
    return company;
  }

  async function saveCompany(onSaved) {
    // VAT number and name are sent as typed.
    const vat = field("companyVAT").value;
    const name = field("companyName").value;
    const gs1Prefix = field("companyGS1").value.trim();
    const failure = firstFailure(vat, name, gs1Prefix);
    if (failure) {
      refuse(...failure);
      return;
    }
    if (!(await askDialog(window.t("configurations-save-company-confirm"), APP_NAME))) return;
    try {
      const user = await invoke("get_logged_user");
      const company = companyRecord(user, vat, name, gs1Prefix);
      await invoke(companyId === 0 ? "insert_owner_company" : "update_owner_company", { company });
      await FunctionManager.init();
      FunctionManager.loadMenu();
      document.getElementById("navbar").style.display = "flex";
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    onSaved();
    message.loadMessage(window.t("configurations-company-saved"), message.bkGreen);
  }
}
