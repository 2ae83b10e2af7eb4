// The sanitization-log tab of the assets page: the cleaning work carried
// out, its verification and the issues found; the list newest first, read
// in windows.
import { invoke } from "../../scripts/bridge.js";
import { textCell } from "../../scripts/table-cells.js";
import { chooseKeeping, deleteWith, fillOptions, SAVE, translated } from "../../scripts/asset-forms.js";
import { hasTarget, outcomeBadge, resetSanitizationTarget, SANITIZATION_TYPES, sanitizationTarget, showSanitizationTarget, typeLabel } from "./sanitization-codes.js";
import { wireLogDetail } from "./sanitization-detail.js";
import { targetReference } from "./shared-choices.js";
import { formatDateTime } from "../../scripts/formats.js";

const TEXT_FIELDS = ["logSanPerformedAt", "logSanProductsUsed", "logSanNotes", "logSanNextDue", "logSanVerifiedAt"];
const CHOICE_FIELDS = ["logSanPlan", "logSanPerformedBy", "logSanVerifiedBy", "logSanOutcome"];

// "3 (1 aperti)": the issues, and how many of them are still open.
function issuesSummary(issues) {
  if (issues.length === 0) return "—";
  const open = issues.filter((issue) => Number(issue.resolved) === 0).length;
  return open === 0 ? String(issues.length) : window.t("sanitization-issues-open-count", { count: issues.length, open });
}

function issuesCell(log, openDetail) {
  const cell = textCell(issuesSummary(log.issues ?? []), "issues-cell");
  cell.addEventListener("click", openDetail);
  return cell;
}

function badgeCell(log) {
  const cell = document.createElement("td");
  cell.append(outcomeBadge(log.outcome));
  return cell;
}

function logCells(row, openDetail) {
  return [
    textCell(targetReference(row)),
    textCell(typeLabel(row.sanitization_type)),
    textCell(row.performed_by_name),
    textCell(formatDateTime(row.performed_at)),
    badgeCell(row),
    issuesCell(row, openDetail),
  ];
}

function optionalValue(field) {
  const value = field.value;
  return value === "" ? null : value;
}

// One opening of the page: the tab's list and the record on its form.
export function openSanitizationLogTab({ state, form, choices, issueRows }) {
  const { own, clearChoices, clearFields, optionalId, optionalText, saveWith, setAddMode, setEditMode, showFields,
    windowedTable } = form;
  // Made afresh each time the page opens, on that opening's elements.
  let logs;
  let openLogDetail = null;
  const sanitizationLogTab = {
    section: "sanitization-log",
    focus: "logSanPerformedAt",
    wire() {
      logs = windowedTable({ command: "get_sanitization_logs", bodyId: "sanitizationLogTableBody",
        pagerId: "sanitizationLogPager", columns: 8,
        cellsOf: (row) => logCells(row, () => openLogDetail(row)), onDelete: deleteSanitizationLog,
        onEdit: editSanitizationLog });
      fillOptions(own("logSanType"), translated(SANITIZATION_TYPES));
      own("logSanAddButton").addEventListener("click", saveSanitizationLog);
      own("logSanClearButton").addEventListener("click", resetSanitizationLogForm);
      own("logSanAddIssue").addEventListener("click", () => issueRows.addIssueRow());
      own("logSanTargetType").addEventListener("change", () => choices.rebuildTargets("logSan"));
      openLogDetail = wireLogDetail(own);
    },
    loadIssueTypes,
    load: loadSanitizationLogs,
    onOpen: () => choices.rebuildTargets("logSan"),
  };

  return sanitizationLogTab;

  // The logs the user had in view (at first the first window), read again.
  function loadSanitizationLogs() {
    return logs.refresh();
  }

  function resetSanitizationLogForm() {
    resetSanitizationTarget(form, choices, "logSan");
    clearFields(TEXT_FIELDS);
    clearChoices(CHOICE_FIELDS);
    issueRows.clearIssueRows();
    setAddMode(state, "editSanLogId", "logSanAddButton", SAVE, "logSanPerformedAt");
  }

  function saveSanitizationLog() {
    const target = sanitizationTarget(form, choices, "logSan");
    const performedBy = optionalId("logSanPerformedBy");
    const performedAt = own("logSanPerformedAt").value;
    const outcome = optionalValue(own("logSanOutcome"));
    const verifiedAt = optionalValue(own("logSanVerifiedAt"));
    const { issues, incomplete } = issueRows.collectIssues();
    const log = {
      id: state.editSanLogId,
      sanitization_plan_id: optionalId("logSanPlan"),
      ...target,
      sanitization_type: own("logSanType").value,
      performed_by: performedBy,
      performed_at: performedAt,
      verified_by: optionalId("logSanVerifiedBy"),
      verified_at: verifiedAt,
      outcome,
      products_used: optionalText("logSanProductsUsed"),
      notes: optionalText("logSanNotes"),
      next_due_date: optionalValue(own("logSanNextDue")),
      issues,
    };
    return saveWith({
      checks: [
        [!hasTarget(target), "assets-select-equipment-area"],
        [performedBy === null, "assets-sanit-who", "logSanPerformedBy"],
        [performedAt === "", "assets-sanit-date", "logSanPerformedAt"],
        [outcome !== null && verifiedAt === null, "assets-sanit-verify-date", "logSanVerifiedAt"],
        [incomplete !== null, ["assets-sanit-issue-incomplete", { row: incomplete?.number }], incomplete?.field],
      ],
      question: "assets-ask-save-sanit",
      send: () => invoke(log.id === 0 ? "create_sanitization_log" : "update_sanitization_log", { log }),
      successText: () => window.t("assets-sanit-saved"),
      resetForm: resetSanitizationLogForm,
      load: loadSanitizationLogs,
    });
  }

  function editSanitizationLog(log) {
    chooseKeeping(own("logSanPlan"), log.sanitization_plan_id, log.plan_name);
    showSanitizationTarget(form, choices, "logSan", log);
    own("logSanType").value = log.sanitization_type;
    chooseKeeping(own("logSanPerformedBy"), log.performed_by, log.performed_by_name);
    showFields(log, {
      logSanPerformedAt: "performed_at",
      logSanProductsUsed: "products_used",
      logSanNotes: "notes",
      logSanNextDue: "next_due_date",
      logSanVerifiedAt: "verified_at",
      logSanOutcome: "outcome",
    });
    chooseKeeping(own("logSanVerifiedBy"), log.verified_by, log.verified_by_name);
    issueRows.showIssues(log.issues ?? []);
    setEditMode(state, "editSanLogId", log.id, "logSanAddButton", "logSanPerformedAt");
  }

  function deleteSanitizationLog(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-sanit"),
      title: window.t("assets-ask-title-sanit-log"),
      send: () => invoke("delete_sanitization_log", { logId: row.id }),
      successKey: "assets-entry-deleted",
      load: loadSanitizationLogs,
    });
  }

  async function loadIssueTypes() {
    state.issueTypes = await invoke("get_issue_types");
  }
}
