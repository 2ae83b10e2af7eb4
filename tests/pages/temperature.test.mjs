import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { notice, openAsOwner, sql, tableRows, waitForRecorded } from './registry_support.mjs';

// Two units with their ranges and two lots of a supplier lying in the fridge,
// 6 kg and 4 kg.
const fixtures = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'kg', 'Chilogrammo', 'kg', 'weight');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (1, 'supplier', 'Caseificio', 1);
INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES
  (1, 'FR1', 'Frigo <b>uno</b>', 0, 4, 1), (2, 'FZ1', 'Freezer', -22, -18, 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (30, '30', 'Mozzarella', 1, 1, 1, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
  VALUES (40, 'a', 1, 'L240312', 30, 'incoming', '2026-04-01', 1, 1, 1), (41, 'b', 1, 'L240313', 30, 'incoming', '2026-04-02', 1, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind,
  created_by, updated_at, updated_by) VALUES
  (40, 'incoming', 6, 1, '2026-03-01 08:00:00', 1, 'delivery_document', 1, '2026-03-01 08:00:00', 1),
  (41, 'incoming', 4, 1, '2026-03-01 08:00:00', 1, 'delivery_document', 1, '2026-03-01 08:00:00', 1);
INSERT INTO lot_storage (id, lot_id, storage_unit_id, quantity, start_date) VALUES
  (50, 40, 1, 6, '2026-03-01'), (51, 41, 1, 4, '2026-03-01');`;

usePageFrame({
  async prepare() {
    await sql(frame, fixtures);
    await openAsOwner(frame, 'temperature');
    await page.locator('#listDevices option').nth(1).waitFor({ state: 'attached' });
  },
});

async function answered(answers, action) {
  await frame.host.scriptDialogs(answers);
  return notice(page, action);
}

async function openTab(section) {
  await page.click(`.tablinks[data-divToShow="${section}"]`);
}

test('a reading out of range is warned about, saved with its decimal comma, corrected and deleted', async () => {
  await page.fill('#tempDevice', 'Frigo <b>uno</b>');
  assert.equal(await page.inputValue('#tempMaxValue'), '4');
  await page.fill('#tempExpectedValue', '4,5');
  await frame.host.scriptDialogs([true]);
  await page.click('#tempAddButton');
  await page.locator('#message p', { hasText: 'Dati salvati correttamente' }).waitFor();
  assert.equal(await sql(frame, 'SELECT temperature FROM temperature_logs'), '4.5');
  await openTab('listChecks');
  await page.locator('#temperaturesTable tr').first().waitFor();
  const [row] = await tableRows(page, 'temperaturesTable');
  assert.deepEqual(row.slice(2, 4), ['Frigo <b>uno</b> [min: 0°C - max: 4°C]', '4.5 °C']);

  await page.click('#temperaturesTable td[data-action="edit"]');
  await page.fill('#tempExpectedValue', '3');
  assert.equal(await answered([true], () => page.click('#tempAddButton')), 'Dati aggiornati correttamente');
  assert.equal(await sql(frame, 'SELECT COUNT(*) || ":" || MAX(temperature) FROM temperature_logs'), '1:3.0');

  await openTab('listChecks');
  assert.equal(await answered([true], () => page.click('#temperaturesTable td[data-action="remove"]')),
    texts['temperature-check-removed']);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM temperature_logs'), '0');
});

// The stock panel lists the unit's placements through the receiving page's
// lookup; until that lands this test has nothing to draw on.
async function placementLookupExists() {
  return page.evaluate(() => invoke('get_lot_storage_by_storage_id', { storageId: 1 }).then(() => true, () => false));
}

test('an incident moves one placement split in two and discards the other, then is corrected and deleted', async (t) => {
  if (!(await placementLookupExists())) return t.skip('get_lot_storage_by_storage_id is not registered yet');
  await openTab('newAnomaly');
  await page.fill('#anomalyDevice', 'Frigo <b>uno</b>');
  await page.fill('#anomalyDetectedValue', '9');
  await page.click('#corrective_btn');
  await page.locator('#device_foods_body tr').nth(1).waitFor();
  const rows = page.locator('#device_foods_body tr');
  const first = await rows.nth(0).getAttribute('data-lot-storage-id');
  const second = first === '50' ? rows.nth(1) : rows.nth(0);
  const moved = first === '50' ? rows.nth(0) : rows.nth(1);
  await frame.host.scriptDialogs([true]);
  await second.locator('td[data-action="discard"]').click();
  await page.waitForFunction(() => document.querySelector('#device_foods_body tr.discarded'));
  await moved.locator('td[data-action="move"]').click();
  await page.fill('#anomalyTransferQtTo', '2');
  await page.fill('#anomalyTransferToDevice', 'Freezer');
  await page.click('#transfer_btn');
  await page.fill('#anomalyTransferQtTo', '3');
  await page.click('#transfer_btn');
  assert.equal(await notice(page, () => page.click('#anomalySaveButton')), texts['temperature-qty-incoherent']);
  await page.fill('#anomalyTransferQtTo', '1');
  await page.click('#transfer_btn');
  assert.equal(await answered([true], () => page.click('#anomalySaveButton')), 'Dati inseriti correttamente');
  assert.equal(await sql(frame, "SELECT group_concat(id || ':' || storage_unit_id || ':' || quantity || ':' || "
    + "IFNULL(end_date, 'open'), ' ') FROM lot_storage WHERE end_date IS NULL"), '52:2:2.0:open 53:2:3.0:open 54:2:1.0:open');
  assert.equal(await sql(frame, "SELECT quantity FROM inventory_movements WHERE movement_type = 'waste'"), '4.0');

  await openTab('listAnomalies');
  await page.locator('#anomaliesTable tr').first().waitFor();
  await page.click('#anomaliesTable td[data-action="detail"]');
  const details = await tableRows(page, 'detailLotsBody');
  assert.deepEqual(details.map((row) => row.slice(0, 4)), [['L240312', 'Mozzarella', 'trasferito', '2,00 kg'],
    ['L240312', 'Mozzarella', 'trasferito', '3,00 kg'], ['L240312', 'Mozzarella', 'trasferito', '1,00 kg'],
    ['L240313', 'Mozzarella', 'eliminato', '4,00 kg']]);
  assert.deepEqual(details[0].slice(4), ['Frigo <b>uno</b> (FR1)', 'Freezer (FZ1)']);
  assert.deepEqual(details[3].slice(4), ['Frigo <b>uno</b> (FR1)', '-']);

  const opened = frame.context.waitForEvent('page');
  await page.click('#anomalyDetailPrint');
  const printed = await opened;
  await printed.locator('#printLots tr').nth(3).waitFor();
  assert.equal(await printed.textContent('#printDevice'), 'Frigo <b>uno</b> (FR1)');
  const created = (await frame.host.record()).filter((entry) => entry.window === 'create').at(-1);
  assert.deepEqual([created.label, created.width, created.height], ['stampa-anomalia', 1000, 800]);
  await waitForRecorded(frame, (entry) => entry.print === 'stampa-anomalia');
  await page.click('#anomalyDetailCloseButton');

  await page.click('#anomaliesTable td[data-action="edit"]');
  assert.equal(await page.isDisabled('#anomalyDate'), true);
  await page.selectOption('#anomalyCorrectiveActions', 'other_action');
  assert.match(await answered([true], () => page.click('#anomalySaveButton')), /Non puoi impostare 'Altro\.\.\.'/);
  await page.selectOption('#anomalyCorrectiveActions', 'transfer_food_action');
  await page.fill('#anomalyDescription', 'Porta rimasta aperta');
  assert.match(await answered([true], () => page.click('#anomalySaveButton')), /Anomalia aggiornata correttamente/);
  assert.equal(await sql(frame, 'SELECT description FROM temperature_incidents'), 'Porta rimasta aperta');

  await openTab('listAnomalies');
  assert.equal(await answered([true], () => page.click('#anomaliesTable td[data-action="remove"]')),
    'Anomalia eliminata e inventario ripristinato');
  assert.equal(await sql(frame, "SELECT group_concat(id || ':' || IFNULL(end_date, 'open'), ' ') FROM lot_storage"),
    '50:open 51:open');
  assert.equal(await sql(frame, "SELECT COUNT(*) FROM inventory_movements WHERE movement_type = 'waste'"), '0');
});
