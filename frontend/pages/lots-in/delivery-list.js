// The received deliveries tab of the receiving page: one row per lot that
// entered stock, grouped by delivery, read in windows with the search in the
// back end, with print, the lot actions,
// the removal of a lot from its delivery and the way back to the entry tab to
// edit a delivery.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, iconMarkCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { namesOf, printLandscape, quantityWithUnit } from "./delivery-source.js";
import { WindowedTab } from "./windowed-tab.js";
import { formatDate } from "../../scripts/formats.js";

const COLUMNS = 15;

// The action a lot's row offers follows its status: none once recalled,
// reactivation while suspended or blocked, the action dialog while active.
function lotActionCell(item, lotActions) {
  const status = textOrEmpty(item.status_code) === "" ? "active" : item.status_code;
  const data = { lotId: item.lot_id, lotNum: textOrEmpty(item.lot_number), lotStatus: status };
  if (status === "recalled") {
    const cell = iconMarkCell("fa-xmark", window.t("lot-recalled-mark"));
    cell.classList.add("lot-recalled");
    return cell;
  }
  const active = status === "active";
  const cell = iconCell(active ? "fa-triangle-exclamation" : "fa-rotate-left", data, {
    title: active ? "SOSPENDI/RITIRA/BLOCCA LOTTO" : "RIATTIVA LOTTO",
    onClick: () => (active ? lotActions.openLotActionModal(item.lot_id, item.lot_number)
      : lotActions.reopenIncomingLot(item.lot_id, item.lot_number)),
  });
  cell.classList.add("lot-action-btn");
  return cell;
}

export class DeliveryListTab extends WindowedTab {
  // `root` holds the page; `lists()` gives the page's loaded lists;
  // `lotActions` the suspend/recall/block/reactivate dialogs; `reload()`
  // loads again every list a removal changes.
  constructor(root, lists, lotActions, reload) {
    super(root, "listLotIN", "lotInSearch");
    this.lists = lists;
    this.lotActions = lotActions;
    this.reload = reload;
  }

  wire() {
    this.window = new WindowedList({
      command: "get_deliveries",
      container: this.field("allLotInTableBody"),
      footer: this.field("allLotInPager"),
      searchInput: this.field("lotInSearch"),
      // A delivery whose lines brought no stock draws no row: it is not counted either.
      filters: () => ({ inStock: true }),
      blockOf: (delivery) => this.rowsOf(this.blockOf(delivery, namesOf(this.lists()))),
      emptyBlock: () => wholeRow("", COLUMNS),
    });
    this.field("lotInPrintButton").addEventListener("click", () => this.window.printAll(printLandscape));
  }

  blockOf(delivery, names) {
    const head = [formatDate(delivery.control.inspection_date), names.user(delivery.control.inspector_user_id),
      formatDate(delivery.document.document_date), delivery.document.document_number].map(textOrEmpty);
    const lines = delivery.items.filter((item) => item.accepted_quantity !== 0).map((item) => {
      const unit = names.unitSymbol(item.unit_of_measure_id);
      return {
        item,
        texts: [textOrEmpty(item.lot_number), formatDate(item.expiration_date), textOrEmpty(item.food?.name),
          quantityWithUnit(item.received_quantity, unit), quantityWithUnit(item.accepted_quantity, unit),
          names.company(item.food?.producer_id), names.company(item.supplier_id)],
      };
    });
    return { delivery, head, lines };
  }

  rowsOf(block) {
    return block.lines.map((line, index) => {
      const row = document.createElement("tr");
      if (line.item.accepted_quantity !== line.item.received_quantity) row.className = "lot-partially-accepted";
      if (index === 0) {
        for (const text of block.head) {
          const cell = textCell(text);
          cell.rowSpan = block.lines.length;
          row.append(cell);
        }
      }
      row.append(
        ...line.texts.map((text, column) => textCell(text, column === 3 || column === 4 ? "number-cell" : undefined)),
        lotActionCell(line.item, this.lotActions),
        iconCell("fa-trash", {}, { title: window.t("lotsin-row-delete"), onClick: () => this.removeLot(block.delivery, line.item) }),
        iconCell("fa-edit", {}, { title: window.t("lotsin-row-edit"), onClick: () => this.editDelivery(block.delivery) }),
      );
      return row;
    });
  }

  async removeLot(delivery, item) {
    const question = window.t("lotsin-delete-carico", { lotNum: textOrEmpty(item.lot_number) });
    if (!(await askDialog(question, "Quorbel"))) return;
    try {
      const done = await invoke("delete_lot_from_delivery", { deliveryDocumentId: delivery.document.id, lotId: item.lot_id });
      message.loadMessage(textOrEmpty(done), message.bkGreen);
    } catch (error) {
      showError("lotsin-error-generic", error);
      return;
    }
    // The removal also deletes the lot's refused goods of that delivery.
    await this.reload();
  }

  // The entry tab owns the editing of the listed delivery.
  editDelivery(delivery) {
    document.dispatchEvent(new CustomEvent("receiving:edit-delivery", { detail: { delivery } }));
  }
}
