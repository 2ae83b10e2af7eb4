// The quality-control form: the lots of own production controlled, each with
// its controlled and accepted quantity, an outcome computed from them and,
// unless accepted, the issue found. It records a new control or saves a
// stored one opened from the list or started from a production run.
import { element, option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { getTodayYMD, formatQuantity } from "../../scripts/formats.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { ASK_TITLE_KEY, outcomeBadge, rejectedOf, openFormTab } from "./qc-shared.js";
import { clockStamp } from "../../scripts/clock-stamp.js";

function newProtocolNumber() {
  return `QC-${clockStamp()}`;
}

function lotRows(find) {
  return Array.from(find("qcLotsTableBody").rows);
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

function formRefusal(find) {
  if (find("qcDate").value === "") return ["ownfood-enter-check-date"];
  if (lotRows(find).length === 0) return ["ownfood-add-lot-check"];
  for (const row of lotRows(find)) {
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
export function openQcForm(root, { refreshQcList }) {
  const find = within(root);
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
      find("qcFoods").addEventListener("input", chooseFood);
      find("qcLots").addEventListener("input", chooseLot);
      find("qcAcceptedQT").addEventListener("keydown", (event) => {
        if (event.key === "Enter") addRow();
      });
      find("qcAddLotBtn").addEventListener("click", addRow);
      find("qcSaveBtn").addEventListener("click", saveControl);
      find("qcCancelBtn").addEventListener("click", resetForm);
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
    find("qcOperator").value = loggedUserName();
    find("qcDate").value = getTodayYMD();
    find("qcProtocol").value = newProtocolNumber();
  }

  // The foods of own production, from the production warehouse.
  function setFoodChoices(foods) {
    foodChoices = foods.map((food) => ({ food_id: food.food_id, food_name: food.food_name }));
    renderFoodChoices();
  }

  function renderFoodChoices() {
    find("qcFoodsList").replaceChildren(...foodChoices.map((food) => option(food.food_name)));
  }

  function matchedFood() {
    const typed = find("qcFoods").value.trim();
    return foodChoices.find((food) => food.food_name === typed) ?? null;
  }

  function matchedLot() {
    const typed = find("qcLots").value.trim();
    return lotChoices.find((lot) => lot.lot_number === typed) ?? null;
  }

  function setLotChoices(lots) {
    lotChoices = lots;
    find("qcLotsList").replaceChildren(...lots.map((lot) => option(lot.lot_number)));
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
    find("qcAcceptedQT").value = String(lot.produced);
    find("qcAcceptedQT").focus();
  }

  // Adds the chosen lot as a new row; answers whether it was added.
  function addRow() {
    const food = chosenFood;
    const lot = matchedLot();
    if (!food || !lot) {
      refuse("ownfood-select-food-lot");
      return false;
    }
    if (lotRows(find).some((row) => Number(row.dataset.lotId) === lot.lot_id)) {
      refuse("ownfood-lot-already-check");
      return false;
    }
    appendRow({
      foodName: food.food_name, lotNumber: lot.lot_number, lotId: lot.lot_id, rowId: 0, produced: lot.produced,
      controlled: lot.produced, accepted: "", issueTypeId: null,
    });
    find("qcLots").value = "";
    find("qcAcceptedQT").value = "";
    find("qcLots").focus();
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
      element("td", "", controlled),
      element("td", "", accepted),
      textCell("", "qc-rejected"),
      textCell("", "qc-outcome"),
      element("td", "", issueSelect(values.issueTypeId)),
      iconCell("fa-trash", {}, { onClick: () => row.remove() }),
    );
    for (const input of [controlled, accepted]) input.addEventListener("input", () => computeRow(row));
    find("qcLotsTableBody").append(row);
    computeRow(row);
  }

  function controlRecord() {
    const notes = find("qcNotes").value.trim();
    return {
      id: editId,
      protocol_number: find("qcProtocol").value,
      inspector_user_id: loggedUser ? loggedUser.id : 0,
      inspection_date: find("qcDate").value,
      notes: notes === "" ? null : notes,
      lots: lotRows(find).map(lotRecord),
    };
  }

  async function saveControl() {
    const refusal = formRefusal(find);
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
    find("qcProtocol").value = newProtocolNumber();
    find("qcDate").value = getTodayYMD();
    find("qcOperator").value = loggedUserName();
    for (const id of ["qcNotes", "qcFoods", "qcLots", "qcAcceptedQT"]) find(id).value = "";
    chosenFood = null;
    setLotChoices([]);
    find("qcLotsTableBody").replaceChildren();
  }

  async function editControl(controlId) {
    try {
      const control = await invoke("get_qc_by_id", { qcId: controlId });
      editId = control.id;
      find("qcProtocol").value = control.protocol_number;
      find("qcDate").value = control.inspection_date;
      find("qcOperator").value = control.inspector_name;
      find("qcNotes").value = textOrEmpty(control.notes);
      find("qcLotsTableBody").replaceChildren();
      for (const lot of control.lots) {
        appendRow({
          foodName: lot.food_name, lotNumber: lot.lot_number, lotId: lot.lot_id, rowId: lot.id,
          controlled: lot.controlled_quantity, accepted: lot.accepted_quantity,
          issueTypeId: lot.issues.length > 0 ? lot.issues[0].issue_type_id : null,
        });
      }
      openFormTab(root);
    } catch (error) {
      showError("ownfood-load-check-error", error);
    }
  }

  // A production run's output lot joins the form as if chosen by hand; the
  // form is not reset, so it also joins a control being edited.
  async function startControlFromProduction(run) {
    try {
      openFormTab(root);
      if (!foodChoices.some((food) => food.food_id === run.food_id)) {
        foodChoices.push({ food_id: run.food_id, food_name: run.food_name });
        renderFoodChoices();
      }
      find("qcFoods").value = run.food_name;
      chosenFood = { food_id: run.food_id, food_name: run.food_name };
      await loadLotChoices(chosenFood);
      find("qcLots").value = run.output_lot_number;
      chooseLot();
      if (addRow()) lotRows(find).at(-1).querySelector(".qc-accepted").focus();
    } catch (error) {
      showError("ownfood-start-qc-error", error);
    }
  }
}
