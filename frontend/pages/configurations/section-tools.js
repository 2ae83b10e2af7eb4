// What the sections of the settings page share: a field's trimmed value.
import { el } from "../../scripts/dom.js";

export function fieldValue(id) {
  return el(id).value.trim();
}

