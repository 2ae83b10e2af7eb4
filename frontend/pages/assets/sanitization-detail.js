// The window "Dettaglio sanificazione": one log of the list already loaded,
// with its issues.
import { el } from "../../scripts/dom.js";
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

function detailRows(log) {
  const badgeCell = document.createElement("td");
  badgeCell.append(outcomeBadge(log.outcome));
  const fields = [
    ["Riferimento", orDash(targetReference(log))],
    ["Piano", orDash(log.plan_name)],
    ["Tipo", orDash(typeLabel(log.sanitization_type))],
    ["Operatore", orDash(log.performed_by_name)],
    ["Data esecuzione", orDash(log.performed_at)],
    ["Verificata da", orDash(log.verified_by_name)],
    ["Data verifica", orDash(log.verified_at)],
    ["Esito", badgeCell],
    ["Prodotti usati", orDash(log.products_used)],
    ["Note", orDash(log.notes)],
    ["Prossima scadenza", orDash(log.next_due_date)],
  ];
  return fields.map(([label, value]) => [textCell(label), value instanceof Node ? value : textCell(value)]);
}

function issuesPart(issues) {
  if (issues.length === 0) return Object.assign(document.createElement("p"), { textContent: window.t("sanitization-no-issues") });
  return tableOf(issues.map((issue) => [
    textCell(orDash(issue.issue_type_name)),
    textCell(issue.description),
    textCell(orDash(issue.corrective_action)),
    textCell(Number(issue.resolved) !== 0 ? "Risolto" : "Aperto"),
  ]), ["TIPO", "DESCRIZIONE", "AZIONE", "STATO"]);
}

export function openLogDetail(log) {
  const heading = Object.assign(document.createElement("h3"), { textContent: "PROBLEMI / NON CONFORMITÀ" });
  el("sanLogDetailBody").replaceChildren(tableOf(detailRows(log)), heading, issuesPart(log.issues ?? []));
  el("sanLogDetailModal").classList.add("open");
}

export function wireLogDetail() {
  el("sanLogDetailClose").addEventListener("click", () => el("sanLogDetailModal").classList.remove("open"));
}
