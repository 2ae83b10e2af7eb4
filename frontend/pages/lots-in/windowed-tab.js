// A list tab of the receiving page read in windows from the back end:
// opening it clears the message area, `load` reads its first window and
// `refresh` the rows the user has in view. A tab sets `this.window` (its
// `WindowedList`) when it is wired, and finds its elements through
// `this.field`, under the page's `root`.
import { within } from "../../scripts/dom.js";
import { message } from "../../scripts/message.js";

export class WindowedTab {
  constructor(root, section, focus) {
    this.field = within(root);
    this.section = section;
    this.focus = focus;
  }

  onOpen() {
    message.loadMessage("");
  }

  load() {
    return this.window.reload();
  }

  refresh() {
    return this.window.refresh();
  }
}
