// Every printable list of every page, printed in the real window (WebKitGTK
// under a private Xvfb display) through the print dialog to a PDF file, as a
// user would: each sheet holds text (landscape sheets came out blank when the
// dialog's file format was lost), dates are written as the lists show them,
// never as stored, and the paper is light whatever the theme on screen. The
// PDFs are kept under the build dir as test artefacts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, rename, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { deliveriesAndSalesSql, logInAsOwner, removeDataFolder, seededDataHome, startDisplay, startProgram, stopProgram, waitForLog,
  xdotool } from './support/desktop.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ROWS = 300;

const generated = deliveriesAndSalesSql(ROWS);

// Where a user clicks, in the window made 1280 × 800: the menu entry (its
// place in the navigation bar), the tab and the list's print button.
const PRINTS = [
  { list: 'suppliers', menu: 1, tab: [316, 148], button: [410, 266] },
  { list: 'customers', menu: 2, tab: [316, 148], button: [406, 266] },
  { list: 'purchases', menu: 4, tab: [332, 148], button: [413, 263], landscape: true, pages: 2 },
  { list: 'rejected-lots', menu: 4, tab: [483, 148], button: [416, 266], landscape: true },
  { list: 'controls-register', menu: 4, tab: [647, 148], button: [896, 270], landscape: true, pages: 2 },
  { list: 'foods', menu: 4, tab: [829, 148], button: [416, 266] },
  { list: 'storage', menu: 4, tab: [982, 148], button: [540, 266], pages: 2 },
  { list: 'warehouse', menu: 4, tab: [1107, 148], button: [150, 322] },
  { list: 'recipes', menu: 5, tab: [312, 148], button: [410, 254] },
  { list: 'production-history', menu: 5, tab: [604, 148], button: [406, 254] },
  { list: 'quality-controls', menu: 5, tab: [958, 148], button: [410, 254] },
  { list: 'production-warehouse', menu: 5, tab: [1122, 148], button: [760, 254] },
  { list: 'sales', menu: 6, tab: [316, 148], button: [406, 254], pages: 2 },
];
const menuY = (entry) => 103 + 50 * entry;
// GTK's print dialog, titled in the system's language where it has one.
const PRINT_DIALOG = '^(Print|Stampa)$';
// In the print dialog, from its top left corner: the "Print to File" row and
// the "Print" button.
const FILE_PRINTER = [82, 86];
const PRINT_BUTTON = [578, 486];
const STORED_DATE = /\b\d{4}-\d{2}-\d{2}\b/;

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

test('every list prints in the real window with text on every sheet, shown dates and light paper', { timeout: 900000 }, async () => {
  const { dataHome, dataDir } = await seededDataHome('quorbel-prints-', generated);
  const artefacts = path.join(buildDir, 'test-artifacts', 'prints');
  await mkdir(artefacts, { recursive: true });
  const { xvfb, display } = startDisplay();
  let started;
  try {
    const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, LANG: 'it_IT.UTF-8' };
    // The print dialog offers "output.pdf" in the program's folder.
    started = startProgram(env, { cwd: dataHome });
    await waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine);
    const click = ([x, y]) => xdotool(env, 'mousemove', String(x), String(y), 'click', '1');
    await logInAsOwner(env);
    const main = (await xdotool(env, 'search', '--name', '^Quorbel - ')).trim().split('\n')[0];
    await xdotool(env, 'windowsize', main, '1280', '800');
    await pause(1000);

    for (const print of PRINTS) {
      await click([30, menuY(print.menu)]);
      await pause(3000);
      // The menu's tooltip would stand over the tabs.
      await xdotool(env, 'key', 'Escape');
      await click(print.tab);
      await pause(3000);
      await click(print.button);
      const dialog = await waitFor(async () => (await xdotool(env, 'search', '--onlyvisible', '--name', PRINT_DIALOG)).trim(),
        `the print dialog of ${print.list}`);
      const geometry = await xdotool(env, 'getwindowgeometry', '--shell', dialog);
      const at = ([x, y]) => [Number(/X=(\d+)/.exec(geometry)[1]) + x, Number(/Y=(\d+)/.exec(geometry)[1]) + y];
      await click(at(FILE_PRINTER));
      await pause(1000);
      await click(at(PRINT_BUTTON));
      const file = path.join(artefacts, `${print.list}.pdf`);
      await rename(await writtenPdf(path.join(dataHome, 'output.pdf')), file);

      const { sheets, landscape } = await sheetsOf(file);
      assert.equal(landscape, print.landscape ?? false, `${print.list}: orientation`);
      assert.ok(sheets.length >= (print.pages ?? 1), `${print.list}: ${sheets.length} sheets`);
      sheets.forEach((text, index) => {
        assert.ok(text.trim().length > 0, `${print.list}: sheet ${index + 1} is blank`);
        assert.doesNotMatch(text, STORED_DATE, `${print.list}: sheet ${index + 1} shows a stored date`);
      });
      assert.ok(await lightness(file) > 0.8, `${print.list}: dark paper`);
    }

    assert.deepEqual(await stopProgram(started), { code: 0, signal: null });
  } finally {
    started?.program.kill('SIGKILL');
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
