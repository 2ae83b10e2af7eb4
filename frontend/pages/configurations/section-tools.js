// What the sections of the settings page share: their fields.

export function field(id) {
  return document.getElementById(id);
}

export function fieldValue(id) {
  return field(id).value.trim();
}

