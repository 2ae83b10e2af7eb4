// Shows only the rows of the table body `body` that hold the text of the
// search box `input`. Rows sharing a rowspan cell form one block, shown or
// hidden together.
export function filterTable(input, body) {
  const search = input.value.toLowerCase();
  const rows = Array.from(body.querySelectorAll("tr"));
  let index = 0;
  while (index < rows.length) {
    const spans = Array.from(rows[index].querySelectorAll("[rowspan]"))
      .map((cell) => parseInt(cell.getAttribute("rowspan"), 10))
      .map((span) => (Number.isFinite(span) && span > 0 ? span : 1));
    const size = spans.length > 0 ? Math.max(...spans) : 1;
    const block = rows.slice(index, index + size);
    const text = block.map((row) => " " + row.textContent.toLowerCase()).join("");
    const display = text.includes(search) ? "" : "none";
    for (const row of block) row.style.display = display;
    index += size;
  }
}
