// The quality-control form: the lots of own production controlled, each with
// its controlled and accepted quantity, an outcome computed from them and,
// unless accepted, the issue found. It records a new control or saves a
// stored one opened from the list or started from a production run.
import { el, option } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { getTodayYMD, formatQuantity } from "../../scripts/formats.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { ASK_TITLE_KEY, outcomeBadge, rejectedOf, openFormTab } from "./qc-shared.js";
import { clockStamp } from "../../scripts/clock-stamp.js";

function newProtocolNumber() {
  return `QC-${clockStamp()}`;
}

function lotRows() {
  return Array.from(el("qcLotsTableBody").rows);
}

function refuse(key, values) {
  message.loadMessage(window.t(key, values), message.bkRed);
}

function quantityInput(value, className) {
  const input = document.createElement("input");
  input.type = "number";
  input.min = "0";
  input.step = "any";
  input.className = className;
  input.value = textOrEmpty(value);
  return input;
}

function cellOf(...children) {
  const cell = document.createElement("td");
  cell.append(...children);
  return cell;
}

// An empty or unreadable field counts as 0.
function fieldNumber(row, className) {
  const number = Number(row.querySelector(`.${className}`).value);
  return Number.isFinite(number) ? number : 0;
}

function quantitiesOf(row) {
  return { controlled: fieldNumber(row, "qc-controlled"), accepted: fieldNumber(row, "qc-accepted") };
}

function outcomeOf({ controlled, accepted }) {
  if (accepted >= controlled) return "accepted";
  if (accepted <= 0) return "rejected";
  return "partially_accepted";
}

function computeRow(row) {
  const quantities = quantitiesOf(row);
  const outcome = outcomeOf(quantities);
  row.dataset.outcome = outcome;
  row.querySelector(".qc-rejected").textContent = formatQuantity(rejectedOf(quantities.controlled, quantities.accepted));
  row.querySelector(".qc-outcome").replaceChildren(outcomeBadge(outcome));
  row.querySelector(".qc-issue").disabled = outcome === "accepted";
}

// The first failing check of a row, as [key, values], or none.
function rowRefusal(row) {
  const { controlled, accepted } = quantitiesOf(row);
  if (!(controlled > 0)) return ["ownfood-checked-qty-positive"];
  if (accepted < 0 || accepted > controlled) return ["ownfood-accepted-not-lt-checked"];
  if (row.dataset.produced !== undefined && controlled > Number(row.dataset.produced)) {
    return ["ownfood-checked-exceeds-produced", { qty: formatQuantity(Number(row.dataset.produced)) }];
  }
  if (row.dataset.outcome !== "accepted" && row.querySelector(".qc-issue").value === "") {
    return ["ownfood-rejected-need-issue"];
  }
  return null;
}

function formRefusal() {
  if (el("qcDate").value === "") return ["ownfood-enter-check-date"];
  if (lotRows().length === 0) return ["ownfood-add-lot-check"];
  for (const row of lotRows()) {
    const refusal = rowRefusal(row);
    if (refusal) return refusal;
  }
  return null;
}

function lotRecord(row) {
  const { controlled, accepted } = quantitiesOf(row);
  const outcome = row.dataset.outcome;
  const issues = outcome === "accepted" ? [] : [{
    id: 0,
    issue_type_id: Number(row.querySelector(".qc-issue").value),
    description: "",
    affected_quantity: rejectedOf(controlled, accepted),
    corrective_action: null,
  }];
  return {
    id: Number(row.dataset.rowId),
    lot_id: Number(row.dataset.lotId),
    controlled_quantity: controlled,
    accepted_quantity: accepted,
    outcome,
    issues,
  };
}

// One opening of the page: the control on the form.
export function openQcForm({ refreshQcList }) {
  let issueTypes = [];
  let loggedUser = null;
  let editId = 0;
  let foodChoices = [];
  let lotChoices = [];
  // The food whose lots the lot field offers: picked by name in the food field,
  // or given by id when a production run starts the control.
  let chosenFood = null;
  const qcFormTab = {
    section: "productionQualityControl",
    focus: "qcDate",
    wire() {
      el("qcFoods").addEventListener("input", chooseFood);
      el("qcLots").addEventListener("input", chooseLot);
      el("qcAcceptedQT").addEventListener("keydown", (event) => {
        if (event.key === "Enter") addRow();
      });
      el("qcAddLotBtn").addEventListener("click", addRow);
      el("qcSaveBtn").addEventListener("click", saveControl);
      el("qcCancelBtn").addEventListener("click", resetForm);
    },
  };

  return { qcFormTab, loadQcData, setFoodChoices, editControl, startControlFromProduction };

  function loggedUserName() {
    return loggedUser ? `${textOrEmpty(loggedUser.first_name)} ${textOrEmpty(loggedUser.last_name)}` : "";
  }

  async function loadQcData() {
    try {
      issueTypes = await invoke("get_issue_types");
      loggedUser = await invoke("get_logged_user");
    } catch (error) {
      console.error("Errore caricamento dati controllo qualità:", error);
    }
    el("qcOperator").value = loggedUserName();
    el("qcDate").value = getTodayYMD();
    el("qcProtocol").value = newProtocolNumber();
  }

  // The foods of own production, from the production warehouse.
  function setFoodChoices(foods) {
    foodChoices = foods.map((food) => ({ food_id: food.food_id, food_name: food.food_name }));
    renderFoodChoices();
  }

  function renderFoodChoices() {
    el("qcFoodsList").replaceChildren(...foodChoices.map((food) => option(food.food_name)));
  }

  function matchedFood() {
    const typed = el("qcFoods").value.trim();
    return foodChoices.find((food) => food.food_name === typed) ?? null;
  }

  function matchedLot() {
    const typed = el("qcLots").value.trim();
    return lotChoices.find((lot) => lot.lot_number === typed) ?? null;
  }

  function setLotChoices(lots) {
    lotChoices = lots;
    el("qcLotsList").replaceChildren(...lots.map((lot) => option(lot.lot_number)));
  }

  async function loadLotChoices(food) {
    setLotChoices(await invoke("get_production_qc_lots", { foodId: food.food_id }));
  }

  async function chooseFood() {
    const food = matchedFood();
    chosenFood = food;
    if (!food) {
      setLotChoices([]);
      return;
    }
    try {
      await loadLotChoices(food);
    } catch (error) {
      console.error("Errore caricamento lotti:", error);
    }
  }

  function chooseLot() {
    const lot = matchedLot();
    if (!lot) return;
    el("qcAcceptedQT").value = String(lot.produced);
    el("qcAcceptedQT").focus();
  }

  // Adds the chosen lot as a new row; answers whether it was added.
  function addRow() {
    const food = chosenFood;
    const lot = matchedLot();
    if (!food || !lot) {
      refuse("ownfood-select-food-lot");
      return false;
    }
    if (lotRows().some((row) => Number(row.dataset.lotId) === lot.lot_id)) {
      refuse("ownfood-lot-already-check");
      return false;
    }
    appendRow({
      foodName: food.food_name, lotNumber: lot.lot_number, lotId: lot.lot_id, rowId: 0, produced: lot.produced,
      controlled: lot.produced, accepted: "", issueTypeId: null,
    });
    el("qcLots").value = "";
    el("qcAcceptedQT").value = "";
    el("qcLots").focus();
    return true;
  }

  function issueSelect(issueTypeId) {
    const select = document.createElement("select");
    select.className = "qc-issue";
    select.append(option("", "— nessun problema —"), ...issueTypes.map((type) => option(type.id, type.name)));
    select.value = issueTypeId ? String(issueTypeId) : "";
    return select;
  }

  function appendRow(values) {
    const row = document.createElement("tr");
    row.dataset.lotId = String(values.lotId);
    row.dataset.rowId = String(values.rowId);
    if (values.produced !== undefined) row.dataset.produced = String(values.produced);
    const controlled = quantityInput(values.controlled, "qc-controlled");
    const accepted = quantityInput(values.accepted, "qc-accepted");
    row.append(
      textCell(values.foodName),
      textCell(values.lotNumber),
      cellOf(controlled),
      cellOf(accepted),
      textCell("", "qc-rejected"),
      textCell("", "qc-outcome"),
      cellOf(issueSelect(values.issueTypeId)),
      iconCell("fa-trash", {}, { onClick: () => row.remove() }),
    );
    for (const input of [controlled, accepted]) input.addEventListener("input", () => computeRow(row));
    el("qcLotsTableBody").append(row);
    computeRow(row);
  }

  function controlRecord() {
    const notes = el("qcNotes").value.trim();
    return {
      id: editId,
      protocol_number: el("qcProtocol").value,
      inspector_user_id: loggedUser ? loggedUser.id : 0,
      inspection_date: el("qcDate").value,
      notes: notes === "" ? null : notes,
      lots: lotRows().map(lotRecord),
    };
  }

  async function saveControl() {
    const refusal = formRefusal();
    if (refusal) {
      refuse(...refusal);
      return;
    }
    const editing = editId !== 0;
    if (!(await askDialog(window.t(editing ? "ownfood-ask-save-check-edit" : "ownfood-ask-save-check"), window.t(ASK_TITLE_KEY)))) {
      return;
    }
    try {
      const answer = await invoke(editing ? "update_qc" : "create_qc", { data: controlRecord() });
      message.loadMessage(answer, message.bkGreen);
      resetForm();
      await refreshQcList();
    } catch (error) {
      showError("ownfood-save-check-error", error);
    }
  }

  function resetForm() {
    editId = 0;
    el("qcProtocol").value = newProtocolNumber();
    el("qcDate").value = getTodayYMD();
    el("qcOperator").value = loggedUserName();
    for (const id of ["qcNotes", "qcFoods", "qcLots", "qcAcceptedQT"]) el(id).value = "";
    chosenFood = null;
    setLotChoices([]);
    el("qcLotsTableBody").replaceChildren();
  }

  async function editControl(controlId) {
    try {
      const control = await invoke("get_qc_by_id", { qcId: controlId });
      editId = control.id;
      el("qcProtocol").value = control.protocol_number;
      el("qcDate").value = control.inspection_date;
      el("qcOperator").value = control.inspector_name;
      el("qcNotes").value = textOrEmpty(control.notes);
      el("qcLotsTableBody").replaceChildren();
      for (const lot of control.lots) {
        appendRow({
          foodName: lot.food_name, lotNumber: lot.lot_number, lotId: lot.lot_id, rowId: lot.id,
          controlled: lot.controlled_quantity, accepted: lot.accepted_quantity,
          issueTypeId: lot.issues.length > 0 ? lot.issues[0].issue_type_id : null,
        });
      }
      openFormTab();
    } catch (error) {
      showError("ownfood-load-check-error", error);
    }
  }

  // A production run's output lot joins the form as if chosen by hand; the
  // form is not reset, so it also joins a control being edited.
  async function startControlFromProduction(run) {
    try {
      openFormTab();
      if (!foodChoices.some((food) => food.food_id === run.food_id)) {
        foodChoices.push({ food_id: run.food_id, food_name: run.food_name });
        renderFoodChoices();
      }
      el("qcFoods").value = run.food_name;
      chosenFood = { food_id: run.food_id, food_name: run.food_name };
      await loadLotChoices(chosenFood);
      el("qcLots").value = run.output_lot_number;
      chooseLot();
      if (addRow()) lotRows().at(-1).querySelector(".qc-accepted").focus();
    } catch (error) {
      showError("ownfood-start-qc-error", error);
    }
  }
}
