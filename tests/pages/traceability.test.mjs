import assert from 'node:assert/strict';
import { test } from 'node:test';
import { clearMessage, screenshot } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { openAsOwner, recorded, sql, tableRows, waitForDialog, waitForRecorded } from './registry_support.mjs';

// Flour F-01 of Molino Rossi went into bread L1, and bread into panettone
// L2, which is in quarantine; both products were sold.
const graph = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
  (20, 'supplier', 'Molino Rossi', 1), (21, 'customer', 'Bar Centrale', 1), (22, 'customer', '<b>Hotel</b>', 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '30', 'Farina', 1, 1, 20, 'IT', 1), (31, '31', 'Pane', 1, 2, 20, 'IT', 1), (32, '32', 'Panettone', 1, 2, 20, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'F-01', 30, 'incoming', NULL, '2026-09-01', 1, 1, 1),
  (41, 'b', 20, 'L1', 31, 'internal', '2026-03-01', '2026-03-03', 1, 1, 1),
  (42, 'c', 20, 'L2', 32, 'internal', '2026-03-02', '2026-05-01', 1, 3, 1);
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES
  (50, 'B1', 41, '2026-03-01'), (51, 'B2', 42, '2026-03-02');
INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES (50, 40, 3), (51, 41, 1);
INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (60, 21, 'D-1', '2026-03-01'), (61, 22, NULL, '2026-03-04');
INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (60, 41, 2), (61, 42, 1.5);`;

// Years of lots: 500 of one supplier and 500 made in house, more than a pick
// list may ever hold.
const LOTS = 500;
const years = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (23, 'supplier', 'Grande Ingrosso', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOTS})
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by)
  SELECT 1000 + i, 'g' || i, 23, printf('G-%04d', i), 30, 'incoming', NULL, '2027-01-01', 1, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOTS})
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by)
  SELECT 2000 + i, 'p' || i, 20, printf('P%04d', i), 31, 'internal', '2026-01-01', '2026-02-01', 1, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOTS})
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date)
  SELECT 100 + i, 'PB' || i, 2000 + i, '2026-01-01' FROM n;`;
// What one answer of a pick list brings at most (suggestions.js).
const SUGGESTED = 30;

usePageFrame({
  async prepare() {
    await sql(frame, graph + years);
    await openAsOwner(frame, 'traceability');
    await page.locator('#listOfProducers option').first().waitFor({ state: 'attached' });
  },
});

async function choose(input, text) {
  await page.fill(`#${input}`, text);
  await page.dispatchEvent(`#${input}`, 'change');
}

async function messageAfter(action) {
  await clearMessage(page);
  await action();
  await page.locator('#message p').waitFor();
  return page.locator('#message p').textContent();
}

// Clicks `button` and holds the shell's answer to `command` until `check`
// has looked at the page while the trace is under way.
async function whileTracing(command, button, check) {
  let asked;
  const tracing = new Promise((resolve) => { asked = resolve; });
  const hold = (route) => (route.request().postDataJSON().name === command ? asked(route) : route.fallback());
  await page.route('**/__shell/invoke', hold);
  try {
    await page.click(button);
    const trace = await tracing;
    await check();
    await trace.fallback();
  } finally {
    await page.unroute('**/__shell/invoke', hold);
  }
}

test('a supplier lot is traced to every product made from it and its customers', async () => {
  await choose('producers', 'Molino Rossi');
  await page.locator('#listOfFoodLots option').first().waitFor({ state: 'attached' });
  await choose('foodLots', 'F-01');
  assert.equal(await page.isVisible('#forwardBusy'), false);
  await whileTracing('trace_forward', '#traceButton', async () => {
    assert.equal(await page.textContent('#forwardBusy'), texts['traceability-tracing']);
    assert.equal(await page.isVisible('#forwardBusy'), true, 'a sign shows the trace is under way');
    assert.equal(await page.isDisabled('#traceButton'), true);
  });
  await page.locator('#forwardTable tbody tr').first().waitFor();
  await page.locator('#forwardBusy').waitFor({ state: 'hidden' });
  assert.equal(await page.isDisabled('#traceButton'), false);

  assert.equal(await page.textContent('#forwardTitle'), 'ALIMENTI CREATI E VENDUTI UTILIZZANDO IL LOTTO F-01 DI Molino Rossi');
  assert.deepEqual(await tableRows(page, 'forwardTable tbody'), [
    ['', '0', 'F-01 ★', 'Farina', 'Molino Rossi', '', '01/09/2026', 'ATTIVO'],
    ['', '1', 'L1', 'Pane', 'Molino Rossi', '01/03/2026', '03/03/2026', 'ATTIVO'],
    ['Vendite: Bar Centrale — 01/03/2026 (doc D-1) qtà 2,00'],
    ['', '2', 'L2', 'Panettone', 'Molino Rossi', '02/03/2026', '01/05/2026', 'SOSPESO'],
    ['Vendite: <b>Hotel</b> — 04/03/2026 qtà 1,50'],
  ]);
  assert.equal(await page.locator('#forwardTable b').count(), 0, 'stored names are shown as text');

  // Only the active lot that is not the traced one can be chosen.
  await page.check('#traceSelectAll');
  const boxes = await page.$$eval('#forwardTable .trace-select', (all) => all.map((box) => [box.disabled, box.checked]));
  assert.deepEqual(boxes, [[true, false], [false, true], [true, false]]);
  await screenshot(page, 'traceability-forward.png');
});

test('a consequence is asked for with a reason and confirmed before it is sent', async () => {
  await page.click('#applyActionButton');
  assert.equal(await page.textContent('#lotActionCount'), 'Lotti selezionati: 1');
  assert.equal(await messageAfter(() => page.click('#lotActionConfirm')), texts['recalls-enter-reason']);
  assert.equal(await page.isVisible('#lotActionDialog'), true, 'the dialog stays open after a refusal');
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#lotActionDialog'), false, 'a click on the backdrop closes it');

  await page.click('#applyActionButton');
  await page.fill('#lotActionReason', '  Muffa  ');
  await page.selectOption('#lotActionConsequence', 'recalled');
  const asked = (await recorded(frame, 'ask')).length;
  await frame.host.scriptDialogs([true]);
  const shown = await messageAfter(() => page.click('#lotActionConfirm'));
  await waitForDialog(frame, 'ask', 'Applicare "recalled" a 1 lotto?', asked);
  assert.match(shown, /^Richiamo RCL-\d{14} applicato a 1 lotti\.$/);
  assert.equal(await page.isVisible('#lotActionDialog'), false, 'the dialog closes once applied');
  await page.locator('#forwardTable tbody tr', { hasText: 'RITIRATO' }).waitFor();
  assert.equal(await sql(frame, "SELECT reason FROM recalls"), 'Muffa');
});

test('an own lot is traced back to its ingredients, without sales or choices', async () => {
  await page.click('.tablinks[data-divToShow="retraceAbility"]');
  await choose('yourFoodLots', 'L2');
  await whileTracing('trace_backward', '#retraceButton', async () => {
    assert.equal(await page.isVisible('#backwardBusy'), true);
  });
  await page.locator('#backwardTable tbody tr').first().waitFor();
  await page.locator('#backwardBusy').waitFor({ state: 'hidden' });
  assert.equal(await page.textContent('#backwardTitle'), 'IL LOTTO L2 (Panettone) È STATO REALIZZATO UTILIZZANDO:');
  assert.deepEqual((await tableRows(page, 'backwardTable tbody')).map((cells) => cells.slice(0, 2)),
    [['0', 'L2 ★'], ['1', 'L1'], ['2', 'F-01']]);
  assert.equal(await page.locator('#backwardTable .trace-select').count(), 0);

  await page.click('#backwardPrint');
  const prints = await waitForRecorded(frame, (entry) => 'print' in entry);
  assert.deepEqual(prints.map((entry) => [entry.print, entry.options.footer]), [['main', 'Rintracciabilità']]);
});

test('a supplier that matches no suggestion leaves no lot to trace', async () => {
  await page.click('.tablinks[data-divToShow="traceability"]');
  await choose('producers', 'Molino');
  assert.equal(await page.locator('#listOfFoodLots option').count(), 0);
  await page.fill('#foodLots', 'F-01');
  assert.equal(await messageAfter(() => page.click('#traceButton')), texts['traceability-select-lot']);
});

const optionValues = (list) => page.$$eval(`#${list} option`, (all) => all.map((option) => option.value));

// Waits until the list's first suggestion is `value`.
function firstSuggestion(list, value) {
  return page.waitForFunction(([id, first]) => document.querySelector(`#${id} option`)?.value === first, [list, value],
    { polling: 50 });
}

async function typeAndWaitFor(input, list, text) {
  await page.fill(`#${input}`, text);
  await page.locator(`#${list} option[value="${text}"]`).waitFor({ state: 'attached' });
  return optionValues(list);
}

test('the lot pick lists suggest a few lots as the user types and find any lot typed', async () => {
  await page.click('.tablinks[data-divToShow="retraceAbility"]');
  await page.fill('#yourFoodLots', '');
  await firstSuggestion('listOfYourFoodLots', 'P0500');
  const own = await optionValues('listOfYourFoodLots');
  assert.equal(own.length, SUGGESTED, 'with nothing typed, only the newest own lots');
  assert.deepEqual(own.slice(0, 2), ['P0500', 'P0499']);

  const started = await typeAndWaitFor('yourFoodLots', 'listOfYourFoodLots', 'P0007');
  assert.deepEqual(started, ['P0007'], 'typed in full, the lot comes first and alone');
  await page.fill('#yourFoodLots', 'P00');
  await firstSuggestion('listOfYourFoodLots', 'P0099');
  assert.equal((await optionValues('listOfYourFoodLots')).length, SUGGESTED, '99 match, a few are suggested');

  // Typed faster than the suggestions come, a full number is still found.
  await page.fill('#yourFoodLots', 'P0003');
  await page.click('#retraceButton');
  await page.locator('#backwardTitle', { hasText: 'P0003' }).waitFor();
  assert.equal(await page.textContent('#backwardTitle'), 'IL LOTTO P0003 (Pane) È STATO REALIZZATO UTILIZZANDO:');

  await page.click('.tablinks[data-divToShow="traceability"]');
  await page.fill('#foodLots', '');
  await choose('producers', 'Grande Ingrosso');
  await firstSuggestion('listOfFoodLots', 'G-0500');
  assert.equal((await optionValues('listOfFoodLots')).length, SUGGESTED);
  await typeAndWaitFor('foodLots', 'listOfFoodLots', 'G-0002');
  await page.click('#traceButton');
  await page.locator('#forwardTitle', { hasText: 'G-0002' }).waitFor();
  await page.locator('#forwardTable tbody tr', { hasText: 'G-0002 ★' }).waitFor();
});
