import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openMainPageWithOwnerCompany, openPage } from './support/frame.mjs';
import { notice, openAsOwner, sql, tableRows } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

const SAVED = 'I dati sono stati salvati correttamente';
const EXPIRY = '2099-06-30';

// An ice-cream maker (its temperature fields shown) buying from Latteria
// Blu, carried by Trasporti Veloci; milk 80012345 is already known, with its
// own category, description and shelf life.
usePageFrame({
  async prepare() {
    await openMainPageWithOwnerCompany(frame, { company_category: '1' });
    await sql(frame, "INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'k', 'Chilogrammo', 'kg', 'weight');"
      + "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (100, 'supplier', 'Latteria Blu', 1),"
      + " (101, 'manufacturer', 'Caseificio Alpi', 1), (102, 'carrier', 'Trasporti Veloci', 1);"
      + "INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country,"
      + " description, shelf_life_days, created_by) VALUES (100, 'f1', '80012345', 'Latte intero', 100, 3, 101, 'IT',"
      + " 'Latte fresco pastorizzato', 7, 1);"
      + "INSERT INTO issue_categories (id, code, name, created_by) VALUES (1, 'QUA', 'Qualità', 1), (2, 'IMB', 'Imballo', 1);"
      + "INSERT INTO issue_types (id, issue_category_id, code, name, created_by) VALUES (1, 1, 'MUF', 'Muffa', 1),"
      + " (2, 2, 'ROT', 'Confezione rotta', 1)");
    await openAsOwner(frame, 'lots-in');
    await page.locator('#deliveryGtinList option[value="80012345"]').waitFor({ state: 'attached' });
  },
});

async function fillDocument(number) {
  await page.fill('#ddtCarrier', 'Trasporti Veloci');
  await page.fill('#ddtDate', await page.inputValue('#arrivalDate'));
  await page.fill('#ddtNumber', number);
}

// A line of a food the page has not seen: every food field typed.
async function fillNewFood({ gtin, name, quantity }) {
  await page.fill('#lotFoodBarCode', gtin);
  await page.dispatchEvent('#lotFoodBarCode', 'change');
  await page.fill('#producerName', 'Caseificio Alpi');
  await page.fill('#supplierName', 'Latteria Blu');
  await page.fill('#lotNumber', `L-${gtin}`);
  await page.fill('#lotExpirationDate', EXPIRY);
  await page.fill('#lotFoodName', name);
  await page.selectOption('#lotFoodUM', '100');
  await page.fill('#foodQT', quantity);
  await page.fill('#foodOriginLot', 'IT');
}

function addLine() {
  return notice(page, () => page.click('#btn_add_row_to_ddt'));
}

function checkBlock(gtin) {
  return page.locator(`#newLotInChecks .line-check[data-gtin="${gtin}"]`);
}

async function refuse(gtin, quantity, { category, type, reason }) {
  const block = checkBlock(gtin);
  await block.locator('.check-not-compliant').fill(quantity);
  await block.locator('.check-not-compliant').dispatchEvent('change');
  await block.locator('.check-category').fill(category);
  await block.locator('.check-category').dispatchEvent('change');
  await block.locator('.check-type').fill(type);
  await block.locator('.check-description').fill(reason);
}

test('a delivery of a known and a new food, one partly refused, is saved as typed', async () => {
  await fillDocument('DDT-1');
  // The known milk fills and locks its food fields; the supplier is asked again.
  await page.fill('#lotFoodBarCode', '80012345');
  await page.dispatchEvent('#lotFoodBarCode', 'change');
  assert.equal(await page.inputValue('#lotFoodName'), 'Latte intero');
  assert.equal(await page.inputValue('#producerName'), 'Caseificio Alpi');
  assert.equal(await page.getAttribute('#lotFoodName', 'readonly'), '');
  await page.fill('#supplierName', 'Latteria Blu');
  await page.fill('#lotNumber', 'M-1');
  await page.fill('#lotProductionDate', '2024-01-10');
  await page.fill('#lotExpirationDate', '2024-01-05');
  assert.equal(await addLine(), texts['lotsin-expired-product']);
  await page.fill('#lotExpirationDate', EXPIRY);
  await page.fill('#lotProductionDate', '2099-07-01');
  assert.equal(await addLine(), texts['lotsin-exp-before-prod']);
  await page.fill('#lotProductionDate', '2024-01-10');
  assert.equal(await addLine(), texts['lotsin-enter-food-received-qt']);
  await page.fill('#foodQT', 'kg');
  assert.equal(await page.inputValue('#foodQT'), '', 'letters never reach a number field');
  await page.fill('#foodQT', '10');
  await page.fill('#lotTempDetected', '-');
  assert.equal(await addLine(), texts['lotsin-enter-valid-number']);
  await page.fill('#lotTempDetected', '4,5');
  await page.click('#btn_add_row_to_ddt');

  await page.fill('#lotFoodBarCode', '80012345');
  await page.dispatchEvent('#lotFoodBarCode', 'change');
  await page.fill('#supplierName', 'Latteria Blu');
  await page.fill('#lotNumber', 'M-2');
  assert.equal(await addLine(), texts['lotsin-food-already']);
  await fillNewFood({ gtin: '80099999', name: 'Burro', quantity: '5' });
  await page.click('#btn_add_row_to_ddt');
  assert.deepEqual((await tableRows(page, 'foodsInlotTableBody')).map((row) => row.slice(1, 5)), [
    ['M-1', '80012345', 'Latte intero', '10,00 kg'],
    ['L-80099999', '80099999', 'Burro', '5,00 kg'],
  ]);

  const notCompliant = checkBlock('80099999').locator('.check-not-compliant');
  await notCompliant.fill('6');
  assert.equal(await notice(page, () => notCompliant.dispatchEvent('change')), texts['lotsin-refused-gt-received']);
  await refuse('80099999', '2', { category: 'Imballo', type: 'Confezione rotta', reason: 'Cartone bagnato' });
  assert.equal(await checkBlock('80099999').locator('.check-accepted').inputValue(), '3,00');
  // Each block's type belongs to its own category, whichever was typed last.
  await refuse('80012345', '1', { category: 'Qualità', type: 'Muffa', reason: 'Una bottiglia ammuffita' });

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#saveButton')), SAVED);
  assert.deepEqual(await tableRows(page, 'foodsInlotTableBody'), [['ANCORA NESSUN ALIMENTO AGGIUNTO']]);
  // The list tab shows the new delivery without reopening the page.
  await page.waitForFunction(() => document.getElementById('allLotInTableBody').textContent.includes('DDT-1'));

  assert.equal(await sql(frame, "SELECT document_number || '|' || sender_id || '|' || carrier_id FROM delivery_documents"),
    'DDT-1|100|102');
  // Blank temperatures stay unknown, the typed production date is kept.
  assert.equal(await sql(frame, "SELECT group_concat(number || ':' || ifnull(production_date, '-') || ':' || ifnull(temp_detected, 'null')"
    + " || ':' || ifnull(temp_expected_min, 'null'), ' ') FROM lots ORDER BY id"), 'M-1:2024-01-10:4.5:null L-80099999::null:null');
  // The known milk keeps its own category, description and shelf life.
  assert.equal(await sql(frame, "SELECT category_id || '|' || description || '|' || shelf_life_days FROM foods WHERE gtin = '80012345'"),
    '3|Latte fresco pastorizzato|7');
  assert.equal(await sql(frame, "SELECT group_concat(outcome || ':' || accepted_quantity || ':' || ifnull(issue_type_id, '-'), ' ')"
    + ' FROM delivery_control_issues ORDER BY id'), 'partially_accepted:9.0:1 partially_accepted:3.0:2');
  assert.equal(await sql(frame, "SELECT group_concat(supplier_lot_number || ':' || rejected_quantity, ' ') FROM lots_rejected"),
    'M-1:1.0 L-80099999:2.0');
});

test('a delivery refused whole is recorded as refused goods only', async () => {
  assert.equal(await notice(page, () => page.click('#saveButton')), texts['lotsin-empty-delivery-no-save']);
  await fillDocument('DDT-2');
  await fillNewFood({ gtin: '80077777', name: 'Panna', quantity: '3' });
  await page.click('#btn_add_row_to_ddt');
  assert.equal(await page.isVisible('#btn_reject_lot'), false);
  await refuse('80077777', '3', { category: 'Qualità', type: 'Muffa', reason: 'Muffa sul tappo' });
  assert.equal(await page.isVisible('#saveButton'), false);

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#btn_reject_lot')), SAVED);
  assert.equal(await sql(frame, "SELECT COUNT(*) FROM delivery_documents WHERE document_number = 'DDT-2'"), '0');
  assert.equal(await sql(frame, "SELECT rejected_quantity || '|' || ifnull(delivery_document_id, 'none') || '|' || issue_type_id"
    + " FROM lots_rejected WHERE supplier_food_barcode = '80077777'"), '3.0|none|1');
  assert.equal(await page.isVisible('#saveButton'), true);
});

test('a received delivery reopened from the list is edited: a line refused in part, another removed', async () => {
  const operator = await page.inputValue('#operator');
  const [documentId, protocol] = (await sql(frame, "SELECT d.id || '|' || c.protocol_number FROM delivery_documents d"
    + " JOIN delivery_controls c ON c.delivery_document_id = d.id WHERE d.document_number = 'DDT-1'")).split('|');
  await page.click('.tablinks[data-divToShow="listLotIN"]');
  await page.locator('#allLotInTableBody tr', { hasText: 'DDT-1' }).locator('.fa-edit').click();
  await page.locator('#cancelEditLotIN').waitFor();
  assert.equal(await page.isVisible('#newLotIN'), true);
  assert.deepEqual(await Promise.all(['#check_protocol', '#operator', '#ddtCarrier', '#supplierName', '#ddtNumber']
    .map((id) => page.inputValue(id))), [protocol, operator, 'Trasporti Veloci', 'Latteria Blu', 'DDT-1']);
  assert.deepEqual((await tableRows(page, 'foodsInlotTableBody')).map((row) => row[1]), ['M-1', 'L-80099999']);
  const butter = checkBlock('80099999');
  assert.deepEqual(await Promise.all(['.check-not-compliant', '.check-category', '.check-type', '.check-description']
    .map((part) => butter.locator(part).inputValue())), ['2', 'Imballo', 'Confezione rotta', 'Cartone bagnato']);

  await page.fill('#ddtNumber', 'DDT-1A');
  await checkBlock('80012345').locator('.check-not-compliant').fill('3');
  await checkBlock('80012345').locator('.check-not-compliant').dispatchEvent('change');
  await page.locator('#foodsInlotTableBody tr[data-gtin="80099999"] td[data-action="remove"]').click();
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#saveButton')), SAVED);
  assert.equal(await page.isVisible('#cancelEditLotIN'), false);
  assert.notEqual(await page.inputValue('#check_protocol'), protocol);

  assert.equal(await sql(frame, `SELECT d.document_number || '|' || c.protocol_number FROM delivery_documents d
    JOIN delivery_controls c ON c.delivery_document_id = d.id WHERE d.id = ${documentId}`), `DDT-1A|${protocol}`);
  assert.equal(await sql(frame, `SELECT group_concat(l.number || ':' || m.quantity) FROM inventory_movements m
    JOIN lots l ON l.id = m.lot_id WHERE m.origin_id = ${documentId} AND m.movement_type = 'incoming'`), 'M-1:7.0');
  assert.equal(await sql(frame, "SELECT COUNT(*) FROM lots WHERE number = 'L-80099999'"), '0');
  assert.equal(await sql(frame, `SELECT group_concat(supplier_lot_number || ':' || rejected_quantity || ':' || issue_type_id)
    FROM lots_rejected WHERE delivery_document_id = ${documentId}`), 'M-1:3.0:1');
});

// A food set over the LAN, imported, or whose company changed type may name a
// supplier as its producer: its GTIN fills and locks that producer, which the
// line is received under.
test('a known food whose producer is a supplier is received again under that producer', async () => {
  await sql(frame, "INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id,"
    + " country, created_by) VALUES (150, 'f-yogurt', '80055555', 'Yogurt', 100, 1, 100, 'IT', 1)");
  await openPage(page, 'lots-in');
  await page.locator('#deliveryGtinList option[value="80055555"]').waitFor({ state: 'attached' });
  await fillDocument('DDT-3');
  await page.fill('#lotFoodBarCode', '80055555');
  await page.dispatchEvent('#lotFoodBarCode', 'change');
  assert.equal(await page.inputValue('#producerName'), 'Latteria Blu');
  assert.equal(await page.getAttribute('#producerName', 'readonly'), '');
  await page.fill('#supplierName', 'Latteria Blu');
  await page.fill('#lotNumber', 'Y-1');
  await page.fill('#lotExpirationDate', EXPIRY);
  await page.fill('#foodQT', '2');
  await page.click('#btn_add_row_to_ddt');
  assert.deepEqual((await tableRows(page, 'foodsInlotTableBody')).map((row) => row[1]), ['Y-1']);
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#saveButton')), SAVED);
  assert.equal(await sql(frame, "SELECT l.number || '|' || f.producer_id || '|' || m.quantity FROM lots l"
    + " JOIN foods f ON f.id = l.food_id JOIN inventory_movements m ON m.lot_id = l.id WHERE l.number = 'Y-1'"), 'Y-1|100|2.0');
});
