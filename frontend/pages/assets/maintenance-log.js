// The maintenance-log tab of the assets page: the maintenance carried out,
// listed newest first and read in windows.
import { invoke } from "../../scripts/bridge.js";
import { textCell } from "../../scripts/table-cells.js";
import { chooseKeeping, deleteWith, fillOptions, labelOf, SAVE, translated } from "../../scripts/asset-forms.js";
import { hasTarget, MAINTENANCE_TYPES, resetTargetFields } from "./maintenance-targets.js";
import { targetReference } from "./shared-choices.js";
import { formatDateTime, formatQuantity } from "../../scripts/formats.js";

function logCells(row) {
  return [
    textCell(targetReference(row)),
    textCell(labelOf(translated(MAINTENANCE_TYPES), row.maintenance_type)),
    textCell(row.description),
    textCell(row.performed_by_name),
    textCell(formatDateTime(row.performed_at)),
    textCell(formatQuantity(row.cost), "number-cell"),
  ];
}

// One opening of the page: the tab's list and the record on its form.
export function openMaintenanceLogTab({ state, form, choices }) {
  const { own, clearChoices, clearFields, optionalId, optionalNumber, optionalText, saveWith, setAddMode, setEditMode,
    showFields, trimmed, windowedTable } = form;
  // Made afresh each time the page opens, on that opening's elements.
  let logs;
  const maintenanceLogTab = {
    section: "maintenance-log",
    focus: "logPerformedAt",
    wire() {
      logs = windowedTable({ command: "get_maintenance_logs", bodyId: "maintenanceLogsTableBody",
        pagerId: "maintenanceLogsPager", columns: 8, cellsOf: logCells, onDelete: deleteMaintenanceLog,
        onEdit: editMaintenanceLog });
      fillOptions(own("logType"), translated(MAINTENANCE_TYPES));
      own("maintLogSaveButton").addEventListener("click", saveMaintenanceLog);
      own("logTargetType").addEventListener("change", () => choices.rebuildTargets("log"));
    },
    load: loadMaintenanceLogs,
    onOpen: () => choices.rebuildTargets("log"),
  };

  return maintenanceLogTab;

  // The logs the user had in view (at first the first window), read again.
  function loadMaintenanceLogs() {
    return logs.refresh();
  }

  function resetMaintenanceLogForm() {
    resetTargetFields(form, choices, "log");
    clearFields(["logPerformedAt", "logCost", "logDescription", "logPartsReplaced", "logNotes"]);
    clearChoices(["logPerformedBy"]);
    setAddMode(state, "editMaintLogId", "maintLogSaveButton", SAVE, "logPerformedAt");
  }

  function saveMaintenanceLog() {
    const target = choices.targetIds("log");
    const log = {
      ...target,
      maintenance_type: own("logType").value,
      description: trimmed("logDescription"),
      performed_by: optionalId("logPerformedBy"),
      performed_at: own("logPerformedAt").value,
      scheduled_date: null,
      next_due_date: null,
      cost: optionalNumber("logCost"),
      parts_replaced: optionalText("logPartsReplaced"),
      notes: optionalText("logNotes"),
    };
    const editing = state.editMaintLogId;
    return saveWith({
      checks: [
        [!hasTarget(target), "assets-select-equipment-storage"],
        [log.description.length < 2, "assets-description-min-2", "logDescription"],
        [log.performed_at === "", "assets-exec-date", "logPerformedAt"],
      ],
      question: "assets-ask-save-maint-entry",
      send: () => (editing === 0
        ? invoke("create_maintenance_log", { log })
        : invoke("update_maintenance_log", { log: { id: editing, ...log } })),
      successText: () => window.t("assets-maint-entry-saved"),
      resetForm: resetMaintenanceLogForm,
      load: loadMaintenanceLogs,
    });
  }

  function editMaintenanceLog(log) {
    choices.showTarget("log", log);
    own("logType").value = log.maintenance_type;
    chooseKeeping(own("logPerformedBy"), log.performed_by, log.performed_by_name);
    showFields(log, {
      logPerformedAt: "performed_at",
      logDescription: "description",
      logPartsReplaced: "parts_replaced",
      logNotes: "notes",
    });
    own("logCost").value = log.cost ? String(log.cost) : "";
    setEditMode(state, "editMaintLogId", log.id, "maintLogSaveButton", "logPerformedAt");
  }

  function deleteMaintenanceLog(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-maint-entry"),
      title: window.t("assets-ask-title-maint-log"),
      send: () => invoke("delete_maintenance_log", { logId: row.id }),
      successKey: "assets-entry-deleted",
      load: loadMaintenanceLogs,
    });
  }
}
