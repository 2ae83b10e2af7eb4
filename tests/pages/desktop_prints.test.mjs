// Every printable list of every page, printed in the real window (WebKitGTK
// under a private Xvfb display) through the print dialog to a PDF file, as a
// user would: each sheet holds text (landscape sheets came out blank when the
// dialog's file format was lost), dates are written as the lists show them,
// never as stored, and the paper is light whatever the theme on screen; the
// fourteen columns of the controls register never split a date across lines.
// What an inspector reads is checked on the PDF itself (support/print-check.mjs):
// every row whole on one sheet, no text over a column's line or over other
// text, no figure cut, the column headings on every sheet and the footer
// naming the print. The PDFs are kept under the build dir as test artefacts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, readFile, rename, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { deliveriesAndSalesSql, logInAsOwner, menuY, PRINTABLE_LISTS, removeDataFolder, seededDataHome, startDisplay, startProgram,
  stopProgram, waitForLog, xdotool } from './support/desktop.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';
import { printFaults, squeezed, wordsOf } from './support/print-check.mjs';

const run = promisify(execFile);
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ROWS = 300;

// Texts as long as real ones: a fourteen-digit barcode, a food and a supplier
// named at length; and thirty batches of a cake, each made with the flour of
// the first delivery, the latest one with sixty lots of it, each cake's lot
// sold three times: a batch detail and a trace that fill sheets.
const BATCHES = 30;
const longTextsAndBatches = `
UPDATE foods SET gtin = '80012345678952', name = 'Farina di grano tenero tipo 00 macinata a pietra' WHERE id = 900;
UPDATE companies SET legal_name = 'Molino Rossi e Figli Società Agricola Cooperativa' WHERE id = 901;
INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (910, 'f910', '2000000000015', 'Torta della casa', 900, 1, 900, 'IT', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${BATCHES})
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date, unit_of_measure_id, status_id, created_by)
  SELECT 2000 + i, 't' || i, 900, 'T-' || i, 910, 'internal', date('2021-03-01', '+' || i || ' days'), '2030-01-01', 900, 1, 1 FROM n;
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date, responsible_user_id)
  SELECT id - 2000, 'B-' || (id - 2000), id, production_date, 1 FROM lots WHERE lot_type = 'internal';
INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity, unit_of_measure_id)
  SELECT id, 1, 2, 900 FROM production_batches;
WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity, unit_of_measure_id)
  SELECT ${BATCHES}, i, 1, 900 FROM n;
INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id)
  SELECT 3 * (l.id - 2000) - k.k, l.id, 1, 900 FROM lots l, (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) k
  WHERE l.lot_type = 'internal';
`;
const generated = deliveriesAndSalesSql(ROWS) + longTextsAndBatches;

// What each print is like: its orientation, at least how many sheets it
// fills, whether its dates must stay whole, the column heading every sheet
// repeats, headings that must print whole and the footer naming the print.
const EXPECTED = {
  'suppliers': { heading: 'DENOMINAZIONE', whole: ['INDIRIZZO', 'PROVINCIA', 'NAZIONE'], footer: 'ELENCO PRODUTTORI' },
  'customers': { heading: 'DENOMINAZIONE', whole: ['INDIRIZZO', 'PROVINCIA', 'NAZIONE'], footer: 'ELENCO CLIENTI' },
  'purchases': { landscape: true, pages: 2, heading: 'OPERATORE', footer: 'ELENCO ACQUISTI' },
  'rejected-lots': { landscape: true, heading: 'PROTOCOLLO', footer: 'LOTTI RIFIUTATI' },
  'controls-register': { landscape: true, pages: 2, wholeDates: true, heading: 'PROTOCOLLO', footer: 'REGISTRO CONTROLLI',
    whole: ['PROTOCOLLO', 'OPERATORE', 'FORNITORE', 'RICEVUTA', 'CONTROLLATA', 'ACCETTATA', 'CONFORME'] },
  'foods': { heading: 'DENOMINAZIONE', whole: ['NAZIONE'], footer: 'ELENCO INGREDIENTI' },
  'storage': { pages: 2, heading: 'FORNITORE', footer: 'STOCCAGGIO' },
  'warehouse': { heading: 'GIACENZA', footer: 'MAGAZZINO' },
  'recipes': { heading: 'COMPONENTI', footer: 'RICETTE PRODUZIONE INTERNA' },
  'production-history': { heading: 'SCADENZA', footer: 'STORICO PRODUZIONE' },
  'quality-controls': { heading: 'PROTOCOLLO', footer: 'CONTROLLI QUALITÀ' },
  'production-warehouse': { heading: 'GIACENZA', title: 'MAGAZZINO PRODUZIONE', footer: 'MAGAZZINO PRODUZIONE' },
  'sales': { pages: 2, heading: 'CANALE', footer: 'ELENCO VENDITE' },
};
const PRINTS = PRINTABLE_LISTS.map((print) => ({ ...print, ...EXPECTED[print.list] }));
// GTK's print dialog, titled in the system's language where it has one.
const PRINT_DIALOG = '^(Print|Stampa)$';
// In the print dialog, from its top left corner: the "Print to File" row and
// the "Print" button.
const FILE_PRINTER = [82, 86];
const PRINT_BUTTON = [578, 486];
// The program's name that opens a print, spaced out on paper.
const PRINT_HEADER = /Q\s*U\s*O\s*R\s*B\s*E\s*L/;
const STORED_DATE = /\b\d{4}-\d{2}-\d{2}\b/;
// A piece of a shown date on one line of the text: a whole date, or the part
// of a date broken across lines that holds a mark ("17/12/", "2/2026").
const DATE_PIECE = /\d+\/[\d/]*/g;
const SHOWN_DATE = /^\d{2}\/\d{2}\/\d{4}$/;

async function waitFor(probe, what, tries = 600) {
  for (let attempt = 0; attempt < tries; attempt++) {
    const found = await probe().catch(() => null);
    if (found) return found;
    await pause(100);
  }
  throw new Error('never came: ' + what);
}

// The file the dialog writes, once it has stopped growing and reads as a PDF.
async function writtenPdf(file) {
  let size = -1;
  return waitFor(async () => {
    const now = (await stat(file)).size;
    const settled = now === size && now > 0;
    size = now;
    if (!settled) return null;
    await run('pdfinfo', [file]);
    return file;
  }, file);
}

async function sheetsOf(file) {
  const info = (await run('pdfinfo', [file])).stdout;
  const [, width, height] = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info);
  const count = Number(/Pages:\s+(\d+)/.exec(info)[1]);
  const sheets = [];
  for (let page = 1; page <= count; page++) {
    sheets.push((await run('pdftotext', ['-f', String(page), '-l', String(page), '-layout', file, '-'])).stdout);
  }
  return { sheets, landscape: Number(width) > Number(height) };
}

// How light the first sheet is, from 0 (black) to 1 (white).
async function lightness(file) {
  const image = file.replace(/\.pdf$/, '');
  await run('pdftoppm', ['-f', '1', '-l', '1', '-r', '30', '-gray', '-singlefile', '-png', file, image]);
  return Number((await run('identify', ['-format', '%[fx:mean]', image + '.png'])).stdout);
}

const click = (env, [x, y]) => xdotool(env, 'mousemove', String(x), String(y), 'click', '1');

// Opens the page of menu entry `menu` and its `tab`.
async function openTab(env, menu, tab) {
  await click(env, [30, menuY(menu)]);
  await pause(3000);
  // The menu's tooltip would stand over the tabs.
  await xdotool(env, 'key', 'Escape');
  await click(env, tab);
  await pause(3000);
}

// Opens the list's tab and prints it, choosing "Print to File" in the print
// dialog, which writes "output.pdf" in the program's folder.
async function printToFileThroughDialog(env, print) {
  await openTab(env, print.menu, print.tab);
  await click(env, print.button);
  await printToFile(env, print.list);
}

async function printToFile(env, what) {
  const dialog = await waitFor(async () => (await xdotool(env, 'search', '--onlyvisible', '--name', PRINT_DIALOG)).trim(),
    `the print dialog of ${what}`);
  const geometry = await xdotool(env, 'getwindowgeometry', '--shell', dialog);
  const at = ([x, y]) => [Number(/X=(\d+)/.exec(geometry)[1]) + x, Number(/Y=(\d+)/.exec(geometry)[1]) + y];
  await click(env, at(FILE_PRINTER));
  await pause(1000);
  await click(env, at(PRINT_BUTTON));
}

// The program in its real window on the generated data, logged in, with
// `extraEnv`; `body` gets the environment and the folder the print dialog
// writes to.
async function withProgram(prefix, extraEnv, body) {
  const { dataHome, dataDir } = await seededDataHome(prefix, generated);
  const { xvfb, display } = startDisplay();
  let started;
  try {
    const env = { ...sanitizerEnv, ...extraEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, LANG: 'it_IT.UTF-8' };
    // The print dialog offers "output.pdf" in the program's folder.
    started = startProgram(env, { cwd: dataHome });
    await waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine);
    await logInAsOwner(env);
    const main = (await xdotool(env, 'search', '--name', '^Quorbel - ')).trim().split('\n')[0];
    await xdotool(env, 'windowsize', main, '1280', '800');
    await pause(1000);
    await body(env, dataHome);
    assert.deepEqual(await stopProgram(started), { code: 0, signal: null });
  } finally {
    started?.program.kill('SIGKILL');
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
}

test('every list prints in the real window with text on every sheet, shown dates and light paper', { timeout: 900000 }, async () => {
  const artefacts = path.join(buildDir, 'test-artifacts', 'prints');
  await mkdir(artefacts, { recursive: true });
  // What an inspector could not read, by print.
  const faults = {};
  await withProgram('quorbel-prints-', {}, async (env, dataHome) => {
    for (const print of PRINTS) {
      await printToFileThroughDialog(env, print);
      const file = path.join(artefacts, `${print.list}.pdf`);
      await rename(await writtenPdf(path.join(dataHome, 'output.pdf')), file);

      const { sheets, landscape } = await sheetsOf(file);
      assert.equal(landscape, print.landscape ?? false, `${print.list}: orientation`);
      assert.ok(sheets.length >= (print.pages ?? 1), `${print.list}: ${sheets.length} sheets`);
      sheets.forEach((text, index) => {
        assert.ok(text.trim().length > 0, `${print.list}: sheet ${index + 1} is blank`);
        assert.doesNotMatch(text, STORED_DATE, `${print.list}: sheet ${index + 1} shows a stored date`);
        if (print.wholeDates) {
          const split = (text.match(DATE_PIECE) ?? []).filter((piece) => !SHOWN_DATE.test(piece));
          assert.deepEqual(split, [], `${print.list}: sheet ${index + 1} splits dates`);
        }
      });
      assert.ok(await lightness(file) > 0.8, `${print.list}: dark paper`);
      const listFaults = await printFaults(file, print);
      if (print.title && !squeezed(sheets[0]).includes(squeezed(print.title))) listFaults.push(`not titled ${print.title}`);
      if (listFaults.length > 0) faults[print.list] = listFaults;
    }
  });
  assert.deepEqual(faults, {});
});

// The deliveries a print holds, by their numbers in printed order, and the
// day each was delivered on (the generated number "DDT-<day><n>").
function deliveriesIn(sheets) {
  const numbers = sheets.join('\n').match(/\bDDT-\d+\b/g).map((number) => Number(number.slice(4)));
  return { numbers, days: numbers.map((number) => Math.floor(number / 10)) };
}

const newestFirst = (days) => days.every((day, at) => at === 0 || day <= days[at - 1]);

// What `read` answers once `ready` takes it, or after five seconds.
async function settled(read, ready) {
  for (let tries = 0; tries < 50; tries++) {
    const value = await read();
    if (ready(value)) return value;
    await pause(100);
  }
  return read();
}

// Prints the purchases in parts of 120 rows to "output.pdf" through the
// dialog, doing `meanwhile(dataHome)` as the print starts, and answers the
// sheets of the one file the print leaves beside what was there before.
async function printPurchasesInParts(env, dataHome, meanwhile = async () => {}) {
  const before = await readdir(dataHome);
  await printToFileThroughDialog(env, PRINTS.find((print) => print.list === 'purchases'));
  await meanwhile(dataHome);
  const { sheets } = await sheetsOf(await writtenPdf(path.join(dataHome, 'output.pdf')));
  // GTK lists the files printed to among the recently used ones, in the
  // same folder here (XDG_DATA_HOME): the file chosen, not the parts.
  const expected = JSON.stringify([...before, 'output.pdf', 'recently-used.xbel'].sort());
  const names = await settled(async () => JSON.stringify((await readdir(dataHome)).sort()), (now) => now === expected);
  assert.equal(names, expected, 'a part left behind');
  const listed = /href="file:[^"]*\/output\.pdf"/;
  const part = /\.output\.pdf-/;
  const recent = await settled(() => readFile(path.join(dataHome, 'recently-used.xbel'), 'utf8'),
    (text) => listed.test(text) && !part.test(text));
  assert.match(recent, listed);
  assert.doesNotMatch(recent, part, 'a part among the recently used files');
  return sheets;
}

const PART_ROWS = 120;

// A print larger than one part: every delivery comes out once and in the
// list's order (newest first) in the one file the user chose, the program's
// header opens the first sheet only, every part starts a sheet with the
// column heads, and every sheet holds text.
test('a list larger than one part prints whole into the one file chosen', { timeout: 300000 }, async () => {
  await withProgram('quorbel-parts-', { QUORBEL_PRINT_PART_ROWS: String(PART_ROWS) }, async (env, dataHome) => {
    const sheets = await printPurchasesInParts(env, dataHome);
    const { numbers, days } = deliveriesIn(sheets);
    assert.deepEqual([...new Set(numbers)].sort((one, other) => one - other), Array.from({ length: ROWS }, (_, at) => at + 1));
    assert.equal(numbers.length, ROWS, 'a delivery printed twice');
    assert.ok(newestFirst(days), 'deliveries out of order');
    sheets.forEach((text, sheet) => {
      assert.equal(PRINT_HEADER.test(text), sheet === 0, `sheet ${sheet + 1}: the header in ${text.slice(0, 300)}`);
      assert.ok(text.trim().length > 0, `sheet ${sheet + 1} is blank`);
    });
    for (let first = 0; first < ROWS; first += PART_ROWS) {
      const number = `DDT-${numbers[first]}`;
      const sheet = sheets.find((text) => new RegExp(`\\b${number}\\b`).test(text));
      assert.match(sheet, new RegExp(`N\\. DDT[^]*?\\b${number}\\b`), `the part opening with ${number}: the column heads`);
      assert.equal(deliveriesIn([sheet]).numbers[0], numbers[first], `the part opening with ${number} starts a sheet`);
    }
  });
});

// The third part cannot be written (a folder stands where its file goes):
// the print stops there and the file chosen holds the first two parts, the
// newest 240 deliveries, with no part left behind.
test('a print that fails at its third part leaves one file with the first two', { timeout: 300000 }, async () => {
  await withProgram('quorbel-given-up-', { QUORBEL_PRINT_PART_ROWS: String(PART_ROWS) }, async (env, dataHome) => {
    const blockThirdPart = async () => {
      const folder = await waitFor(async () => (await readdir(dataHome)).find((name) => name.startsWith('.output.pdf-')),
        'the folder of the parts');
      await mkdir(path.join(dataHome, folder, '3.pdf'));
    };
    const { numbers, days } = deliveriesIn(await printPurchasesInParts(env, dataHome, blockThirdPart));
    assert.equal(numbers.length, 2 * PART_ROWS);
    assert.equal(new Set(numbers).size, 2 * PART_ROWS, 'a delivery printed twice');
    assert.ok(newestFirst(days), 'deliveries out of order');
    const printed = new Set(numbers);
    const left = Array.from({ length: ROWS }, (_, at) => at + 1).filter((number) => !printed.has(number));
    assert.ok(Math.max(...left.map((number) => Math.floor(number / 10))) <= days.at(-1), 'not the newest deliveries');
  });
});

// The prints of a dialog and of a result, in the window's own (dark) theme:
// the latest batch's detail with its sixty ingredient lots, and the forward
// trace of the first delivery's lot through the thirty batches to their
// sales. Each prints light, whole, with its column headings on every sheet,
// no row cut and no text over a column's line, and its footer closing a
// sheet that holds rows too.
const DIALOG_PRINTS = [
  {
    print: 'batch-detail',
    heading: 'ALIMENTO',
    footer: 'DETTAGLIO PRODUZIONE',
    holds: Array.from({ length: 60 }, (_, at) => `LOT-${at + 1}`),
    open: async (env) => {
      await openTab(env, 5, [604, 148]);
      // The detail of the first row; the dialog's first control is its close
      // button, the next one "STAMPA".
      await click(env, [1063, 367]);
      await pause(2000);
      await xdotool(env, 'key', 'Tab');
      await xdotool(env, 'key', 'Return');
    },
  },
  {
    print: 'forward-trace',
    heading: 'LIVELLO',
    footer: 'ELENCO VENDITE',
    holds: Array.from({ length: BATCHES }, (_, at) => `T-${at + 1}`),
    // Each lot's sales line goes on the sheet of the lot's row.
    detail: { line: 'Vendite:', row: /^T-\d+$/ },
    open: async (env) => {
      await openTab(env, 8, [160, 148]);
      await click(env, [248, 325]);
      await xdotool(env, 'type', '--delay', '50', 'Molino Rossi');
      await pause(800);
      await xdotool(env, 'key', 'Down', 'Return');
      await click(env, [508, 325]);
      await xdotool(env, 'type', '--delay', '50', 'LOT-1');
      await xdotool(env, 'key', 'Escape');
      await click(env, [694, 313]);
      await pause(4000);
      await click(env, [1195, 386]);
    },
  },
];

test('a batch detail and a trace result print whole and readable', { timeout: 300000 }, async () => {
  const artefacts = path.join(buildDir, 'test-artifacts', 'prints');
  await mkdir(artefacts, { recursive: true });
  const faults = {};
  await withProgram('quorbel-dialog-prints-', {}, async (env, dataHome) => {
    for (const print of DIALOG_PRINTS) {
      await print.open(env);
      await printToFile(env, print.print);
      const file = path.join(artefacts, `${print.print}.pdf`);
      await rename(await writtenPdf(path.join(dataHome, 'output.pdf')), file);
      const { sheets } = await sheetsOf(file);
      const found = await printFaults(file, print);
      const words = new Set(sheets.join('\n').split(/\s+/));
      const missing = print.holds.filter((text) => !words.has(text));
      if (missing.length > 0) found.push(`missing ${missing.join(' ')}`);
      if (sheets.some((text) => STORED_DATE.test(text))) found.push('a stored date');
      if (await lightness(file) <= 0.8) found.push('dark paper');
      if (!print.holds.some((text) => new Set(sheets.at(-1).split(/\s+/)).has(text))) found.push('a last sheet without rows');
      if (print.detail) {
        for (const [at, words] of (await wordsOf(file)).entries()) {
          const top = (match) => Math.min(...words.filter(({ text }) => match(text)).map((word) => word.top));
          if (top((text) => text === print.detail.line) < top((text) => print.detail.row.test(text))) {
            found.push(`sheet ${at + 1} opens with a line of the row before`);
          }
        }
      }
      if (found.length > 0) faults[print.print] = found;
      await xdotool(env, 'key', 'Escape');
    }
  });
  assert.deepEqual(faults, {});
});
