// What the sections of the settings page share: the trimmed value of a
// field of the section, found by its id through `field`.
export function valueReader(field) {
  return (id) => field(id).value.trim();
}
