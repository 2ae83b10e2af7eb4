// A long list drawn one page at a time, so that thousands of rows never
// freeze the page. Each item becomes one block of elements (a delivery's
// rows, a card) and a block is never split over two pages. The pager bar
// (previous, "page of pages", next) shows only when there is more than one
// page and is left out of print.

export class PagedRows {
  // `container` receives the blocks; `pager` is the element the bar is drawn
  // in; `blockOf(item)` answers the elements of one item; `emptyBlock()` what
  // stands in for an empty list.
  constructor({ container, pager, blockOf, emptyBlock, pageSize = 100 }) {
    this.container = container;
    this.blockOf = blockOf;
    this.emptyBlock = emptyBlock;
    this.pageSize = pageSize;
    this.items = [];
    this.page = 0;
    this.previous = pagerButton("‹", () => this.turn(-1));
    this.next = pagerButton("›", () => this.turn(1));
    this.label = document.createElement("span");
    this.label.className = "pager-label";
    pager.classList.add("pager", "not-print");
    pager.replaceChildren(this.previous, this.label, this.next);
    this.pager = pager;
  }

  pageCount() {
    return Math.max(1, Math.ceil(this.items.length / this.pageSize));
  }

  // A new list starts on its first page; `keepPage` stays where the user was
  // (after a removal, say) as far as the shorter list allows.
  show(items, { keepPage = false } = {}) {
    this.items = items;
    this.page = keepPage ? Math.min(this.page, this.pageCount() - 1) : 0;
    this.draw(this.items.slice(this.page * this.pageSize, (this.page + 1) * this.pageSize));
  }

  // Every item at once, for printing the whole list; the next `show` pages
  // again.
  showAll() {
    this.draw(this.items);
    this.pager.style.display = "none";
  }

  turn(step) {
    this.page = Math.min(Math.max(this.page + step, 0), this.pageCount() - 1);
    this.show(this.items, { keepPage: true });
    this.container.scrollIntoView?.({ block: "start" });
  }

  draw(items) {
    const blocks = items.length === 0 ? [this.emptyBlock()] : items.map((item) => this.blockOf(item));
    this.container.replaceChildren(...blocks.flat());
    const pages = this.pageCount();
    this.pager.style.display = pages > 1 ? "" : "none";
    this.label.textContent = window.t("list-page-of", { page: this.page + 1, pages });
    this.previous.disabled = this.page === 0;
    this.next.disabled = this.page === pages - 1;
  }
}

function pagerButton(text, onClick) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "standard-button pager-button";
  button.textContent = text;
  button.addEventListener("click", onClick);
  return button;
}

// The text a case-insensitive search looks in: every cell text of a block.
export function searchTextOf(cellTexts) {
  return cellTexts.join(" ").toLowerCase();
}
