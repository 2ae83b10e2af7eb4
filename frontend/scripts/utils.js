// The shared page helpers as page-wide globals, for the page modules that do
// not import them yet.
import { askDialog, errorText, invoke } from "./bridge.js";
import { addZero, dateFromYMDToDMY, getTodayYMD, getTodayYMDHM } from "./dates.js";
import { capitalizeFirstLetters, field_alert, onlyNumberKey, removeDotFromNumberField } from "./fields.js";
import { decimalCommaText, estraiNumeri, formatNumberIT } from "./numbers.js";
import { FunctionManager } from "./function-manager.js";
import { message, playSound } from "./message.js";
import { filterTable } from "./table-filter.js";
import { loadUserDataInNotificationContainer } from "./user-panel.js";
import { isValidVatNumber } from "./vat-number.js";

Object.assign(window, {
  invoke,
  errorText,
  askDialog,
  addZero,
  getTodayYMD,
  getTodayYMDHM,
  dateFromYMDToDMY,
  field_alert,
  onlyNumberKey,
  removeDotFromNumberField,
  capitalizeFirstLetters,
  formatNumberIT,
  estraiNumeri,
  decimalCommaText,
  filterTable,
  loadUserDataInNotificationContainer,
  isValidVatNumber,
  message,
  playSound,
  FunctionManager,
});
