// A list tab of the receiving page read in windows from the back end:
// opening it clears the message area, `load` reads its first window and
// `refresh` the rows the user has in view. A tab sets `this.window` (its
// `WindowedList`) when it is wired.
import { message } from "../../scripts/message.js";

export class WindowedTab {
  constructor(section, focus) {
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
