"use strict";

// Page-wide command bridge. Resolves with the command's JSON answer and rejects
// with its rejection value: a text, or an object holding `message`.
function invoke(command, args = {}) {
  return window.shell.invoke(command, args);
}

// The text of a rejection, whatever its shape.
function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}

// The shell's question box; resolves true for yes.
function askDialog(text, title) {
  return window.shell.dialog.ask(text, { title, kind: "warning" });
}

async function loadUserDataInNotificationContainer() {
  try {
    const user = await invoke("get_logged_user");
    const text = (value) => (value === null || value === undefined ? "" : String(value));
    const show = (id, shown) => {
      const element = document.getElementById(id);
      if (element) element.textContent = shown;
    };
    show("ud_complete_name", `NICK: ${text(user.nick_name)}\nNAME: ${text(user.first_name)} ${text(user.last_name)}`);
    show("ud_role", `ROLE: ${text(user.role)}`);
    show("ud_last_login", `LAST LOGIN: ${text(user.last_login_at)}`);
  } catch (error) {
    console.error("Errore caricamento utente:", error);
  }
}

// Rows sharing a rowspan cell form one block, shown or hidden together.
function filterTable(inputID, tbodyID) {
  const search = document.getElementById(inputID).value.toLowerCase();
  const rows = Array.from(document.querySelectorAll(`#${CSS.escape(tbodyID)} tr`));
  let index = 0;
  while (index < rows.length) {
    const spans = Array.from(rows[index].querySelectorAll("[rowspan]"))
      .map((cell) => parseInt(cell.getAttribute("rowspan"), 10))
      .map((span) => (Number.isFinite(span) && span > 0 ? span : 1));
    const size = spans.length > 0 ? Math.max(...spans) : 1;
    const block = rows.slice(index, index + size);
    const text = block.map((row) => " " + row.textContent.toLowerCase()).join("");
    const display = text.includes(search) ? "" : "none";
    for (const row of block) row.style.display = display;
    index += size;
  }
}

function capitalizeFirstLetters(str) {
  return String(str).replace(/(^|\s)([a-z])/g, (_, before, letter) => before + letter.toUpperCase());
}

function field_alert(field, wait = 6500) {
  if (!field) return;
  field.classList.add("input_red_bkground");
  setTimeout(() => field.classList.remove("input_red_bkground"), wait);
}

function addZero(i) {
  return typeof i === "number" && i < 10 ? "0" + i : i;
}

function getTodayYMD() {
  const now = new Date();
  return `${now.getFullYear()}-${addZero(now.getMonth() + 1)}-${addZero(now.getDate())}`;
}

function getTodayYMDHM() {
  const now = new Date();
  return `${getTodayYMD()}T${addZero(now.getHours())}:${addZero(now.getMinutes())}`;
}

// A bare YYYY-MM-DD is a local calendar date, not UTC midnight.
function dateFromYMDToDMY(dateSTR) {
  const text = String(dateSTR);
  const plainDate = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = plainDate ? new Date(+plainDate[1], plainDate[2] - 1, +plainDate[3]) : new Date(text);
  if (Number.isNaN(date.getTime())) return String(date);
  return `${date.getDate()}/${date.getMonth() + 1}/${date.getFullYear()}`;
}

function estraiNumeri(input) {
  return String(input).replace(/\D/g, "");
}

function onlyNumberKey(evt) {
  const code = evt.which ? evt.which : evt.keyCode;
  return !(code > 31 && (code < 48 || code > 57));
}

function decimalCommaText(value) {
  let text = String(value).replace(/\./g, ",").replace(/[^0-9,-]/g, "");
  text = (text.startsWith("-") ? "-" : "") + text.replace(/-/g, "");
  const comma = text.indexOf(",");
  if (comma >= 0) text = text.slice(0, comma + 1) + text.slice(comma + 1).replace(/,/g, "");
  return text;
}

function removeDotFromNumberField(field) {
  field.style.textAlign = "right";
  field.addEventListener("input", () => {
    field.value = decimalCommaText(field.value);
  });
}

// Two decimals, rounded half away from zero, decimal comma, no grouping.
function formatNumberIT(valore) {
  if (valore === null || valore === undefined || valore === "") return "";
  const number = Number(valore);
  const rounded = Math.sign(number) * Math.round(Math.abs(number) * 100 + Number.EPSILON * 100) / 100;
  return rounded.toLocaleString("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: false });
}

function isValidVatNumber(vat) {
  if (typeof vat !== "string") return false;
  const clean = vat.toUpperCase().replace(/[\s.-]/g, "");
  const body = clean.slice(2);
  const validators = {
    DE: isValidGermanVat,
    IT: isValidItalianVat,
    FR: isValidFrenchVat,
    ES: isValidSpanishVat,
    GB: isValidBritishVat,
    EN: isValidBritishVat,
  };
  const validator = validators[clean.slice(0, 2)];
  return validator ? validator(body) : false;
}

function digitsOf(text) {
  return Array.from(text, Number);
}

function isValidGermanVat(body) {
  if (!/^\d{9}$/.test(body)) return false;
  const digits = digitsOf(body);
  let product = 10;
  for (const digit of digits.slice(0, 8)) {
    const sum = (digit + product) % 10 || 10;
    product = (2 * sum) % 11;
  }
  const check = 11 - product;
  return (check >= 10 ? 0 : check) === digits[8];
}

function isValidItalianVat(body) {
  if (!/^\d{11}$/.test(body)) return false;
  const digits = digitsOf(body);
  let sum = 0;
  digits.slice(0, 10).forEach((digit, index) => {
    if (index % 2 === 0) {
      sum += digit;
    } else {
      const doubled = digit * 2;
      sum += doubled > 9 ? doubled - 9 : doubled;
    }
  });
  return (10 - (sum % 10)) % 10 === digits[10];
}

function isValidFrenchVat(body) {
  if (!/^[0-9A-Z]{2}\d{9}$/.test(body)) return false;
  const key = body.slice(0, 2);
  const expected = (12 + 3 * (Number(body.slice(2)) % 97)) % 97;
  return key === String(expected).padStart(2, "0");
}

const SPANISH_ID_LETTERS = "TRWAGMYFPDXBNJZSQVHLCKE";

function isValidSpanishVat(body) {
  const personal = /^(\d{8})([A-Z])$/.exec(body);
  if (personal) return SPANISH_ID_LETTERS[Number(personal[1]) % 23] === personal[2];
  const foreigner = /^([XYZ])(\d{7})([A-Z])$/.exec(body);
  if (foreigner) {
    const number = Number("XYZ".indexOf(foreigner[1]) + foreigner[2]);
    return SPANISH_ID_LETTERS[number % 23] === foreigner[3];
  }
  const company = /^([ABCDEFGHJNPQRSUVW])(\d{7})([0-9A-J])$/.exec(body);
  if (!company) return false;
  const digits = digitsOf(company[2]);
  let sum = 0;
  digits.forEach((digit, index) => {
    if (index % 2 === 1) {
      sum += digit;
    } else {
      const doubled = digit * 2;
      sum += Math.floor(doubled / 10) + (doubled % 10);
    }
  });
  const checkDigit = (10 - (sum % 10)) % 10;
  const control = company[3];
  const asLetter = control === "JABCDEFGHI"[checkDigit];
  const asDigit = control === String(checkDigit);
  if ("PQSW".includes(company[1])) return asLetter;
  if ("ABEH".includes(company[1])) return asDigit;
  return asLetter || asDigit;
}

function isValidBritishVat(body) {
  if (!/^\d{9}(\d{3})?$/.test(body)) return false;
  const digits = digitsOf(body);
  const weights = [8, 7, 6, 5, 4, 3, 2];
  const weighted = weights.reduce((sum, weight, index) => sum + weight * digits[index], 0);
  const check = String(97 - (weighted % 97)).padStart(2, "0");
  return body.slice(7, 9) === check;
}
