// The units-of-measure section of the settings page: the active units, with
// adding and removing. The back end checks nothing; the rules live here.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { refuseField } from "../../scripts/fields.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell } from "../../scripts/table-cells.js";

const TITLE_KEY = "configurations-title-measures";

// One opening of the page: the units section, its elements found by `field`.
export function openUnits(field) {
  return { wireUnits, loadUnits };

  // The name the form gives a kind of quantity; a kind it does not offer (a
  // unit recorded over the LAN) shows as stored.
  function unitTypeLabel(code) {
    const offered = [...field("umType").options].find((option) => option.value === code);
    return offered ? offered.textContent : code;
  }

  function unitRow(unit) {
    const row = document.createElement("tr");
    row.append(textCell(unit.id, "units-id not-print"), textCell(unit.name), textCell(unit.symbol, "units-symbol"),
      textCell(unitTypeLabel(unit.unit_type)), iconCell("fa-trash", { id: unit.id, name: unit.name }));
    return row;
  }

  // Wires the section's controls; once per visit of the page.
  function wireUnits() {
    field("umAddButton").addEventListener("click", addUnit);
    field("unitsTableBody").addEventListener("click", onTableClick);
  }

  async function loadUnits() {
    try {
      const units = await invoke("get_units_of_measure");
      field("unitsTableBody").replaceChildren(...units.map(unitRow));
    } catch (error) {
      console.error("get_units_of_measure err", error);
    }
  }

  function listedTexts(column) {
    return Array.from(field("unitsTableBody").rows, (row) => row.cells[column].textContent.toLowerCase());
  }

  function refuse(key, id) {
    refuseField(key, field(id));
    field(id).focus();
  }

  async function addUnit() {
    const name = field("umName").value.trim();
    const symbol = field("umSymbol").value.trim();
    if (name.length < 3 || symbol.length < 2) return refuse("configurations-um-name-symbol", "umName");
    if (listedTexts(1).includes(name.toLowerCase())) return refuse("configurations-um-exists-name", "umName");
    // Containment, not equality: with "kcal" listed, "ca" is refused too.
    if (listedTexts(2).some((listed) => listed.includes(symbol.toLowerCase()))) {
      return refuse("configurations-um-exists-symbol", "umSymbol");
    }
    if (!(await askDialog(window.t("configurations-save-confirm"), window.t(TITLE_KEY)))) return;
    try {
      await invoke("create_unit_of_measure", {
        unitOfMeasure: { id: 0, code: "", name, symbol, unit_type: field("umType").value },
      });
    } catch (error) {
      console.error("create_unit_of_measure err", error);
      return;
    }
    message.loadMessage(window.t("configurations-um-added"), message.bkGreen);
    await loadUnits();
    field("umName").value = "";
    field("umSymbol").value = "";
    field("umName").focus();
  }

  async function onTableClick(event) {
    const bin = event.target.closest("td[data-id]");
    if (!bin) return;
    const question = window.t("configurations-delete-um-confirm", { name: bin.dataset.name });
    if (!(await askDialog(question, window.t(TITLE_KEY)))) return;
    try {
      await invoke("delete_unit_of_measure", { unitId: Number(bin.dataset.id) });
      message.loadMessage(window.t("configurations-um-removed"), message.bkGreen);
      await loadUnits();
    } catch (error) {
      showError("msg-error", error);
    }
  }
}
