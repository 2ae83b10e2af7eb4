import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { confirmed, notice, openAsOwner, producedLotRows, sql, tableRows, whilePrinting } from './registry_support.mjs';

// The owner, bread lot L1 put out by a production run (10 kg) and an issue type.
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'owner', 'Forno Nostro', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Pane', 1, 2, 20, 'IT', 1);
${producedLotRows([
  { id: 40, number: 'L1', food: 30, batch: 'B1', day: '2026-03-01', quantity: 10 },
])}
INSERT INTO issue_categories (id, code, name, created_by) VALUES (1, 'QUA', 'Qualità', 1);
INSERT INTO issue_types (id, issue_category_id, code, name, created_by) VALUES (7, 1, 'MUF', '<i>Muffa</i>', 1);`;

const balance = `SELECT SUM(CASE movement_type WHEN 'waste' THEN -quantity ELSE quantity END) FROM inventory_movements
  WHERE lot_id = 40`;

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'own-foods');
    await page.locator('#qcFoodsList option').first().waitFor({ state: 'attached' });
    // The recipe tab opens once the page has loaded its data.
    await page.waitForFunction((title) => document.getElementById('page_title').textContent === title,
      texts['nuova-ricetta']);
    await page.click('.tablinks[data-divToShow="productionQualityControl"]');
  },
});

const listCount = (text) => page.locator('#qcListPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
const listedProtocols = () => page.$$eval('#qcListTableBody tr', (rows) => rows.map((row) => row.cells[0].textContent));

function openList() {
  return page.click('.tablinks[data-divToShow="productionQualityControlsList"]');
}

test('a production run is controlled, its rejected part leaving stock', async () => {
  assert.equal(await page.textContent('#page_title'), texts['controllo-qualita']);
  assert.match(await page.inputValue('#qcProtocol'), /^QC-\d{14}$/);
  assert.equal(await notice(page, () => page.click('#qcSaveBtn')), texts['ownfood-add-lot-check']);
  await page.fill('#qcFoods', 'Pane');
  await page.fill('#qcLots', 'L9');
  assert.equal(await notice(page, () => page.click('#qcAddLotBtn')), texts['ownfood-select-food-lot']);

  // The production run's row in the history starts a control of its lot.
  await page.click('.tablinks[data-divToShow="productionHistory"]');
  await page.locator('#historyTableBody tr', { hasText: 'L1' }).locator('.fa-vial-circle-check').click();
  await page.locator('#qcLotsTableBody tr').first().waitFor();
  assert.deepEqual(await tableRows(page, 'qcLotsTableBody'), [['Pane', 'L1', '', '', '10,00', 'RESPINTO', '— nessun problema —<i>Muffa</i>', '']]);
  assert.equal(await page.inputValue('#qcLotsTableBody .qc-controlled'), '10');
  await page.fill('#qcLots', 'L1');
  assert.equal(await notice(page, () => page.click('#qcAddLotBtn')), texts['ownfood-lot-already-check']);

  await page.fill('#qcLotsTableBody .qc-controlled', '11');
  assert.equal(await notice(page, () => page.click('#qcSaveBtn')),
    texts['ownfood-checked-exceeds-produced'].replace('{qty}', '10,00'));
  await page.fill('#qcLotsTableBody .qc-controlled', '10');
  await page.fill('#qcLotsTableBody .qc-accepted', '4');
  assert.equal(await page.textContent('#qcLotsTableBody .qc-outcome'), 'PARZIALE');
  assert.equal(await notice(page, () => page.click('#qcSaveBtn')), texts['ownfood-rejected-need-issue']);
  await page.selectOption('#qcLotsTableBody .qc-issue', '7');
  await page.fill('#qcNotes', '  forno 2 ');

  const shown = await confirmed(frame, () => page.click('#qcSaveBtn'), texts['ownfood-ask-save-check']);
  assert.match(shown, /^Controllo qualità QC-\d{14} registrato con successo\.$/);
  assert.equal(await sql(frame, balance), '4.0');
  assert.equal(await sql(frame, `SELECT q.notes || '|' || l.outcome || '|' || i.issue_type_id || '|' ||
    i.affected_quantity FROM quality_controls q JOIN quality_control_lots l ON l.quality_control_id = q.id
    JOIN quality_control_issues i ON i.quality_control_lot_id = l.id`), 'forno 2|partially_accepted|7|6.0');
  assert.equal(await page.locator('#qcLotsTableBody tr').count(), 0);
});

test('a control is listed, opened, edited and saved with its stock back', async () => {
  await openList();
  await page.locator('#qcListTableBody tr:has(td + td)').first().waitFor();
  const [listed] = await tableRows(page, 'qcListTableBody');
  assert.deepEqual(listed.slice(1), [await page.evaluate(async () => {
    const { dateFromYMDToDMY, getTodayYMD } = await import('/scripts/formats.js');
    return dateFromYMDToDMY(getTodayYMD());
  }),
    (await sql(frame, "SELECT first_name || ' ' || last_name FROM users WHERE id = 1")), '1', 'PARZIALE', '', '', '']);
  await page.click('#qcListTableBody .fa-eye');
  assert.deepEqual(await tableRows(page, 'qcDetailTableBody'), [['L1', 'Pane', '10,00', '4,00', '6,00', 'PARZIALE']]);
  await page.click('#qcDetailClose');

  await page.click('#qcListTableBody .fa-edit');
  await page.locator('#qcLotsTableBody tr').first().waitFor();
  assert.equal(await page.isVisible('#productionQualityControl'), true);
  assert.equal(await page.inputValue('#qcNotes'), 'forno 2');
  assert.equal(await page.inputValue('#qcLotsTableBody .qc-issue'), '7');
  // Saved again unchanged: the control's own waste does not count against it.
  assert.equal(await confirmed(frame, () => page.click('#qcSaveBtn'), texts['ownfood-ask-save-check-edit']),
    `Controllo qualità ${listed[0]} aggiornato con successo.`);
  await openList();
  await page.click('#qcListTableBody .fa-edit');
  await page.locator('#qcLotsTableBody tr').first().waitFor();
  await page.fill('#qcLotsTableBody .qc-accepted', '10');
  assert.equal(await page.textContent('#qcLotsTableBody .qc-outcome'), 'ACCETTATO');
  assert.equal(await page.isDisabled('#qcLotsTableBody .qc-issue'), true);
  assert.equal(await confirmed(frame, () => page.click('#qcSaveBtn'), texts['ownfood-ask-save-check-edit']),
    `Controllo qualità ${listed[0]} aggiornato con successo.`);
  assert.equal(await sql(frame, balance), '10.0');
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM quality_control_issues'), '0');
});

test('a control is deleted after confirmation', async () => {
  await openList();
  await page.locator('#qcListTableBody tr:has(td + td)').first().waitFor();
  const protocol = await page.textContent('#qcListTableBody td');
  assert.equal(await confirmed(frame, () => page.click('#qcListTableBody .fa-trash'),
    texts['ownfood-ask-delete-check'].replace('{protocol}', protocol)),
    `Controllo qualità ${protocol} eliminato con successo.`);
  await listCount('0 di 0');
  assert.deepEqual(await tableRows(page, 'qcListTableBody'), [[texts['list-window-empty']]]);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM quality_controls'), '0');
  assert.equal(await sql(frame, balance), '10.0');
});

test('the controls come newest first a window at a time, searched and printed in the back end', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date)
    SELECT 100 + i, printf('QC-T%02d', i), 1, date('2026-01-01', '+' || (i / 2) || ' days') FROM n;
    INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome)
    SELECT id, 40, 1, 1, 'accepted' FROM quality_controls WHERE id > 100;`);
  await page.click('.tablinks[data-divToShow="productionQualityControl"]');
  await openList();
  await listCount('50 di 60');
  // Newest inspection first; two controls of one day, the later recorded first.
  const first = await listedProtocols();
  assert.deepEqual(first.slice(0, 3), ['QC-T60', 'QC-T59', 'QC-T58']);
  assert.equal(first.at(-1), 'QC-T11');
  await page.click('#qcListPager .window-more');
  await listCount('60 di 60');
  assert.deepEqual((await listedProtocols()).slice(48), ['QC-T12', 'QC-T11', 'QC-T10', 'QC-T09', 'QC-T08',
    'QC-T07', 'QC-T06', 'QC-T05', 'QC-T04', 'QC-T03', 'QC-T02', 'QC-T01']);
  assert.equal(await page.isVisible('#qcListPager .window-more'), false);

  // The search runs over every control, not the rows on the page: by protocol,
  // by the date as shown, by the outcome badge; never by the lots' foods, which
  // the row does not show.
  await page.fill('#qcListSearch', 'qc-t03');
  await listCount('1 di 1');
  assert.deepEqual(await listedProtocols(), ['QC-T03']);
  await page.fill('#qcListSearch', '02/01/2026');
  await listCount('2 di 2');
  assert.deepEqual(await listedProtocols(), ['QC-T03', 'QC-T02']);
  await page.fill('#qcListSearch', 'accettato');
  await listCount('50 di 60');
  await page.fill('#qcListSearch', 'Pane');
  await listCount('0 di 0');

  // Printing prints every control of the search, beyond the first window.
  await page.fill('#qcListSearch', 'QC-T0');
  await listCount('9 di 9');
  await page.fill('#qcListSearch', 'QC-T');
  await listCount('50 di 60');
  await whilePrinting(page, () => page.click('#qcListPrint'), async () => {
    await listCount('60 di 60');
    assert.equal((await listedProtocols()).at(-1), 'QC-T01');
  });
  // Once printed, the list shows its first window again.
  await listCount('50 di 60');
});
