// Tables cut into sheets before a print. WebKitGTK prints a table's head on
// the first sheet only and cuts a row in two where a sheet ends, honouring
// `break-inside: avoid` on neither rows nor tables. So the page is laid out
// once as on paper (the print rules on, a sheet's width), the rows are
// measured, and every printed table is cut into tables of one sheet each,
// each with the head and a forced break after it; the print then takes the
// sheets as they are, and the cut is undone once printed.

// The printable box of a sheet in CSS px, as WebKitGTK lays a print out: the
// paper less GTK's margins, in points, times 1.25. The shell tells it for the
// desktop's paper; an A4 sheet (6.35 mm margins, 14.22 mm at the bottom)
// otherwise.
const A4_SHEETS = {
  portrait: { width: 698.75, height: 979.6 },
  landscape: { width: 1007.5, height: 670.9 },
};
// Kept back from a sheet's height against rounding.
const SHEET_SLACK = 4;

function sheetOf(orientation) {
  const sheets = window.shell?.window?.printSheets ?? A4_SHEETS;
  const { width, height } = sheets[orientation] ?? sheets.portrait;
  return { width: Math.floor(width), height: height - SHEET_SLACK };
}
// The heading just before a table goes to the sheet of its first rows.
const HEADINGS = new Set(["H1", "H2", "H3", "H4"]);

// Every style rule for paper applies, and none for the screen, until undone.
function printRulesOnScreen() {
  const switched = [];
  const visit = (rules) => {
    for (const rule of rules) {
      if (rule instanceof CSSMediaRule) {
        const media = rule.media.mediaText;
        if (/^\s*print\s*$/i.test(media)) rule.media.mediaText = "all";
        else if (/^\s*screen\s*$/i.test(media)) rule.media.mediaText = "not all";
        if (rule.media.mediaText !== media) switched.push([rule, media]);
        visit(rule.cssRules);
      }
    }
  };
  for (const sheet of document.styleSheets) {
    try {
      visit(sheet.cssRules);
    } catch {
      // A sheet from elsewhere has no rules to read; none here.
    }
  }
  return () => {
    for (const [rule, media] of switched) rule.media.mediaText = media;
  };
}

function isShown(element) {
  return element.getClientRects().length > 0;
}

// The tables with rows to cut, outermost only, shown or not.
function tablesWithRows() {
  return Array.from(document.querySelectorAll("table")).filter(
    (table) => !table.parentElement.closest("table") && table.tBodies.length === 1 && table.tBodies[0].rows.length > 0);
}

// The rows of a body in blocks that a cut never splits: a cell spanning
// rows holds them together, and a row marked "print-with-previous" (a line
// of detail under a row) stays with the row above.
function rowBlocks(body) {
  const rows = Array.from(body.rows).filter(isShown);
  const blocks = [];
  let reach = -1;
  rows.forEach((row, at) => {
    if (at > reach && !(at > 0 && row.classList.contains("print-with-previous"))) blocks.push([]);
    blocks.at(-1).push(row);
    const span = Math.max(1, ...Array.from(row.cells, (cell) => cell.rowSpan || 1));
    reach = Math.max(reach, at + span - 1);
  });
  return blocks;
}

// What a table is made of, measured from the top of the document.
function measuredTable(table, origin) {
  const box = table.getBoundingClientRect();
  const head = table.tHead && isShown(table.tHead) ? table.tHead.getBoundingClientRect().bottom - box.top : 0;
  const blocks = rowBlocks(table.tBodies[0]).map((rows) => ({
    rows,
    top: rows[0].getBoundingClientRect().top - origin,
    bottom: rows.at(-1).getBoundingClientRect().bottom - origin,
  }));
  const heading = HEADINGS.has(table.previousElementSibling?.tagName) ? table.previousElementSibling : null;
  const lead = heading ?? table;
  const firstHeadRow = table.tHead?.rows[0];
  return {
    table,
    top: box.top - origin,
    head,
    blocks,
    lead,
    leadTop: lead.getBoundingClientRect().top - origin,
    width: getComputedStyle(table).width,
    columns: firstHeadRow ? Array.from(firstHeadRow.cells, (cell) => [cell, getComputedStyle(cell).width]) : [],
    // A fixed layout sizes the columns by their col elements first.
    cols: Array.from(table.querySelectorAll(":scope > colgroup > col"), (col, at) => [col,
      firstHeadRow?.cells[at] ? `${firstHeadRow.cells[at].getBoundingClientRect().width}px` : ""]),
  };
}

// Where each table is cut, going down the sheets as WebKit would: a sheet
// ends at a forced break or when the next block would cross its bottom.
// What follows the last table (the printout's footer line) goes to a sheet
// with rows of it, never to one of its own.
function cutsOf(tables, height, tail) {
  let sheetTop = 0;
  const last = tables.at(-1);
  if (last) last.blocks.at(-1).bottom += Math.min(tail, height / 3);
  return tables.map((measured) => {
    const cut = { measured, breakBefore: false, before: [] };
    while (measured.top >= sheetTop + height) sheetTop += height;
    const first = measured.blocks[0];
    if (measured.leadTop > sheetTop && first.bottom > sheetTop + height) {
      cut.breakBefore = true;
      sheetTop = measured.leadTop;
    }
    measured.blocks.forEach((block, at) => {
      if (block.bottom <= sheetTop + height) return;
      if (at > 0 && block.top > sheetTop + measured.head) {
        cut.before.push(at);
        sheetTop = block.top - measured.head;
      }
      // A block taller than a sheet is cut by WebKit itself.
      while (block.bottom > sheetTop + height) sheetTop += height;
    });
    return cut;
  });
}

// The widths the columns had on the whole table, kept on every piece.
function keepColumnWidths({ table, width, columns, cols }, undo) {
  const style = table.getAttribute("style");
  undo.push(() => (style === null ? table.removeAttribute("style") : table.setAttribute("style", style)));
  table.style.tableLayout = "fixed";
  table.style.width = width;
  for (const [cell, cellWidth] of [...columns, ...cols]) {
    const cellStyle = cell.getAttribute("style");
    undo.push(() => (cellStyle === null ? cell.removeAttribute("style") : cell.setAttribute("style", cellStyle)));
    cell.style.width = cellWidth;
  }
}

function marked(element, className, undo) {
  if (element.classList.contains(className)) return;
  const classes = element.getAttribute("class");
  element.classList.add(className);
  undo.push(() => (classes === null ? element.removeAttribute("class") : element.setAttribute("class", classes)));
}

// A piece of the table holding `blocks`, with the table's own columns and
// head, put after `after`.
function pieceOf(table, blocks, after, undo) {
  const piece = table.cloneNode(false);
  for (const child of table.children) {
    if (child.tagName === "COLGROUP" || child.tagName === "THEAD") piece.append(child.cloneNode(true));
  }
  const body = table.tBodies[0].cloneNode(false);
  for (const block of blocks) body.append(...block.rows);
  piece.append(body);
  after.after(piece);
  undo.push(() => {
    for (const block of blocks) table.tBodies[0].append(...block.rows);
    piece.remove();
  });
  return piece;
}

// A cell of one word (a date, a lot or document number, a barcode, a
// figure) prints on one line: WebKit would break "DDT-300" after its hyphen
// in a narrow column.
function keepWordsWhole(tables, undo) {
  for (const table of tables) {
    for (const cell of table.querySelectorAll("td, th")) {
      const text = cell.textContent.trim();
      if (text !== "" && !/\s/.test(text)) marked(cell, "print-whole", undo);
    }
  }
}

function applyCut({ measured, breakBefore, before }, undo) {
  const { table, blocks, lead } = measured;
  if (breakBefore) marked(lead, "sheet-start", undo);
  if (before.length === 0) return;
  keepColumnWidths(measured, undo);
  const bounds = [...before, blocks.length];
  let last = table;
  for (let at = 0; at < before.length; at++) {
    last = pieceOf(table, blocks.slice(bounds[at], bounds[at + 1]), last, undo);
    if (at < before.length - 1) last.classList.add("sheet-end");
  }
  // The pieces go back in reverse, each appending its rows after those kept.
  undo.push(...undo.splice(undo.length - before.length).reverse());
  marked(table, "sheet-end", undo);
}

// Cuts the printed tables into sheets for a print in `orientation`
// ("portrait" or "landscape"); answers what puts them back.
export function cutIntoSheets(orientation) {
  const sheet = sheetOf(orientation);
  const root = document.documentElement;
  const width = root.style.width;
  const restoreRules = printRulesOnScreen();
  root.style.width = `${sheet.width}px`;
  const undo = [];
  try {
    // Marked before anything is measured, so the page is laid out for paper
    // once: a large print spends most of its own time in that layout.
    const candidates = tablesWithRows();
    keepWordsWhole(candidates, undo);
    const printed = candidates.filter(isShown);
    // A print wider than its sheet is shrunk to fit it, and a sheet then
    // holds more of it.
    const height = sheet.height * Math.max(1, document.body.scrollWidth / sheet.width);
    const origin = root.getBoundingClientRect().top;
    const tables = printed.map((table) => measuredTable(table, origin)).filter(({ blocks }) => blocks.length > 0);
    const end = tables.at(-1)?.table.getBoundingClientRect().bottom ?? 0;
    const cuts = cutsOf(tables, height, Math.max(0, document.body.getBoundingClientRect().bottom - end));
    for (const cut of cuts) applyCut(cut, undo);
  } finally {
    root.style.width = width;
    restoreRules();
  }
  return () => {
    while (undo.length > 0) undo.pop()();
  };
}
