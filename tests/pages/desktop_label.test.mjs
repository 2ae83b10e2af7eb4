// The food label printed from the real window under a private Xvfb display,
// driven with the keyboard and the pointer: the label window prints, with no
// one at the print dialog, to a PDF file (QUORBEL_PRINT_TO_FOLDER), and every
// field the 60x40 label carries is found whole in that file's text. The
// screenshots are kept under the build dir as test artefacts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { removeDataFolder, screenshot, startDisplay, startWithRows, stopProgram } from './support/desktop.mjs';
import { ownerNick, ownerPassword, ownerPasswordSql } from './support/frame.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A crowded label: a long company name, a long food name with many allergens,
// storage limits and both dates, on the standard 60x40 format.
const fields = {
  company: 'ANTICO FORNO E PASTICCERIA DEI FRATELLI ESPOSITO',
  food: 'Focaccia ripiena di mortadella e granella di pistacchio',
  allergens: 'ALLERGENI: Arachidi, Crostacei, Frutta a guscio, Glutine, Latte, Uova',
  storage: 'Conservare 0 ÷ 4,5 °C',
  lot: 'LOTTO L20260301080000',
  made: 'PREP 01/03/2026',
  expiry: 'SCAD 04/03/2099',
};
const rows = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
  (20, 'internal', 'Antico Forno e Pasticceria dei Fratelli Esposito', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20'), ('company_category', '1');
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, storage_min_temp,
                   storage_max_temp, internal_production, created_by) VALUES
  (30, '30', '${fields.food}', 1, 2, 20, 'IT', 0, 4.5, 1, 1);
INSERT INTO food_allergens (food_id, allergen_id)
  SELECT 30, id FROM allergens WHERE name IN ('Arachidi', 'Crostacei', 'Frutta a guscio', 'Glutine', 'Latte', 'Uova');
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'L20260301080000', 30, 'internal', '2026-03-01', '2099-03-04', 1, 1, 1);
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES
  (1, 'PROD-20260301-080000', 40, '2026-03-01');
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'production_output', 5, 1, '2026-03-01 08:00:00', 1, 'production_batch', 1, '2026-03-01 08:00:00', 1);`;

// The print, once its file has stopped growing.
async function waitForPrint(file) {
  let size = 0;
  for (let attempt = 0; attempt < 300; attempt++) {
    const now = (await stat(file).catch(() => null))?.size ?? 0;
    if (now > 0 && now === size) return;
    size = now;
    await pause(200);
  }
  throw new Error(`no print in ${file}`);
}

// Coordinates in the window, made 1280 x 800 in the top left corner of the
// display (no window manager moves it); the navigation's entries are 50 px
// apart.
const NAV_X = 31;
const navY = (entry) => 103 + 50 * entry;
const OWN_FOODS_ENTRY = 6;
const HISTORY_TAB = { x: 604, y: 148 };
const LABEL_ICON = { x: 1156, y: 402 };
// In the label window: its print button.
const PRINT_BUTTON = { x: 319, y: 73 };

// A 60 x 40 mm label with 3 mm padding, in PDF points: the text of every
// field must lie inside it, and a line the paper's edge cut would lie beyond.
const POINTS_PER_MM = 72 / 25.4;
const TEXT_AREA = { width: (60 - 2 * 3) * POINTS_PER_MM, height: (40 - 2 * 3) * POINTS_PER_MM };

// The span of the words' boxes that `pdftotext -bbox` found.
function wordsSpan(bboxHtml) {
  const boxes = [...bboxHtml.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">/g)]
    .map((match) => match.slice(1).map(Number));
  assert.ok(boxes.length > 0, 'the print holds text');
  const [xMin, yMin] = [0, 1].map((axis) => Math.min(...boxes.map((box) => box[axis])));
  const [xMax, yMax] = [2, 3].map((axis) => Math.max(...boxes.map((box) => box[axis])));
  return { width: xMax - xMin, height: yMax - yMin };
}

test('a label printed from the real window carries every field whole', { timeout: 240000 }, async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-window-'));
  const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
  const printed = path.join(dataHome, 'prints');
  await mkdir(printed, { recursive: true });
  const { xvfb, display } = startDisplay();
  try {
    // GTK in Italian, as on an Italian desktop, without the Italian locale
    // installed: its file printer is then "Stampa su file".
    const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, LANG: 'C.UTF-8', LANGUAGE: 'it',
      QUORBEL_PRINT_TO_FOLDER: printed };
    const xdotool = (...args) => run('xdotool', args, { env: { ...process.env, ...env } });
    const artefacts = path.join(buildDir, 'test-artifacts');
    await mkdir(artefacts, { recursive: true });
    const shot = (name) => screenshot(path.join(artefacts, `label-window-${name}.png`), env);

    const started = await startWithRows(env, dataDir, rows + ownerPasswordSql);
    await pause(3000);
    await xdotool('search', '--onlyvisible', '--name', '^Quorbel - ', 'windowsize', '%@', '1280', '800');
    await pause(1500);
    for (const text of [ownerNick, ownerPassword]) {
      await xdotool('key', 'ctrl+a');
      await xdotool('type', '--delay', '30', text);
      await xdotool('key', 'Return');
    }
    await pause(3000);
    await xdotool('mousemove', String(NAV_X), String(navY(OWN_FOODS_ENTRY)), 'click', '1');
    await pause(3000);
    await xdotool('mousemove', String(HISTORY_TAB.x), String(HISTORY_TAB.y), 'click', '1');
    await pause(2000);
    await shot('history');
    await xdotool('mousemove', String(LABEL_ICON.x), String(LABEL_ICON.y), 'click', '1');
    await pause(3000);
    await shot('label');
    const [labelWindow] = (await xdotool('search', '--sync', '--name', 'Etichetta - ')).stdout.trim().split('\n');
    await xdotool('mousemove', '--window', labelWindow, String(PRINT_BUTTON.x), String(PRINT_BUTTON.y), 'click', '1');

    const pdf = path.join(printed, 'print-food-label.pdf');
    await waitForPrint(pdf);
    const { stdout } = await run('pdftotext', [pdf, '-']);
    const text = stdout.replace(/\s+/g, ' ');
    for (const [name, field] of Object.entries(fields)) assert.ok(text.includes(field), `${name}: ${field} in ${text}`);
    const span = wordsSpan((await run('pdftotext', ['-bbox', pdf, '-'])).stdout);
    assert.ok(span.width <= TEXT_AREA.width + 1 && span.height <= TEXT_AREA.height + 1,
      `the text lies within the label: ${JSON.stringify(span)} in ${JSON.stringify(TEXT_AREA)}`);

    assert.deepEqual(await stopProgram(started), { code: 0, signal: null });
  } finally {
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
