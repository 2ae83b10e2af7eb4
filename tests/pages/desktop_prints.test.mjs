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
        if (print.wholeDates) {
          const split = (text.match(DATE_PIECE) ?? []).filter((piece) => !SHOWN_DATE.test(piece));
          assert.deepEqual(split, [], `${print.list}: sheet ${index + 1} splits dates`);
        }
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
