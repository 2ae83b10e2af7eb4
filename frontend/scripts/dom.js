// The element of the page with this id.
export function el(id) {
  return document.getElementById(id);
}
