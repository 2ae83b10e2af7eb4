// Every printable list of every page, printed in the real window (WebKitGTK
// under a private Xvfb display) through the print dialog to a PDF file, as a
// user would: each sheet holds text (landscape sheets came out blank when the
// dialog's file format was lost), dates are written as the lists show them,
// never as stored, and the paper is light whatever the theme on screen; the
// fourteen columns of the controls register never split a date across lines.
// The PDFs are kept under the build dir as test artefacts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, rename, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { deliveriesAndSalesSql, logInAsOwner, menuY, PRINTABLE_LISTS, removeDataFolder, seededDataHome, startDisplay, startProgram,
  stopProgram, waitForLog, xdotool } from './support/desktop.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ROWS = 300;

const generated = deliveriesAndSalesSql(ROWS);

// What each print is like: its orientation, at least how many sheets it
// fills, and whether its dates must stay whole.
const EXPECTED = {
  'purchases': { landscape: true, pages: 2 },
  'rejected-lots': { landscape: true },
  'controls-register': { landscape: true, pages: 2, wholeDates: true },
  'storage': { pages: 2 },
  'sales': { pages: 2 },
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

// Opens the list's tab and prints it, choosing "Print to File" in the print
// dialog, which writes "output.pdf" in the program's folder.
async function printToFileThroughDialog(env, print) {
  await click(env, [30, menuY(print.menu)]);
  await pause(3000);
  // The menu's tooltip would stand over the tabs.
  await xdotool(env, 'key', 'Escape');
  await click(env, print.tab);
  await pause(3000);
  await click(env, print.button);
  const dialog = await waitFor(async () => (await xdotool(env, 'search', '--onlyvisible', '--name', PRINT_DIALOG)).trim(),
    `the print dialog of ${print.list}`);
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
    }
  });
});

// A print larger than one part: every delivery comes out once and in the
// list's order (newest first) over the numbered files of its parts, the
// program's header opens the first part only, and every part starts with
// the column heads and has text on every sheet.
test('a list larger than one part prints whole over numbered files', { timeout: 300000 }, async () => {
  const purchases = PRINTS.find((print) => print.list === 'purchases');
  await withProgram('quorbel-parts-', { QUORBEL_PRINT_PART_ROWS: '120' }, async (env, dataHome) => {
    await printToFileThroughDialog(env, purchases);
    const files = ['output.pdf', 'output-2.pdf', 'output-3.pdf'].map((name) => path.join(dataHome, name));
    const parts = [];
    for (const file of files) parts.push((await sheetsOf(await writtenPdf(file))).sheets);
    const numbers = parts.flat().join('\n').match(/\bDDT-\d+\b/g).map((number) => Number(number.slice(4)));
    const days = numbers.map((number) => Math.floor(number / 10));
    assert.deepEqual([...new Set(numbers)].sort((one, other) => one - other), Array.from({ length: ROWS }, (_, at) => at + 1));
    assert.equal(numbers.length, ROWS, 'a delivery printed twice');
    assert.ok(days.every((day, at) => at === 0 || day <= days[at - 1]), 'deliveries out of order');
    parts.forEach((sheets, index) => {
      assert.equal(PRINT_HEADER.test(sheets[0]), index === 0, `part ${index + 1}: the header in ${sheets[0].slice(0, 300)}`);
      assert.match(sheets[0], /N\. DDT/, `part ${index + 1}: the column heads`);
      sheets.forEach((text, sheet) => assert.ok(text.trim().length > 0, `part ${index + 1}: sheet ${sheet + 1} is blank`));
    });
    await assert.rejects(stat(path.join(dataHome, 'output-4.pdf')), 'a part too many');
  });
});
