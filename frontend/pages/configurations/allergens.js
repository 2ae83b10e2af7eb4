// The allergens section of the settings page: the reference list, read only.
import { invoke } from "../../scripts/bridge.js";
import { textCell } from "../../scripts/table-cells.js";

function allergenRow(allergen) {
  const row = document.createElement("tr");
  row.append(textCell(allergen.id, "allergens-id not-print"), textCell(allergen.name), textCell(allergen.category),
    textCell(allergen.note));
  return row;
}

// A failed load leaves the table as it was.
export async function loadAllergens(field) {
  try {
    const allergens = await invoke("get_allergens");
    field("allergensTableBody").replaceChildren(...allergens.map(allergenRow));
  } catch (error) {
    console.error("get_allergens err", error);
  }
}
