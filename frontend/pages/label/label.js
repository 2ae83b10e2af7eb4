// The label print window: it receives a lot's label data and the label
// formats with the event "init", draws the chosen number of labels at the
// format's size in millimetres and prints them through the shell.
import { el, element, option } from "../../scripts/dom.js";
import { formatDate } from "../../scripts/formats.js";

const MAX_COPIES = 50;
// The smallest share of the lines' own size a crowded label shrinks them to,
// and the step it shrinks by.
const SMALLEST_FIT = 0.3;
const FIT_STEP = 0.05;
const DEFAULT_FORMAT = { id: 0, name: "60x40", paper_width_mm: 60, paper_height_mm: 40, orientation: "portrait" };

const state = { data: null, templates: [] };

function fmtTemp(value) {
  return value === null || value === undefined ? "" : String(value).replace(".", ",");
}

function populateTemplateSelect() {
  const select = el("labelTemplate");
  if (state.templates.length === 0) {
    select.replaceChildren(option("", "60x40 (default)"));
    return;
  }
  select.replaceChildren(...state.templates.map((template) => option(template.id,
    `${template.name} (${template.paper_width_mm}×${template.paper_height_mm} mm)`)));
  const standard = state.templates.find((template) => template.paper_width_mm === 60 && template.paper_height_mm === 40);
  select.value = String((standard ?? state.templates[0]).id);
}

function getSelectedTemplate() {
  const id = Number(el("labelTemplate").value);
  return state.templates.find((template) => template.id === id) ?? DEFAULT_FORMAT;
}

function copies() {
  const read = parseInt(el("copies").value, 10);
  return Number.isInteger(read) ? Math.min(Math.max(read, 1), MAX_COPIES) : 1;
}

function storageText(data) {
  if (data.storage_min_temp === null && data.storage_max_temp === null) return "Conservare refrigerato";
  return `Conservare ${fmtTemp(data.storage_min_temp)} ÷ ${fmtTemp(data.storage_max_temp)} °C`;
}

// "LABEL " followed by the value in bold, or plain when `bold` is false.
function lotPart(label, value, bold) {
  const part = element("span", "", label + " ");
  part.append(bold ? element("b", "", value) : value);
  return part;
}

function buildLabel(data, template) {
  const format = `${Math.round(template.paper_width_mm)}x${Math.round(template.paper_height_mm)}`;
  const card = element("div", "label-card");
  card.dataset.format = format;
  card.style.width = `${template.paper_width_mm}mm`;
  card.style.height = `${template.paper_height_mm}mm`;
  if (data.company_name) card.append(element("div", "lc company", data.company_name));
  card.append(element("div", "lc food", data.food_name));
  if (data.allergens && data.allergens.length > 0) {
    const allergens = element("div", "lc allergens");
    allergens.append(element("b", "", "ALLERGENI:"), " " + data.allergens.join(", "));
    card.append(allergens);
  }
  card.append(element("div", "lc storage", storageText(data)));
  const lotLine = element("div", "lc lotline");
  lotLine.append(lotPart("LOTTO", data.lot_number, true));
  if (data.production_date) lotLine.append(lotPart("PREP", formatDate(data.production_date), false));
  if (data.expiration_date) lotLine.append(lotPart("SCAD", formatDate(data.expiration_date), true));
  card.append(lotLine);
  return card;
}

function overflows(card) {
  return card.scrollHeight > card.clientHeight || card.scrollWidth > card.clientWidth;
}

// A label whose fields do not all fit its paper would lose the last ones (the
// expiry date first): its lines shrink together, in steps, until every one
// shows whole. Copies are alike, so the first one's size serves them all.
function fitLines(cards) {
  let fit = 1;
  const apply = () => cards.forEach((card) => card.style.setProperty("--fit", String(fit)));
  apply();
  while (overflows(cards[0]) && fit > SMALLEST_FIT) {
    fit = Math.max(SMALLEST_FIT, fit - FIT_STEP);
    apply();
  }
}

function renderLabels() {
  const area = el("labels");
  if (!state.data) {
    area.replaceChildren(element("p", "waiting", "In attesa dei dati…"));
    return;
  }
  const template = getSelectedTemplate();
  const cards = Array.from({ length: copies() }, () => buildLabel(state.data, template));
  area.replaceChildren(...cards);
  fitLines(cards);
}

function receive(payload) {
  // Dates are written as the main window's language writes them.
  if (payload?.language) document.documentElement.lang = payload.language;
  state.data = payload?.data ?? null;
  if (Array.isArray(payload?.templates)) state.templates = payload.templates;
  else state.templates = payload?.template ? [payload.template] : [];
  populateTemplateSelect();
  renderLabels();
}

function setup() {
  el("labelTemplate").addEventListener("change", renderLabels);
  el("copies").addEventListener("input", renderLabels);
  el("previewButton").addEventListener("click", renderLabels);
  el("printButton").addEventListener("click", () => {
    window.shell.window.print({}).catch((error) => console.error("Errore stampa:", error));
  });
  el("closeButton").addEventListener("click", () => window.shell.window.current().close());
}

async function init() {
  setup();
  populateTemplateSelect();
  renderLabels();
  await window.shell.event.listen("init", (event) => receive(event.payload));
}

init().catch((error) => console.error("Errore avvio etichetta:", error));
