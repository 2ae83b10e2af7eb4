// Pieces of a food's fields that the tabs of the receiving page share: unit
// texts, list options carrying an id, and the removable allergen chips.
import { option } from "../../scripts/dom.js";
import { textOrEmpty } from "../../scripts/table-cells.js";

export function unitText(unit) {
  return `${unit.name} (${unit.symbol})`;
}

// A datalist option: the text offered, with the id riding on it.
export function listOption(value, id) {
  return option(value, undefined, { id: String(id) });
}

export function allergenChip(allergen) {
  const chip = document.createElement("span");
  chip.className = "allergen-chip";
  chip.dataset.id = String(allergen.id);
  chip.dataset.name = textOrEmpty(allergen.name);
  const name = document.createElement("span");
  name.textContent = textOrEmpty(allergen.name);
  const remove = document.createElement("button");
  remove.type = "button";
  remove.textContent = "x";
  chip.append(name, remove);
  return chip;
}

export function chipsIn(container) {
  return Array.from(container.querySelectorAll(".allergen-chip"));
}

// The allergens of the chips, as a food record carries them.
export function chipAllergens(container) {
  return chipsIn(container).map((chip) => ({ id: Number(chip.dataset.id), name: chip.dataset.name, category: "",
    note: "" }));
}
