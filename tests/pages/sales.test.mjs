import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, screenshot } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { confirmed, notice, openAsOwner, sql, tableRows, whilePrinting } from './registry_support.mjs';

// Bread lots L1 (10 kg) and L2 (4 kg) and biscuit lot L3 (6 pz) of own
// production, each with its stock as a production output.
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa'),
  (2, 'PZ', 'Pezzo', 'pz', 'numero');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
  (20, 'owner', 'Forno Nostro', 1), (21, 'customer', 'Bar Centrale', 1), (22, 'customer', '<b>Hotel</b>', 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Pane', 1, 2, 20, 'IT', 1), (31, '8002', 'Biscotti', 2, 2, 20, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
  (40, 'a', 20, 'L1', 30, 'internal', date('now', 'localtime', '+20 days'), 1, 1, 1),
  (41, 'b', 20, 'L2', 30, 'internal', date('now', 'localtime', '+10 days'), 1, 1, 1),
  (42, 'c', 20, 'L3', 31, 'internal', date('now', 'localtime', '+30 days'), 2, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'production_output', 10, 1, '2026-03-01 08:00:00', 1, 'production_batch', 1, '2026-03-01 08:00:00', 1),
  (41, 'production_output', 4, 1, '2026-03-01 08:00:00', 2, 'production_batch', 1, '2026-03-01 08:00:00', 1),
  (42, 'production_output', 6, 2, '2026-03-01 08:00:00', 3, 'production_batch', 1, '2026-03-01 08:00:00', 1);`;

const balances = `SELECT group_concat(lot_id || '=' || total, ' ') FROM (SELECT lot_id, SUM(CASE movement_type
  WHEN 'sale' THEN -quantity ELSE quantity END) AS total FROM inventory_movements GROUP BY lot_id ORDER BY lot_id)`;

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'sales');
    await page.locator('#listOfFoods option').first().waitFor({ state: 'attached' });
  },
});

async function chooseFood(name) {
  await page.fill('#foods', name);
  await page.locator('#listOfFoodLots option').first().waitFor({ state: 'attached' });
}

async function addItem(lot, quantity) {
  await page.fill('#foodLots', lot);
  await page.fill('#foodQT', String(quantity));
  await page.click('#addFoodToSale');
}

function itemRefusal(lot, quantity) {
  return notice(page, () => addItem(lot, quantity));
}

test('a sale is composed item by item, refused where the form is incomplete, and recorded', async () => {
  assert.equal(await page.textContent('#page_title'), 'VENDITE');
  assert.equal(await notice(page, () => page.click('#addFoodToSale')), texts['sales-select-channel']);
  await page.selectOption('#saleChannels', '1');
  await page.fill('#invoiceDate', '2026-03-10');
  await page.fill('#invoiceNumber', '  DDT-7 ');
  await page.fill('#customers', 'Bar');
  assert.equal(await notice(page, () => page.click('#addFoodToSale')), texts['sales-select-valid-customer']);
  await page.fill('#customers', 'Bar Centrale');

  await chooseFood('Pane');
  assert.equal(await page.inputValue('#foodBarCode'), '8001');
  assert.deepEqual(await page.$$eval('#listOfFoodLots option', (all) => all.map((o) => o.value)), ['L2', 'L1']);
  await page.fill('#foodLots', 'L2');
  assert.equal(await page.inputValue('#foodQtStock'), '4');
  assert.equal(await itemRefusal('L2', 4.5), texts['sales-qty-exceeds-available'].replace('{qty}', '4,00'));
  assert.equal(await itemRefusal('L2', 0), texts['sales-positive-quantity']);
  // The whole stock of a lot may go.
  await addItem('L2', 4);
  assert.equal(await page.inputValue('#foodLots'), '');
  assert.equal(await itemRefusal('L2', 1), texts['sales-already-in-sale']);
  await addItem('L1', 2.5);
  await chooseFood('Biscotti');
  await addItem('L3', 6);
  assert.deepEqual(await tableRows(page, 'saleFoodsTableBody'), [
    ['Banco', 'L2', '8001', 'Pane', '4,00', ''],
    ['Banco', 'L1', '8001', 'Pane', '2,50', ''],
    ['Banco', 'L3', '8002', 'Biscotti', '6,00', ''],
  ]);

  await screenshot(page, 'sales-form.png');
  // Removed rows are not sent.
  await page.click('#saleFoodsTableBody tr:nth-child(3) .fa-trash');
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-register']),
    'Vendita registrata con successo.');
  assert.equal(await sql(frame, `SELECT customer_id || '|' || document_number || '|' || sale_date || '|' ||
    sale_channel_id FROM sales`), '21|DDT-7|2026-03-10|1');
  assert.equal(await sql(frame, balances), '40=7.5 41=0.0 42=6.0');
  assert.equal(await page.inputValue('#invoiceDate'), await page.evaluate(async () => (await import('/scripts/formats.js')).getTodayYMD()));
  assert.equal(await page.locator('#saleFoodsTableBody tr').count(), 0);
  assert.equal(await page.inputValue('#customers'), '');

  await page.click('.tablinks[data-divToShow="listOfSales"]');
  await page.locator('#listOfSalesTableBody tr').first().waitFor();
  assert.deepEqual(await tableRows(page, 'listOfSalesTableBody'), [
    ['Banco', '10/03/2026', 'DDT-7', 'Bar Centrale', 'L2 - Pane [4,00kg]\nL1 - Pane [2,50kg]', '', ''],
  ]);
  await screenshot(page, 'sales-list.png');
});

// The count under the list of sales, once it reads `text` ("shown di total").
const salesCount = (text) => page.locator('#listOfSalesFooter .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();

test('a failed save keeps the form and names the lot', async () => {
  await page.click('.tablinks[data-divToShow="newSale"]');
  await page.selectOption('#saleChannels', '2');
  await page.fill('#customers', '<b>Hotel</b>');
  await chooseFood('Biscotti');
  await addItem('L3', 1);
  await sql(frame, "UPDATE lots SET expiration_date = '2020-01-01' WHERE id = 42");
  const refusal = 'Il lotto L3 è scaduto e non può essere venduto.';
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-register']),
    texts['sales-save-error'].replace('{msg}', refusal));
  assert.equal(await page.locator('#saleFoodsTableBody tr').count(), 1);
  await sql(frame, "UPDATE lots SET expiration_date = date('now', 'localtime', '+30 days') WHERE id = 42");
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-register']),
    'Vendita registrata con successo.');
});

test('a recorded sale is opened, changed and saved again in place', async () => {
  await page.click('.tablinks[data-divToShow="listOfSales"]');
  await page.locator('#listOfSalesTableBody tr').nth(1).waitFor();
  // The sale recorded today comes first, the one dated 10/3/2026 second.
  await page.click('#listOfSalesTableBody tr:nth-child(2) .fa-edit');
  await page.locator('#saleFoodsTableBody tr').first().waitFor();
  assert.equal(await page.isVisible('#newSale'), true);
  assert.equal(await page.textContent('#message p'), texts['sales-edit-mode']);
  assert.equal(await page.inputValue('#saleChannels'), '1');
  assert.equal(await page.inputValue('#customers'), 'Bar Centrale');
  assert.equal(await page.inputValue('#invoiceNumber'), 'DDT-7');
  assert.equal(await page.isVisible('#cancelEditSale'), true);

  // L2 holds nothing besides this sale's 4 kg, given back before the check.
  await page.click('#saleFoodsTableBody tr:nth-child(2) .fa-trash');
  await chooseFood('Pane');
  await addItem('L1', 7.5);
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-update']),
    'Vendita aggiornata con successo.');
  assert.equal(await sql(frame, balances), '40=2.5 41=0.0 42=5.0');
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM sales'), '2');
  assert.equal(await page.isVisible('#cancelEditSale'), false);
});

test('a sale is deleted after confirmation and its lots get their stock back', async () => {
  await page.click('.tablinks[data-divToShow="listOfSales"]');
  await page.locator('#listOfSalesTableBody tr').nth(1).waitFor();
  const customers = await page.$$eval('#listOfSalesTableBody tr', (all) => all.map((row) => row.cells[3].textContent));
  assert.deepEqual(customers, ['<b>Hotel</b>', 'Bar Centrale']);
  assert.equal(await page.locator('#listOfSalesTable b').count(), 0, 'stored names are shown as text');

  await page.fill('#tableSearch', 'hotel');
  await salesCount('1 di 1');
  assert.equal(await page.locator('#listOfSalesTableBody tr').count(), 1);
  await page.fill('#tableSearch', '');
  await salesCount('2 di 2');

  const date = '10/03/2026';
  const question = texts['sales-ask-delete'].replace('{customer}', 'Bar Centrale').replace('{date}', date);
  const row = page.locator('#listOfSalesTableBody tr', { hasText: 'Bar Centrale' });
  assert.equal(await confirmed(frame, () => row.locator('.fa-trash').click(), question),
    'Vendita eliminata con successo.');
  assert.equal(await sql(frame, balances), '40=10.0 41=4.0 42=5.0');
  await page.locator('#listOfSalesTableBody tr').nth(1).waitFor({ state: 'detached' });
  assert.deepEqual((await tableRows(page, 'listOfSalesTableBody')).map((cells) => cells[3]), ['<b>Hotel</b>']);
});

test('the list of sales comes a window at a time, searched and printed in the back end', async () => {
  await sql(frame, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)"
    + " INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id) SELECT 21, 'W-' || i, '2025-01-01', 1 FROM n");
  await page.click('.tablinks[data-divToShow="listOfSales"]');
  const documents = async () => (await tableRows(page, 'listOfSalesTableBody')).map((cells) => cells[2]);
  await page.fill('#tableSearch', 'W-');
  await salesCount('50 di 70');
  // Newest first; of one day, the last recorded first.
  assert.deepEqual((await documents()).slice(0, 2), ['W-70', 'W-69']);
  await page.click('#listOfSalesFooter .window-more');
  await salesCount('70 di 70');
  assert.deepEqual((await documents()).slice(-2), ['W-2', 'W-1']);

  // The search reaches sales outside the first window.
  await page.fill('#tableSearch', 'w-7');
  await salesCount('2 di 2');
  assert.deepEqual(await documents(), ['W-70', 'W-7']);

  // Printing prints every sale of the search.
  await page.fill('#tableSearch', 'W-');
  await salesCount('50 di 70');
  await whilePrinting(page, () => page.click('#printSales'), () => salesCount('70 di 70'));
  await salesCount('50 di 70');
  await page.fill('#tableSearch', '');
  await salesCount('50 di 71');
});

// A food made every day has hundreds of lots in stock; the choice shows a few,
// the first to expire first, and narrows as any part of the number is typed.
test('the lot choice narrows by any part of the number, the first to expire first', async () => {
  const days = Array.from({ length: 60 }, (_, day) => day);
  await sql(frame, `
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
${days.map((day) => `  (${100 + day}, 'n${day}', 20, 'L202612${String(day % 28 + 1).padStart(2, '0')}08${String(day).padStart(2, '0')}00', 31, \
'internal', date('now', 'localtime', '+${60 - day} days'), 2, 1, 1)`).join(',\n')};
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by)
  SELECT id, 'production_output', 1, 2, '2026-03-01 08:00:00', id, 'production_batch', 1, '2026-03-01 08:00:00', 1
  FROM lots WHERE id >= 100;`);
  const offered = () => page.$$eval('#listOfFoodLots option', (all) => all.map((option) => option.value));
  const typed = async (text, first) => {
    await page.fill('#foodLots', text);
    await page.waitForFunction((value) => document.querySelector('#listOfFoodLots option')?.value === value, first);
    return offered();
  };
  await openPage(page, 'sales');
  await page.locator('#listOfFoods option').first().waitFor({ state: 'attached' });
  await chooseFood('Biscotti');
  const firstOffered = await offered();
  assert.equal(firstOffered.length, 30, 'a window, not the whole list');
  assert.deepEqual(firstOffered.slice(0, 2), ['L20261204085900', 'L20261203085800'], 'the first to expire first');
  assert.deepEqual(await typed('L20261216', 'L20261216084300'), ['L20261216084300', 'L20261216081500']);
  assert.deepEqual(await typed('0815', 'L20261216081500'), ['L20261216081500']);
  assert.deepEqual(await typed('L', 'L20261204085900'), firstOffered);
  await page.fill('#foodLots', 'L20261216081500');
  await page.waitForFunction(() => document.getElementById('foodQtStock').value === '1');
});

// Sales recorded elsewhere (the tablets) show up when the list tab is
// clicked again, without reopening the page.
test('every click of the list tab reads the list again', async () => {
  await page.click('.tablinks[data-divToShow="listOfSales"]');
  await page.locator('#listOfSalesTableBody tr').first().waitFor();
  await sql(frame, "INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id) VALUES (21, 'TAB-1', '2099-01-01', 1)");
  const asked = page.waitForRequest((request) => request.url().endsWith('/__shell/invoke')
    && request.postDataJSON().name === 'get_sales');
  await page.click('.tablinks[data-divToShow="listOfSales"]');
  await asked;
  await page.locator('#listOfSalesTableBody tr', { hasText: 'TAB-1' }).waitFor();
});
