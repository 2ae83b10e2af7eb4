// The cut of a print's tables into sheets (scripts/print-sheets.js), in a
// browser: the pieces hold every row once and in order, each opens with the
// table's head, no block of rows that belong together is parted, and once
// printed the page is as it was.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { chromiumFlags, chromiumPath } from './support/host.mjs';

const cutting = readFileSync(new URL('../../frontend/scripts/print-sheets.js', import.meta.url), 'utf8')
  .replace('export function cutIntoSheets', 'window.cutIntoSheets = function cutIntoSheets');

// A list of `rows` entries, each a row and, every third one, a line of detail
// under it; the first cell of every fifth entry spans a second row.
function listMarkup(rows) {
  const entries = Array.from({ length: rows }, (_, at) => {
    const spanning = at % 5 === 0;
    const first = `<tr data-entry="${at}"><td ${spanning ? 'rowspan="2"' : ''}>E-${at}</td><td>${'testo '.repeat(at % 7)}</td></tr>`;
    const second = spanning ? `<tr data-entry="${at}"><td>seguito</td></tr>` : '';
    const detail = at % 3 === 0 ? `<tr class="print-with-previous" data-entry="${at}"><td colspan="2">dettaglio</td></tr>` : '';
    return first + second + detail;
  });
  return `<style>td { padding: 2px; } @media print { td { padding: 9px; } }</style>
    <h1>Elenco</h1><h2>Lotti</h2>
    <table id="list" class="standard-table"><thead><tr><th>CODICE</th><th>DESCRIZIONE</th></tr></thead>
    <tbody id="listBody">${entries.join('')}</tbody></table><p>FINE</p>`;
}

let browser;
let page;
before(async () => {
  browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumFlags });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
});
after(() => browser?.close());

const shape = () => page.evaluate(() => ({
  html: document.body.innerHTML,
  pieces: Array.from(document.querySelectorAll('table'), (table) => ({
    head: table.tHead?.textContent ?? '',
    ends: table.classList.contains('sheet-end'),
    entries: Array.from(table.tBodies[0].rows, (row) => Number(row.dataset.entry)),
    opensWithDetail: table.tBodies[0].rows[0]?.matches('.print-with-previous') ?? false,
  })),
}));

test('a long list is cut into sheets that each open with its head and is put back once printed', async () => {
  for (const orientation of ['portrait', 'landscape']) {
    await page.setContent(listMarkup(150));
    await page.addScriptTag({ content: cutting });
    const { html: before, pieces: [whole] } = await shape();
    await page.evaluate((chosen) => {
      window.putBack = window.cutIntoSheets(chosen);
    }, orientation);
    const { pieces } = await shape();
    assert.ok(pieces.length > 2, `${orientation}: ${pieces.length} pieces`);
    assert.deepEqual(pieces.flatMap(({ entries }) => entries), whole.entries, `${orientation}: every row once, in order`);
    assert.ok(pieces.every(({ head }) => head === whole.head), `${orientation}: a piece without the head`);
    assert.deepEqual(pieces.map(({ ends }) => ends), pieces.map((_, at) => at < pieces.length - 1),
      `${orientation}: a forced break after every piece but the last`);
    pieces.slice(1).forEach(({ entries, opensWithDetail }, at) => {
      assert.equal(opensWithDetail, false, `${orientation}: piece ${at + 2} opens with a detail line`);
      const last = pieces[at].entries.at(-1);
      assert.notEqual(entries[0], last, `${orientation}: rows held by a spanning cell parted at piece ${at + 2}`);
    });
    await page.evaluate(() => window.putBack());
    assert.equal((await shape()).html, before, `${orientation}: the page is not as it was`);
  }
});

test('a list that fits one sheet is left whole, its one-word cells kept on one line', async () => {
  await page.setContent(listMarkup(3));
  await page.addScriptTag({ content: cutting });
  const before = (await shape()).html;
  const whole = await page.evaluate(() => {
    window.putBack = window.cutIntoSheets('portrait');
    return {
      tables: document.querySelectorAll('table').length,
      kept: Array.from(document.querySelectorAll('.print-whole'), (cell) => cell.textContent.trim()),
    };
  });
  assert.equal(whole.tables, 1);
  assert.deepEqual(whole.kept, ['CODICE', 'DESCRIZIONE', 'E-0', 'seguito', 'dettaglio', 'E-1', 'testo', 'E-2']);
  await page.evaluate(() => window.putBack());
  assert.equal((await shape()).html, before);
});
