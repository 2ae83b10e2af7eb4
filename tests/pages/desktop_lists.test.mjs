// The real window on a database of twenty thousand deliveries and sales:
// the receiving and sales pages open without a freeze and show the first
// window of their lists, newest first, with the count of every row. The
// window is driven with xdotool as a user would (log-in, menu, tabs) and the
// page's text is read through the clipboard.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { logInAsOwner, pageText, removeDataFolder, startDisplay, waitForLog } from './support/desktop.mjs';
import { ownerPasswordSql, templateDatabase } from './support/frame.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const ROWS = 20000;

// One owner company, one supplier and customer, and ROWS deliveries (each
// one lot of flour, ten a day) and ROWS sales over the same days.
const generated = `
INSERT OR REPLACE INTO configurations (key, value, data_type) VALUES ('company_id', '900', 'integer');
INSERT INTO companies (id, company_type, legal_name, vat_number, created_by) VALUES
  (900, 'internal', 'Gelateria Prova', 'IT01234567897', 1), (901, 'supplier', 'Molino Rossi', NULL, 1),
  (902, 'customer', 'Bar Centrale', NULL, 1);
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (900, 'kgx', 'Chilogrammo', 'kg', 'weight');
INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (900, 'f900', '8001', 'Farina', 900, 1, 901, 'IT', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date)
  SELECT i, 'DDT-' || i, date('2021-01-01', '+' || (i / 10) || ' days'), 901, date('2021-01-01', '+' || (i / 10) || ' days') FROM n;
INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, inspection_date)
  SELECT id, 'P' || id, 1, received_date FROM delivery_documents;
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
  SELECT id, 'u' || id, 901, 'LOT-' || id, 900, 'incoming', '2030-01-01', 900, 1, 1 FROM delivery_documents;
INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id)
  SELECT id, id, 5, 900 FROM delivery_documents;
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by)
  SELECT id, 'incoming', 5, 900, received_date, id, 'delivery_document', 1, '', 1 FROM delivery_documents;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id)
  SELECT 902, 'V-' || i, date('2021-01-01', '+' || (i / 10) || ' days'), 1 FROM n;
`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the receiving and sales pages show the first window of a large database', { timeout: 180000 }, async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-lists-'));
  const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
  await mkdir(dataDir, { recursive: true });
  const database = path.join(dataDir, 'quorbel.db');
  await copyFile(templateDatabase, database);
  await run('sqlite3', [database, generated + ownerPasswordSql]);
  const { xvfb, display } = startDisplay();
  let program;
  try {
    const env = { ...process.env, ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome };
    program = spawn(path.join(buildDir, 'src/quorbel'), [], { env, stdio: 'ignore' });
    const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
    await waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine);
    const xdotool = (...args) => run('xdotool', args, { env });
    // Clicks until the text shows up: the first click may only close a
    // suggestion list or land before the page has wired its tabs.
    const waitForText = async (click, x, y, expected) => {
      let text = '';
      for (let attempt = 0; attempt < 30 && !expected.test(text); attempt++) {
        await click();
        await pause(1000);
        text = await pageText(env, x, y);
      }
      return text;
    };
    await logInAsOwner(env);

    // Receiving (the menu's sixth icon), its received deliveries tab.
    const receiving = await waitForText(async () => {
      await xdotool('mousemove', '30', '303', 'click', '1');
      await pause(1500);
      await xdotool('key', 'Escape');
      await xdotool('mousemove', '275', '147', 'click', '1');
    }, 690, 470, new RegExp(`DDT-${ROWS}`));
    assert.match(receiving, new RegExp(`50 di ${ROWS}`));
    assert.ok(receiving.indexOf(`DDT-${ROWS}`) >= 0 && receiving.indexOf(`DDT-${ROWS}`) < receiving.indexOf(`DDT-${ROWS - 1}`),
      'newest delivery first');
    assert.ok(!receiving.includes(`DDT-${ROWS - 50}`), 'only the first window');

    // Sales (the menu's eighth icon), its list tab.
    const sales = await waitForText(async () => {
      await xdotool('mousemove', '30', '403', 'click', '1');
      await pause(1500);
      await xdotool('mousemove', '260', '147', 'click', '1');
    }, 600, 470, new RegExp(`V-${ROWS}`));
    assert.match(sales, new RegExp(`50 di ${ROWS}`));
    assert.ok(sales.indexOf(`V-${ROWS}`) >= 0 && sales.indexOf(`V-${ROWS}`) < sales.indexOf(`V-${ROWS - 1}`), 'newest sale first');

    program.kill('SIGTERM');
    assert.deepEqual(await exited, { code: 0, signal: null });
  } finally {
    program?.kill('SIGKILL');
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
