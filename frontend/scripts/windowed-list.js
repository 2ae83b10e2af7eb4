// A list that grows with time, read from the back end one window at a time:
// the page never asks for nor holds the whole table. The first window comes
// on `reload`, the next one when the user asks for it; the search box and
// the list's filters go to the back end, which answers the rows of the
// window and `total`, the exact count of the matching rows (and any other
// totals the list shows). After a save `refresh` reads again the rows the
// user had in view, not the table. A print reads the rows in the list's
// order a part at a time, each part one read with no count.
import { invoke } from "./bridge.js";
import { within } from "./dom.js";
import { countText } from "./formats.js";
import { pauseThen } from "./page-visit.js";
import { showUnexpectedError } from "./message.js";
import { wholeRow } from "./table-cells.js";

// Rows of one window.
export const WINDOW_ROWS = 50;
// What one call may ask for; the back end holds every window to this.
const MOST_ROWS_PER_CALL = 200;
// What one read of a print may ask for: the back end holds a print's reads
// to this.
const MOST_PRINT_ROWS_PER_CALL = 1000;
// How long the typing must pause before the back end is asked.
export const TYPING_PAUSE_MS = 300;
// Rows of one part of a print. WebKit keeps every sheet of a print in memory
// until the last one is drawn (about 1 MiB a sheet), so a large list goes to
// the printer in parts of this many rows, each a print of its own: the
// densest lists (four controls or deliveries a sheet) fill some 260 sheets
// with it, some 600 MiB. The shell may set another number.
const PRINT_PART_ROWS = 1000;

function printPartRows() {
  return window.shell?.window?.printPartRows ?? PRINT_PART_ROWS;
}

// The count of an answer in the text of `key` (its "-one" and "-other" forms).
export function windowCountText(key, answer) {
  return countText(key, answer?.total ?? 0);
}

export class WindowedList {
  // `command`: the back-end command; `filters()`: the list's filters as that
  // command's argument keys; `searchInput`: the search box, if any;
  // `container` receives the blocks, `footer` the count and the "next
  // window" button; `blockOf(row)` answers the elements of one row,
  // `emptyBlock()` what stands in for an empty list; `onAnswer(answer)` sees
  // every answer (for totals shown elsewhere on the page); `headBlock()` what
  // stays at the head of the container (a choice's empty option). `printTarget`, if
  // given, is where a print draws the rows instead: `{ container, blockOf }`
  // of a table shown only on paper.
  constructor({ command, container, footer, blockOf, emptyBlock, filters = () => ({}), searchInput = null,
    onAnswer = () => {}, windowRows = WINDOW_ROWS, printTarget = null, headBlock = () => [] }) {
    this.command = command;
    this.container = container;
    this.blockOf = blockOf;
    this.printTarget = printTarget ?? { container, blockOf };
    this.emptyBlock = emptyBlock;
    this.headBlock = headBlock;
    this.filters = filters;
    this.searchInput = searchInput;
    this.onAnswer = onAnswer;
    this.windowRows = windowRows;
    this.rows = [];
    this.total = 0;
    // The search and filters the count was read for, as text.
    this.countedQuery = null;
    this.asked = 0;
    this.printing = false;
    this.count = document.createElement("span");
    this.count.className = "window-count";
    this.more = document.createElement("button");
    this.more.type = "button";
    this.more.className = "standard-button window-more";
    this.more.textContent = window.t("list-window-more");
    this.more.addEventListener("click", () => this.nextWindow());
    // A long print (a year's register takes minutes) says it is running
    // beside the count of the rows read so far, and can be stopped: the
    // part on its way to the printer ends, no later part follows.
    this.printingNote = document.createElement("span");
    this.printingNote.className = "window-printing";
    this.printingNote.textContent = window.t("print-progress");
    this.stop = document.createElement("button");
    this.stop.type = "button";
    this.stop.className = "standard-button window-print-stop";
    this.stop.textContent = window.t("print-stop");
    this.stop.addEventListener("click", () => {
      this.stopAsked = true;
      this.stop.disabled = true;
    });
    footer.classList.add("window-footer", "not-print");
    footer.replaceChildren(this.printingNote, this.count, this.more, this.stop);
    this.showPrinting(false);
    this.footer = footer;
    if (searchInput) {
      searchInput.addEventListener("input", pauseThen(() => this.reload(), TYPING_PAUSE_MS));
    } else if (container.tagName === "TBODY") {
      this.readOnScroll();
    }
  }

  // A table shown whole, with no search to narrow it, is reached by scrolling
  // alone: below the rows read so far a spacer stands for the rows still
  // unread, so the scroll bar has the whole list's length, and whatever part
  // of it comes into view is read, window after window, down to there.
  readOnScroll() {
    this.spacer = document.createElement("div");
    this.spacer.className = "window-spacer not-print";
    this.footer.before(this.spacer);
    this.readingIntoView = false;
    new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) this.readIntoView();
    }).observe(this.spacer);
    // A list drawn while its tab was hidden has no height to measure yet.
    new ResizeObserver(() => this.sizeSpacer()).observe(this.container);
  }

  rowHeight() {
    return this.rows.length === 0 ? 0 : this.container.getBoundingClientRect().height / this.rows.length;
  }

  sizeSpacer(shown = this.rows.length) {
    if (!this.spacer) return;
    this.spacer.style.height = `${Math.max(this.total - shown, 0) * this.rowHeight()}px`;
  }

  // How far the spacer reaches into view, in px; 0 when it is out of it.
  spacerInView() {
    if (!this.spacer.isConnected || this.spacer.offsetParent === null) return 0;
    const { top, bottom } = this.spacer.getBoundingClientRect();
    const seen = Math.min(bottom, window.innerHeight) - Math.max(top, 0);
    return seen > 0 ? Math.min(bottom, window.innerHeight) - top : 0;
  }

  // Never while a print reads the list: a window read meanwhile would stop it.
  async readIntoView() {
    if (this.readingIntoView || this.printing) return;
    this.readingIntoView = true;
    try {
      for (let reach = this.spacerInView(); reach > 0 && this.rows.length < this.total; reach = this.spacerInView()) {
        const before = this.rows.length;
        const rows = Math.ceil(reach / Math.max(this.rowHeight(), 1)) + this.windowRows;
        await this.nextWindow(Math.min(rows, MOST_ROWS_PER_CALL));
        if (this.rows.length === before) return;
      }
    } finally {
      this.readingIntoView = false;
    }
  }

  // The search and filters as the command's arguments.
  query() {
    const search = this.searchInput ? this.searchInput.value.trim() : "";
    return { ...this.filters(), search };
  }

  // One call; an answer to a call that a later one replaced is dropped.
  async fetch(offset, limit, query = this.query()) {
    const answer = await invoke(this.command, { ...query, offset, limit });
    return { rows: answer?.rows ?? [], total: answer?.total ?? 0, answer, query };
  }

  // Keeps the count an answer gives.
  counted({ total, query }) {
    this.total = total;
    this.countedQuery = JSON.stringify(query);
  }

  // `count` rows from the first one, in as many calls as the back end's
  // cap on a window needs.
  async fetchFirst(count, query = this.query()) {
    let rows = [];
    let last;
    do {
      last = await this.fetch(rows.length, Math.min(count - rows.length, MOST_ROWS_PER_CALL), query);
      rows = rows.concat(last.rows);
    } while (rows.length < count && rows.length < last.total && last.rows.length > 0);
    return { rows, total: last.total, answer: last.answer, query };
  }

  async show(load) {
    const ask = ++this.asked;
    let result;
    try {
      result = await load();
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    if (ask !== this.asked) return;
    this.rows = result.rows;
    this.counted(result);
    this.onAnswer(result.answer);
    this.draw();
    if (this.spacer) this.readIntoView();
  }

  // The first window of the current search and filters.
  reload() {
    return this.show(() => this.fetchFirst(this.windowRows));
  }

  // The rows the user had in view, read again (after a save or a removal).
  refresh(inView = this.rows.length) {
    return this.show(() => this.fetchFirst(Math.max(inView, this.windowRows)));
  }

  async nextWindow(rows = this.windowRows) {
    const ask = ++this.asked;
    let next;
    try {
      next = await this.fetch(this.rows.length, rows);
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    if (ask !== this.asked) return;
    this.rows = this.rows.concat(next.rows);
    this.counted(next);
    this.onAnswer(next.answer);
    this.append(next.rows);
    this.drawFooter();
  }

  // Rows of a print from `offset`, at most `most`, read in the list's order
  // a part at a time, without a count, and drawn as they come in place of
  // those drawn before: the count under the list tells how far the reading
  // has got, and the page takes events between reads. Answers whether rows
  // lie past those read, or null when the reading stopped (a failure, or a
  // later `ask`: a new search or filter).
  async readForPrint(ask, query, offset, most) {
    const { container, blockOf } = this.printTarget;
    this.rows = [];
    container.replaceChildren();
    while (this.rows.length < most) {
      const limit = Math.min(most - this.rows.length, MOST_PRINT_ROWS_PER_CALL);
      let next;
      try {
        next = await this.fetch(offset + this.rows.length, limit, { ...query, printPart: true });
      } catch (error) {
        showUnexpectedError(error);
        return null;
      }
      if (ask !== this.asked) return null;
      this.rows.push(...next.rows);
      this.append(next.rows, container, blockOf);
      this.drawFooter(offset + this.rows.length);
      if (next.rows.length < limit) return { more: false };
    }
    return { more: true };
  }

  // An empty list prints as it shows: saying so.
  drawEmptyForPrint() {
    if (this.rows.length === 0 && this.printTarget.container === this.container) this.draw();
  }

  // Every row of the list's filters, whatever the search box hides, in the
  // list's order, for a print drawn elsewhere (a print window): the rows in
  // view stay as they are. Null when the reading failed.
  async everyRowForPrint() {
    const query = { ...this.filters(), search: "", printPart: true };
    const rows = [];
    for (;;) {
      let next;
      try {
        next = await this.fetch(rows.length, MOST_PRINT_ROWS_PER_CALL, query);
      } catch (error) {
        showUnexpectedError(error);
        return null;
      }
      rows.push(...next.rows);
      if (next.rows.length < MOST_PRINT_ROWS_PER_CALL) return rows;
    }
  }

  // Prints every row of the current search and filters through
  // `print({ part })` (which answers, once that part is printed, whether it
  // was), in parts of a bounded number of rows, each read once the one
  // before is printed and let go after it; then shows again the rows the
  // user had in view. The rows read for paper stay off the screen
  // meanwhile: laying out again, at every window, a table that grows by a
  // window costs more with each one, and a large print never ended.
  async printAll(print) {
    // The count the print goes with is that of the search and filters it prints.
    if (this.countedQuery !== JSON.stringify(this.query())) await this.reload();
    const inView = this.rows.length;
    const ask = ++this.asked;
    const { container } = this.printTarget;
    container.classList.add("print-reading");
    this.printing = true;
    this.stopAsked = false;
    this.showPrinting(true);
    try {
      await this.printInParts(print, ask);
      if (ask === this.asked) await this.refresh(inView);
    } finally {
      this.printing = false;
      this.showPrinting(false);
      // "Altri" rests while a print reads the list.
      this.drawFooter();
      container.classList.remove("print-reading");
      // Rows drawn only for paper are let go once printed.
      if (container !== this.container) container.replaceChildren();
    }
  }

  showPrinting(printing) {
    this.printingNote.style.display = printing ? "" : "none";
    this.stop.style.display = printing ? "" : "none";
    this.stop.disabled = false;
  }

  // The shell joins the parts into one when they go to a file: it hears
  // the print end after its last part, or when the page gives it up.
  async printInParts(print, ask) {
    try {
      await this.printEachPart(print, ask);
    } finally {
      await window.shell.window.endPrint().catch((error) => showUnexpectedError(error));
    }
  }

  async printEachPart(print, ask) {
    const query = this.query();
    const partRows = printPartRows();
    for (let part = 1; ; part++) {
      const read = await this.readForPrint(ask, query, (part - 1) * partRows, partRows);
      if (!read || (part > 1 && this.rows.length === 0)) return;
      this.drawEmptyForPrint();
      if (!(await print({ part })) || !read.more || this.stopAsked) return;
    }
  }

  draw() {
    this.container.replaceChildren(...[this.headBlock()].flat());
    if (this.rows.length === 0) this.container.append(...[this.emptyBlock()].flat());
    else this.append(this.rows);
    this.drawFooter();
  }

  // Appended through a fragment: a window never goes through a spread of
  // thousands of arguments.
  append(rows, container = this.container, blockOf = this.blockOf) {
    const fragment = document.createDocumentFragment();
    for (const row of rows) {
      for (const element of [blockOf(row)].flat()) fragment.append(element);
    }
    container.append(fragment);
  }

  drawFooter(shown = this.rows.length) {
    this.count.textContent = window.t("list-window-shown", { shown, total: this.total });
    this.more.style.display = this.rows.length < this.total && !this.printing ? "" : "none";
    this.sizeSpacer(shown);
  }
}

// A table body of `bodyId` listing `command`'s rows, a row each by
// `blockOf(row)`, with the count and the next window in `pagerId`, searched
// by what `searchId`'s box holds, if any; an empty list says so across its
// `columns`. The elements are found under the page's `root` (the whole
// document when none is given).
export function windowedTableBody({ command, bodyId, pagerId, searchId = null, blockOf, columns, root = document }) {
  const find = within(root);
  return new WindowedList({
    command,
    container: find(bodyId),
    footer: find(pagerId),
    searchInput: searchId === null ? null : find(searchId),
    blockOf,
    emptyBlock: () => wholeRow(window.t("list-window-empty"), columns),
  });
}
