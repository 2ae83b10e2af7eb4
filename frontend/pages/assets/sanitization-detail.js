// The window "Dettaglio sanificazione": one log of the list already loaded,
// with its issues.
import { modalDialog } from "../../scripts/modal-dialog.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { outcomeBadge, typeLabel } from "./sanitization-codes.js";
import { targetReference } from "./shared-choices.js";

function orDash(value) {
  const text = textOrEmpty(value);
  return text === "" ? "—" : text;
}

function tableOf(rows, heads) {
  const table = document.createElement("table");
  table.className = "standard-table";
  if (heads) {
    const head = table.createTHead().insertRow();
    for (const text of heads) head.append(Object.assign(document.createElement("th"), { textContent: text }));
  }
  const body = table.createTBody();
  for (const cells of rows) body.insertRow().append(...cells);
  return table;
}

const ISSUE_HEAD_KEYS = ["sanitization-issue-type-th", "sanitization-issue-description-th",
  "sanitization-issue-action-th", "sanitization-issue-state-th"];

function detailRows(log) {
  const badgeCell = document.createElement("td");
  badgeCell.append(outcomeBadge(log.outcome));
  const fields = [
    ["sanitization-detail-reference", orDash(targetReference(log))],
    ["piano", orDash(log.plan_name)],
    ["sanitization-detail-type", orDash(typeLabel(log.sanitization_type))],
    ["sanitization-detail-operator", orDash(log.performed_by_name)],
    ["sanitization-detail-performed-at", orDash(log.performed_at)],
    ["sanitization-detail-verified-by", orDash(log.verified_by_name)],
    ["sanitization-detail-verified-at", orDash(log.verified_at)],
    ["sanitization-detail-outcome", badgeCell],
    ["prodotti-usati", orDash(log.products_used)],
    ["sanitization-detail-notes", orDash(log.notes)],
    ["sanitization-detail-next-due", orDash(log.next_due_date)],
  ];
  return fields.map(([labelKey, value]) => [textCell(window.t(labelKey)), value instanceof Node ? value : textCell(value)]);
}

function issuesPart(issues) {
  if (issues.length === 0) return Object.assign(document.createElement("p"), { textContent: window.t("sanitization-no-issues") });
  return tableOf(issues.map((issue) => [
    textCell(orDash(issue.issue_type_name)),
    textCell(issue.description),
    textCell(orDash(issue.corrective_action)),
    textCell(window.t(Number(issue.resolved) !== 0 ? "sanitization-issue-resolved" : "sanitization-issue-open")),
  ]), ISSUE_HEAD_KEYS.map((key) => window.t(key)));
}

// The detail window of one opening of the page, its elements found by `own`:
// hands back what opens it on a log.
export function wireLogDetail(own) {
  const dialog = modalDialog(own("sanLogDetailModal"), { shownClass: "open" });
  own("sanLogDetailClose").addEventListener("click", dialog.close);
  return function openLogDetail(log) {
    const heading = Object.assign(document.createElement("h3"), { textContent: window.t("sanitization-detail-issues") });
    own("sanLogDetailBody").replaceChildren(tableOf(detailRows(log)), heading, issuesPart(log.issues ?? []));
    dialog.open();
  };
}
