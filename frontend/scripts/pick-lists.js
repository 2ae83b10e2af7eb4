import { option } from "./dom.js";

// A pick list with nothing to pick says what to create and where, instead of
// showing an empty box. The hint is an option of empty value, so a page that
// checks the choice refuses it as it refuses no choice.
export function fillPickList(select, options, emptyHintKey, leading = []) {
  if (options.length === 0) {
    select.replaceChildren(option("", window.t(emptyHintKey)));
    return;
  }
  select.replaceChildren(...leading, ...options);
}
