// What the quality-control form and list share: the outcome of a controlled
// lot as a badge, and its rejected quantity.

const OUTCOMES = {
  accepted: { text: "ACCETTATO", colour: "#2e7d32" },
  rejected: { text: "RESPINTO", colour: "#c62828" },
  partially_accepted: { text: "PARZIALE", colour: "#ef6c00" },
};

// Any stored outcome other than "accepted" or "rejected" shows as partial.
export function outcomeBadge(code) {
  const outcome = OUTCOMES[code] ?? OUTCOMES.partially_accepted;
  const badge = document.createElement("span");
  badge.className = "qc-badge";
  badge.textContent = outcome.text;
  badge.style.backgroundColor = outcome.colour;
  return badge;
}

export function badgeCell(code) {
  const cell = document.createElement("td");
  cell.append(outcomeBadge(code));
  return cell;
}

// Controlled minus accepted, never below 0.
export function rejectedOf(controlled, accepted) {
  return Math.max(0, controlled - accepted);
}

export const ASK_TITLE = "Quorbel | Controllo Qualità";

export function showError(key, error) {
  const values = error === undefined ? undefined : { msg: errorText(error) };
  message.loadMessage(window.t(key, values), message.bkRed);
}

export function openFormTab() {
  document.querySelector('.tablinks[data-divToShow="productionQualityControl"]').click();
}
