import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { checkDialogKeys, notice, openAsOwner, recorded, sql, tableRows, waitForDialog } from './registry_support.mjs';

// Bread L1 (10 kg in stock) was made from flour F-01 and went into panettone
// L2; a control rejected L1, another accepted L2. Beta and <b>alfa</b> bought
// L1. Flour F-02 is blocked.
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
INSERT INTO companies (id, company_type, legal_name, email, created_by) VALUES
  (20, 'supplier', 'Molino Rossi', NULL, 1), (21, 'customer', 'Beta', 'beta@example.com', 1),
  (22, 'customer', '<b>alfa</b>', NULL, 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '30', 'Farina', 1, 1, 20, 'IT', 1), (31, '31', 'Pane', 1, 2, 20, 'IT', 1), (32, '32', 'Panettone', 1, 2, 20, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'F-01', 30, 'incoming', NULL, '2026-09-01', 1, 1, 1),
  (41, 'b', 20, 'L1', 31, 'internal', '2026-03-01', '2026-03-03', 1, 1, 1),
  (42, 'c', 20, 'L2', 32, 'internal', '2026-03-02', '2026-05-01', 1, 1, 1),
  (43, 'd', 20, 'F-02', 30, 'incoming', NULL, '2026-09-01', 1, 4, 1);
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES
  (50, 'B1', 41, '2026-03-01'), (51, 'B2', 42, '2026-03-02');
INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES (50, 40, 3), (51, 41, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (41, 'production_output', 10, 1, '2026-03-01', 50, 'production_batch', 1, '2026-03-01', 1);
INSERT INTO sales (id, customer_id, sale_date) VALUES (60, 21, '2026-03-04'), (61, 22, '2026-03-04');
INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (60, 41, 2), (61, 41, 1.5);
INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) VALUES
  (1, 'QC-1', 1, '2026-03-10'), (2, 'QC-2', 1, '2026-03-11');
INSERT INTO quality_control_lots (id, quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome)
  VALUES (70, 1, 41, 2, 0, 'rejected'), (71, 2, 42, 1, 1, 'accepted');`;

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'recalls');
    await page.locator('#recallQc option').nth(1).waitFor({ state: 'attached' });
  },
});

test('a recall from a failed control is previewed, started, shown with its customers and deleted', async () => {
  assert.deepEqual(await page.$$eval('#recallQc option', (all) => all.map((item) => item.textContent)),
    ['Scegli un controllo…', 'QC-1 del 10/03/2026']);
  assert.equal(await notice(page, () => page.click('#recallPreviewButton')), texts['recalls-select-qc-lot']);
  // The confirmation shows only after a preview; called before one, it refuses.
  assert.equal(await notice(page, () => page.dispatchEvent('#recallConfirmButton', 'click')), texts['recalls-preview-first']);

  await page.selectOption('#recallQc', '1');
  await page.selectOption('#recallLot', '70');
  await page.click('#recallPreviewButton');
  await page.locator('#recallPreview:not(.hide)').waitFor();
  assert.equal(await page.textContent('#recallSummary'), 'RADICE: L1 · Pane · 2 lotti coinvolti · 2 clienti da notificare');
  assert.deepEqual((await tableRows(page, 'recallPreviewTable tbody')).map((cells) => [cells[0], cells[1], cells[5]]),
    [['RADICE', 'L1', '2'], ['· discendente (liv. 1)', 'L2', '0']]);

  await page.selectOption('#recallConsequence', 'recalled');
  await page.fill('#recallReason', '  Muffa ');
  await page.fill('#recallNotes', '   ');
  const asked = (await recorded(frame, 'ask')).length;
  await frame.host.scriptDialogs([true]);
  const shown = await notice(page, () => page.click('#recallConfirmButton'));
  await waitForDialog(frame, 'ask', 'Applicare "recalled" a 2 lotti?', asked);
  assert.match(shown, /^Richiamo RCL-\d{14} applicato: 2 lotti coinvolti\. Stock rimosso: 10 unità\.$/);
  assert.equal(await page.isVisible('#recallPreview'), false, 'the form is cleared');
  assert.equal(await page.inputValue('#recallConsequence'), 'recalled', 'the consequence stays chosen');
  assert.equal(await sql(frame, 'SELECT reason || "/" || COALESCE(notes, "null") FROM recalls'), 'Muffa/null');

  await page.click('.tablinks[data-divToShow="recallsList"]');
  await page.locator('#recallsTable tbody tr').first().waitFor();
  const [listed] = await tableRows(page, 'recallsTable tbody');
  assert.deepEqual(listed.slice(2, 6), ['Richiamo da controllo qualità', '2', 'Muffa', 'NO']);

  await page.click('#recallsTable tbody tr .fa-user-group');
  await page.locator('#recallCustomersOverlay:not(.hide)').waitFor();
  assert.match(await page.textContent('#recallCustomersTitle'), /^Clienti da notificare — RCL-\d{14} \(lotto L1, L2\)$/);
  assert.deepEqual((await tableRows(page, 'recallCustomersTable tbody')).map((cells) => cells.slice(0, 3)),
    [['<b>alfa</b>', '', ''], ['Beta', 'beta@example.com', '']]);
  assert.equal(await page.getAttribute('#recallCustomersTable a', 'href'),
    'mailto:beta%40example.com?subject=Richiamo%2Fritiro%20lotto%20L1%2C%20L2');
  await screenshot(page, 'recalls-customers.png');
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#recallCustomersOverlay'), false);
  await checkDialogKeys(page, '#recallCustomersOverlay', page.locator('#recallsTable tbody tr .fa-user-group'));

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#recallsTable tbody tr .fa-trash')), 'Richiamo 1 eliminato.');
  await page.waitForFunction(() => document.querySelectorAll('#recallsTable tbody tr').length === 0);
  assert.equal(await sql(frame, 'SELECT group_concat(status_id) FROM lots WHERE id IN (41, 42)'), '1,1');
});

test('a blocked lot is reactivated with a reason', async () => {
  await page.click('.tablinks[data-divToShow="recallsReopen"]');
  await page.locator('#reopenTable tbody tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'reopenTable tbody'))[0].slice(0, 3), ['F-02', 'Farina', 'blocked — Bloccato']);
  await frame.host.scriptDialogs([null]);
  const prompts = (await recorded(frame, 'prompt')).length;
  await page.click('#reopenTable button');
  await waitForDialog(frame, 'prompt', texts['recalls-reason-prompt'].replace('{lot}', 'F-02'), prompts);
  assert.equal(await sql(frame, 'SELECT status_id FROM lots WHERE id = 43'), '4', 'a cancelled prompt sends nothing');

  await frame.host.scriptDialogs(['Analisi ok', true]);
  assert.equal(await notice(page, () => page.click('#reopenTable button')), 'Lotto F-02 riattivato con successo.');
  await page.waitForFunction(() => document.querySelectorAll('#reopenTable tbody tr').length === 0);
  assert.equal(await sql(frame, 'SELECT reason FROM lot_status_history WHERE lot_id = 43'), 'Analisi ok');
});

// Years of controls: 120 that refused a lot, and 60 newer ones that accepted
// everything.
const manyControls = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date)
  SELECT 100 + i, printf('RQ-%03d', i), 1, date('2025-01-01', '+' || i || ' days') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome)
  SELECT 100 + i, 41, 1, 0, 'rejected' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date)
  SELECT 300 + i, printf('AQ-%03d', i), 1, date('2026-04-01', '+' || i || ' days') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome)
  SELECT 300 + i, 42, 1, 1, 'accepted' FROM n;`;

const controlChoices = () => page.$$eval('#recallQc option', (all) => all.map((item) => item.textContent));

// The choices once the search `text` has brought `last` as the last one.
async function searchControls(text, last) {
  await page.fill('#recallQcSearch', text);
  await page.waitForFunction((wanted) => document.querySelector('#recallQc option:last-child')?.textContent === wanted,
    last, { polling: 50 });
  return controlChoices();
}

test('the controls offered are the newest that refused a lot, and the search finds any other', async () => {
  await sql(frame, manyControls);
  await page.click('.tablinks[data-divToShow="newRecall"]');
  let offered = await searchControls('RQ-007', 'RQ-007 del 08/01/2025');
  assert.deepEqual(offered, ['Scegli un controllo…', 'RQ-007 del 08/01/2025'], 'found far beyond the newest ones');
  await page.selectOption('#recallQc', '107');
  assert.deepEqual(await page.$$eval('#recallLot option', (all) => all.map((item) => item.textContent)),
    ['Scegli il lotto…', 'L1 · Pane · rejected']);

  offered = await searchControls('', 'RQ-072 del 14/03/2025');
  assert.equal(offered.length, 1 + 50, 'a window of controls, none of those that accepted everything');
  assert.deepEqual(offered.slice(1, 3), ['QC-1 del 10/03/2026', 'RQ-120 del 01/05/2025']);

  // Every control that refused a lot can be offered, a window at a time.
  const shown = (text) => page.locator('#recallQcPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await shown('50 di 121');
  await page.click('#recallQcPager .window-more');
  await shown('100 di 121');
  await page.click('#recallQcPager .window-more');
  await shown('121 di 121');
  assert.equal((await controlChoices()).at(-1), 'RQ-001 del 02/01/2025');

  // Cancel empties the search and offers the newest controls again.
  await searchControls('RQ-007', 'RQ-007 del 08/01/2025');
  await page.selectOption('#recallQc', '107');
  await page.click('#recallCancelButton');
  await shown('50 di 121');
  assert.equal(await page.inputValue('#recallQcSearch'), '');
  assert.equal((await controlChoices()).length, 1 + 50);
  assert.deepEqual(await page.$$eval('#recallLot option', (all) => all.map((item) => item.textContent)), ['Scegli il lotto…']);
});

// Years of recalls: two opened each day, and only the oldest holds the flour F-01.
const manyRecalls = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason, authority_notified)
  SELECT 100 + i, printf('RCL-%03d', i), 2, date('2024-01-01', '+' || (i / 2) || ' days') || ' 08:00:00',
         printf('Motivo %02d', i), 0 FROM n;
INSERT INTO recall_lots (recall_id, lot_id) SELECT id, CASE id WHEN 101 THEN 40 ELSE 42 END FROM recalls;`;

test('the recalls come newest first a window at a time, searched in the back end, and a deletion reads the window again', async () => {
  await sql(frame, manyRecalls);
  await openAsOwner(frame, 'recalls');
  await page.click('.tablinks[data-divToShow="recallsList"]');
  const count = (text) => page.locator('#recallsFooter .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const codes = async () => (await tableRows(page, 'recallsTable tbody')).map((cells) => cells[0]);
  await count('50 di 60');
  // The later recall first on the same day.
  assert.deepEqual((await codes()).slice(0, 3), ['RCL-060', 'RCL-059', 'RCL-058']);
  assert.equal((await codes()).at(-1), 'RCL-011');
  // Nobody bought L2: its recall's customers are one row across the table.
  await page.locator('#recallsTable tbody tr', { hasText: 'RCL-060' }).locator('.fa-user-group').click();
  const nobody = page.locator('#recallCustomersTable tbody td', { hasText: /^Nessun cliente venduto\.$/ });
  await nobody.waitFor();
  assert.equal(await nobody.getAttribute('colspan'), '4');
  await page.click('#recallCustomersClose');
  await page.locator('#recallCustomersOverlay.hide').waitFor({ state: 'attached' });
  await page.click('#recallsFooter .window-more');
  await count('60 di 60');
  assert.equal((await codes()).at(-1), 'RCL-001');

  await page.fill('#recallsSearch', 'motivo 01');
  await count('1 di 1');
  assert.deepEqual(await codes(), ['RCL-001'], 'found by its reason, far beyond the first window');
  await page.fill('#recallsSearch', '');
  await count('50 di 60');
  await page.click('#recallsFooter .window-more');
  await count('60 di 60');

  await frame.host.scriptDialogs([true]);
  const old = page.locator('#recallsTable tbody tr', { hasText: 'RCL-003' });
  assert.equal(await notice(page, () => old.locator('.fa-trash').click()), 'Richiamo 103 eliminato.');
  await count('59 di 59');
  const left = await codes();
  assert.equal(left.length, 59, 'the rows in view, read again');
  assert.equal(left.includes('RCL-003'), false);
  assert.equal(left.at(-1), 'RCL-001');
});
