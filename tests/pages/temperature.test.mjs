import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import {
  checkDialogKeys, notice, openAsOwner, sql, tableRows, waitForRecorded, whilePrinting,
} from './registry_support.mjs';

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

const windowCount = (pager, text) => page.locator(`#${pager} .window-count`, { hasText: new RegExp(`^${text}$`) }).waitFor();
const readingsCount = (text) => windowCount('temperaturesPager', text);
const anomaliesCount = (text) => windowCount('anomaliesPager', text);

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
  await page.locator('#temperaturesTable td[data-action="edit"]').first().waitFor();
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

// Opens the stock panel of an incident of the fridge, which lists its two placements.
async function openFridgeStock(unitText = 'Frigo <b>uno</b>') {
  await openTab('newAnomaly');
  await page.fill('#anomalyDevice', unitText);
  await page.fill('#anomalyDetectedValue', '9');
  await page.click('#corrective_btn');
  await page.locator('#device_foods_body tr').nth(1).waitFor();
  return page.locator('#device_foods_body tr');
}

async function markDiscarded(row) {
  await frame.host.scriptDialogs([true]);
  await row.locator('td[data-action="discard"]').click();
  await page.waitForFunction(() => document.querySelector('#device_foods_body tr.discarded'));
}

const openPlacements = () => sql(frame, "SELECT group_concat(lot_id || ':' || storage_unit_id || ':' || quantity, ' ') "
  + 'FROM (SELECT * FROM lot_storage WHERE end_date IS NULL ORDER BY lot_id)');

test('an incident moves one placement split in two and discards the other, then is corrected and deleted', async () => {
  const rows = await openFridgeStock();
  const first = await rows.nth(0).getAttribute('data-lot-storage-id');
  const second = first === '50' ? rows.nth(1) : rows.nth(0);
  const moved = first === '50' ? rows.nth(0) : rows.nth(1);
  await markDiscarded(second);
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
  await page.locator('#anomaliesTable td[data-action="detail"]').first().waitFor();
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
  // The action as the form names it, and every date in one form.
  assert.equal(await page.textContent('#detailActions'), 'Trasferisci o elimina gli alimenti');
  assert.equal(await printed.textContent('#printActions'), 'Trasferisci o elimina gli alimenti');
  const dates = await Promise.all(['#printDate', '#printResolved', 'header .print-date', 'footer .print-date']
    .map((selector) => printed.textContent(selector)));
  for (const date of dates) assert.match(date, /^\d{2}\/\d{2}\/\d{4}, \d{2}:\d{2}$/);
  const created = (await frame.host.record()).filter((entry) => entry.window === 'create').at(-1);
  assert.deepEqual([created.label, created.width, created.height], ['stampa-anomalia', 1000, 800]);
  await waitForRecorded(frame, (entry) => entry.print === 'stampa-anomalia');
  await page.click('#anomalyDetailCloseButton');
  await checkDialogKeys(page, '#anomalyDetailModal', page.locator('#anomaliesTable td[data-action="detail"] button').first());

  await page.click('#anomaliesTable td[data-action="edit"]');
  assert.equal(await page.isDisabled('#anomalyDate'), true);
  // The correction shows what the incident did, one summary row a lot entry, with nothing left to act on.
  assert.equal(await page.isVisible('#corrective_actions_div'), true);
  // Each value under its own heading: unit, lot, expiry, supplier, food, quantity, what was done.
  const moveRow = (quantity) => ['Frigo <b>uno</b>', 'L240312', '-', '-', 'Mozzarella', quantity, 'trasferito → Freezer', ''];
  assert.deepEqual(await tableRows(page, 'device_foods_body'), [moveRow('2,00 kg'), moveRow('3,00 kg'), moveRow('1,00 kg'),
    ['Frigo <b>uno</b>', 'L240313', '-', '-', 'Mozzarella', '4,00 kg', 'eliminato → (buttato)', '']]);
  assert.equal(await page.locator('#device_foods_body td[data-action]').count(), 0);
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

test('a partial discard is refused, a cancelled panel forgets its discards, and everything moves to one unit', async () => {
  const rows = await openFridgeStock(' Frigo <b>uno</b> ');
  await markDiscarded(rows.nth(0));
  assert.equal(await notice(page, () => page.click('#anomalySaveButton')), texts['temperature-food-not-cleared']);
  await page.click('#canc_corrective_btn');
  assert.equal(await notice(page, () => page.click('#anomalySaveButton')),
    texts['temperature-corrective-transfer-missing']);

  await page.click('#corrective_btn');
  await page.locator('#device_foods_body tr').nth(1).waitFor();
  await markDiscarded(rows.nth(1));
  await page.click('#transfer_all_foods_btn');
  assert.equal(await page.isVisible('#transfer_all_foods_btn'), false);
  assert.equal(await page.locator('#device_foods_body tr.discarded').count(), 0);
  // The unit field of the incident holds blanks around the name: the same unit all the same.
  for (const [destination, refusal] of [['', 'temperature-choose-destination'], ['Freezr', 'temperature-choose-destination'],
    ['Frigo <b>uno</b>', 'temperature-origin-dest-same']]) {
    await page.fill('#anomalyDeviceNew', destination);
    assert.equal(await notice(page, () => page.click('#anomalySaveButton')), texts[refusal], `destination "${destination}"`);
  }
  assert.equal(await openPlacements(), '40:1:6.0 41:1:4.0');

  await page.fill('#anomalyDeviceNew', 'Freezer');
  assert.equal(await answered([true], () => page.click('#anomalySaveButton')), 'Dati inseriti correttamente');
  // A discard marked before moving everything is not part of the move.
  assert.equal(await openPlacements(), '40:2:6.0 41:2:4.0');
  assert.equal(await sql(frame, "SELECT COUNT(*) FROM inventory_movements WHERE movement_type = 'waste'"), '0');
  // The form is cleared for the next incident, the transfer-all button back in the closed panel.
  assert.equal(await page.isVisible('#corrective_actions_div'), false);
  assert.equal(await page.$eval('#transfer_all_foods_btn', (button) => button.classList.contains('hidden')), false);
});

test('the list print gets every incident, with its summary and one card each', async () => {
  // One incident left open, as a LAN device may record it; the page records every incident resolved.
  await sql(frame, 'UPDATE temperature_incidents SET resolved_at = NULL');
  await openTab('newAnomaly');
  await page.fill('#anomalyDate', '2026-03-02T10:00');
  await page.fill('#anomalyDevice', 'Freezer');
  await page.fill('#anomalyDetectedValue', '-10');
  await page.selectOption('#anomalyCorrectiveActions', 'other_action');
  assert.equal(await answered([true], () => page.click('#anomalySaveButton')), 'Dati inseriti correttamente');
  await page.selectOption('#anomalyCorrectiveActions', 'transfer_food_action');

  await openTab('listAnomalies');
  await page.locator('#anomaliesTable tr').nth(1).waitFor();
  const listed = (await tableRows(page, 'anomaliesTable')).map((row) => row[0]);
  // The search runs in the back end: the unit's code finds the one incident of the freezer.
  await page.fill('#anomalySearch', 'fz1');
  await anomaliesCount('1 di 1');
  assert.deepEqual((await tableRows(page, 'anomaliesTable')).map((row) => row[2]), ['Freezer [FZ1]']);
  await page.fill('#anomalySearch', '');
  await anomaliesCount('2 di 2');

  const opened = frame.context.waitForEvent('page');
  await page.click('#list_anomalies_print_btn');
  const printed = await opened;
  await printed.locator('#cards .card').nth(1).waitFor();
  const created = (await frame.host.record()).filter((entry) => entry.window === 'create').at(-1);
  assert.deepEqual([created.label, created.url, created.width, created.height], ['stampa-elenco-anomalie',
    'pages/temperature/temperature_anomalies_list_print.html', 1000, 800]);
  await waitForRecorded(frame, (entry) => entry.print === 'stampa-elenco-anomalie');

  const figures = await Promise.all(['sumTotal', 'sumOpen', 'sumResolved', 'sumLots'].map((id) => printed.textContent(`#${id}`)));
  assert.deepEqual(figures, ['2', '1', '1', '2']);
  const cards = await printed.$$eval('#cards .card', (boxes) => boxes.map((box) => ({
    title: box.querySelector('h3').textContent,
    lines: [...box.querySelectorAll('p')].map((line) => line.textContent),
    lots: [...box.querySelectorAll('tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
  })));
  // In the list's order, numbered from 1.
  assert.deepEqual(cards.map((card) => card.title.replace(/(RISOLTA|APERTA)$/, '')),
    listed.map((date, index) => `Anomalia #${index + 1} - ${date}`));
  const moved = cards.find((card) => card.title.endsWith('APERTA'));
  const other = cards.find((card) => card.title.endsWith('RISOLTA'));
  assert.ok(moved.lines.includes('Dispositivo: Frigo <b>uno</b> (FR1)'), moved.lines.join(' | '));
  assert.deepEqual(moved.lots, [['L240312', 'Mozzarella', 'trasferito', '6,00 kg', 'Frigo <b>uno</b> (FR1)', 'Freezer (FZ1)'],
    ['L240313', 'Mozzarella', 'trasferito', '4,00 kg', 'Frigo <b>uno</b> (FR1)', 'Freezer (FZ1)']]);
  assert.ok(moved.lines.includes('Risolto il: -'));
  assert.deepEqual(other.lots, []);
  assert.ok(other.lines.includes('Nessun lotto coinvolto in questa anomalia.'), other.lines.join(' | '));
  assert.ok(other.lines.includes('Azione correttiva: Altro...'), other.lines.join(' | '));
  assert.equal(await printed.locator('#cards b').count(), 0);
});

test('correcting an incident keeps an action the list does not offer, and its stock panel stays closed', async () => {
  // A LAN device may store any action text.
  await sql(frame, "UPDATE temperature_incidents SET corrective_action = 'Porta richiusa' WHERE corrective_action = 'other_action'");
  await openPage(page, 'temperature');
  await openTab('listAnomalies');
  const lanRow = page.locator('#anomaliesTable tr', { hasText: 'Freezer [FZ1]' });
  await lanRow.locator('td[data-action="edit"]').click();
  assert.equal(await page.inputValue('#anomalyCorrectiveActions'), 'Porta richiusa');
  assert.equal(await page.isVisible('#corrective_actions_div'), false);
  await page.fill('#anomalyDetectedValue', '-12');
  assert.match(await answered([true], () => page.click('#anomalySaveButton')), /Anomalia aggiornata correttamente/);
  assert.equal(await sql(frame, 'SELECT group_concat(corrective_action || ":" || detected_temperature, " ") '
    + 'FROM (SELECT * FROM temperature_incidents ORDER BY id)'), 'transfer_food_action:9.0 Porta richiusa:-12.0');
  // The next correction starts from the list's own choices again.
  await openTab('listAnomalies');
  const movedRow = page.locator('#anomaliesTable tr', { hasText: 'Frigo <b>uno</b> [FR1]' });
  await movedRow.locator('td[data-action="edit"]').click();
  assert.deepEqual(await page.$$eval('#anomalyCorrectiveActions option', (options) => options.map((option) => option.value)),
    ['transfer_food_action', 'other_action']);
  assert.equal(await page.isVisible('#corrective_actions_div'), true);
  await page.click('#anomalyCancelEdit');
});

// Sixty rows of each list, two a day (the later recorded first on the same
// day), the odd ones in the freezer.
const sixtyOfEach = `DELETE FROM temperature_logs; DELETE FROM temperature_incidents;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature, notes)
  SELECT 1 + i % 2, 1, printf('2027-01-%02dT08:00', 1 + i / 2), i, printf('nota %02d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO temperature_incidents (storage_unit_id, detected_at, resolved_at, detected_temperature, description,
  corrective_action, responsible_user_id)
  SELECT 1 + i % 2, printf('2027-03-%02dT09:00', 1 + i / 2), '2027-04-01 10:00:00', i, printf('evento %02d', i),
    'other_action', 1 FROM n;`;

const firstCells = (body, column) => page.$$eval(`#${body} tr`, (rows, at) => rows.map((row) => row.cells[at].textContent), column);

test('readings and incidents come newest first a window at a time, searched and printed in the back end', async () => {
  await sql(frame, sixtyOfEach);
  await openPage(page, 'temperature');
  await openTab('listChecks');
  await readingsCount('50 di 60');
  const readings = await firstCells('temperaturesTable', 3);
  assert.deepEqual(readings.slice(0, 3), ['60 °C', '59 °C', '58 °C']);
  assert.equal(readings.at(-1), '11 °C');
  await page.click('#temperaturesPager .window-more');
  await readingsCount('60 di 60');
  assert.equal((await firstCells('temperaturesTable', 3)).at(-1), '1 °C');
  assert.equal(await page.isVisible('#temperaturesPager .window-more'), false);

  // Over every reading, by what its row shows: the reading, the time as
  // shown, the unit; not by its notes, which the row does not show.
  await page.fill('#tempSearch', 'NOTA 03');
  await readingsCount('0 di 0');
  await page.fill('#tempSearch', '53 °C');
  await readingsCount('1 di 1');
  await page.fill('#tempSearch', '02/01/2027, 08');
  await readingsCount('2 di 2');
  assert.deepEqual(await firstCells('temperaturesTable', 3), ['3 °C', '2 °C']);
  await page.fill('#tempSearch', 'freezer');
  await readingsCount('30 di 30');

  // Printing prints every reading of the search, beyond the first window.
  await page.fill('#tempSearch', 'max: ');
  await readingsCount('50 di 60');
  await whilePrinting(page, () => page.click('#temperatures_print_btn'), () => readingsCount('60 di 60'));
  await readingsCount('50 di 60');

  await openTab('listAnomalies');
  await anomaliesCount('50 di 60');
  const incidents = await firstCells('anomaliesTable', 0);
  assert.deepEqual(incidents.slice(0, 3), ['31/03/2027, 09:00', '30/03/2027, 09:00', '30/03/2027, 09:00']);
  assert.deepEqual((await firstCells('anomaliesTable', 3)).slice(0, 3), ['60 °C', '59 °C', '58 °C']);
  await page.click('#anomaliesPager .window-more');
  await anomaliesCount('60 di 60');
  await page.fill('#anomalySearch', 'evento 05');
  await anomaliesCount('0 di 0');
  await page.fill('#anomalySearch', '5 °C');
  await anomaliesCount('6 di 6');
  const fives = ['55 °C', '45 °C', '35 °C', '25 °C', '15 °C', '5 °C'];
  assert.deepEqual(await firstCells('anomaliesTable', 3), fives);

  // The list print window receives every incident, newest first, whatever the search hides; the list
  // keeps showing what the search finds.
  const opened = frame.context.waitForEvent('page');
  await page.click('#list_anomalies_print_btn');
  const printed = await opened;
  await printed.locator('#cards .card').nth(59).waitFor();
  assert.equal(await printed.textContent('#sumTotal'), '60');
  const printedTemperatures = await printed.$$eval('#cards .card p', (lines) => lines
    .map((line) => line.textContent).filter((text) => text.startsWith('Temp. rilevata:')));
  assert.deepEqual(printedTemperatures, Array.from({ length: 60 }, (_, index) => `Temp. rilevata: ${60 - index}°C`));
  await anomaliesCount('6 di 6');
  assert.deepEqual(await firstCells('anomaliesTable', 3), fives);
});
