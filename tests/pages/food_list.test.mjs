import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openMainPageWithOwnerCompany } from './support/frame.mjs';
import { notice, openAsOwner, recorded, sql, tableRows, whilePrinting } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

usePageFrame({
  async prepare() {
    await openMainPageWithOwnerCompany(frame);
    // Foods come from receiving and own production, which have no page yet.
    await sql(frame, "INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('k', 'Chilogrammo', 'kg', 'weight');"
      + "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('manufacturer', 'Molino Bianco', 1);"
      + "INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES "
      + "('800', 'Farina <b>00</b>', 1, 1, 2, 'IT', 1), ('801', 'Zucchero', 1, 1, 2, 'IT', 1), ('900', 'Gelato', 1, 2, 1, 'IT', 1);"
      + 'INSERT INTO food_allergens (food_id, allergen_id) VALUES (1, 1);'
      + "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by) "
      + "VALUES ('u', 2, 'L1', 2, 'in', '', 1, 1, 1)");
    await openAsOwner(frame, 'lots-in');
    await page.click('.tablinks[data-divToShow="listFoodIN"]');
    await page.locator('#allFoodInTableBody tr').first().waitFor();
  },
});

function rowOf(name) {
  return page.locator('#allFoodInTableBody tr', { hasText: name });
}

test('the tab lists the bought foods only, as text', async () => {
  const rows = await tableRows(page, 'allFoodInTableBody');
  assert.deepEqual(rows.map((row) => row.slice(0, 6)), [
    ['800', 'Farina <b>00</b>', 'Chilogrammo (kg)', 'IT', 'Molino Bianco', 'Glutine'],
    ['801', 'Zucchero', 'Chilogrammo (kg)', 'IT', 'Molino Bianco', ''],
  ]);
  assert.equal(await page.locator('#allFoodInTableBody b').count(), 0);
});

test('a food is changed with its allergens from the edit panel', async () => {
  await rowOf('Farina').locator('td[data-action="edit"]').click();
  assert.equal(await page.isVisible('#food-edit-panel'), true);
  assert.equal(await page.inputValue('#foodProducer'), 'Molino Bianco');
  await page.fill('#foodBarCode', '801');
  await page.click('#foodSaveButton');
  await page.locator('#message p').filter({ hasText: texts['lotsin-barcode-in-use-other'].replace('{barcode}', '801') }).waitFor();

  await page.fill('#foodBarCode', '8001');
  await page.fill('#foodName', 'Farina tipo 00');
  await page.fill('#foodAllergens', 'Glutine');
  await page.click('#foodAllergenAdd');
  await page.locator('#message p').filter({ hasText: texts['lotsin-allergen-already'] }).waitFor();
  await page.fill('#foodAllergens', 'Soia');
  await page.click('#foodAllergenAdd');
  await frame.host.scriptDialogs([true]);
  await page.click('#foodSaveButton');
  await page.locator('#message p').filter({ hasText: texts['lotsin-saved-ok'] }).waitFor();
  await rowOf('Farina tipo 00').waitFor();
  assert.equal(await page.isVisible('#food-edit-panel'), false);
  assert.equal(await sql(frame, 'SELECT gtin || name FROM foods WHERE id = 1'), '8001Farina tipo 00');
  assert.equal(await sql(frame, 'SELECT group_concat(allergen_id) FROM food_allergens WHERE food_id = 1'), '1,6');
});

test('a food in use is not deleted, and the page says why', async () => {
  const shown = await notice(page, async () => {
    await frame.host.scriptDialogs([true]);
    await rowOf('Zucchero').locator('td[data-action="remove"]').click();
  });
  assert.equal((await recorded(frame, 'ask')).at(-1), texts['lotsin-delete-food'].replace('{foodName}', 'Zucchero'));
  assert.match(shown, /Impossibile eliminare questo alimento: risulta utilizzato in lotti/);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM foods'), '3');
});

test('the bought foods come by name a window at a time, searched and printed in the back end', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT printf('9%03d', i), printf('Prodotto %02d', i), 1, 1, 2, 'IT', 1 FROM n`);
  await openAsOwner(frame, 'lots-in');
  await page.click('.tablinks[data-divToShow="listFoodIN"]');
  const count = (text) => page.locator('#allFoodInPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const names = async () => (await tableRows(page, 'allFoodInTableBody')).map((cells) => cells[1]);
  await count('50 di 62');
  assert.deepEqual((await names()).slice(0, 2), ['Farina tipo 00', 'Prodotto 01']);
  assert.equal((await names()).at(-1), 'Prodotto 49');
  await page.click('#allFoodInPager .window-more');
  await count('62 di 62');
  assert.equal((await names()).at(-1), 'Zucchero');

  await page.fill('#foodsInSearch', 'zucch');
  await count('1 di 1');
  assert.deepEqual(await names(), ['Zucchero']);
  await page.fill('#foodsInSearch', 'Gelato');
  await count('0 di 0');
  await page.fill('#foodsInSearch', 'Prodotto 5');
  await count('10 di 10');
  await whilePrinting(page, () => page.click('#foodsPrintButton'), async () => {
    assert.deepEqual(await names(), Array.from({ length: 10 }, (_, i) => `Prodotto 5${i}`));
  });
  await page.fill('#foodsInSearch', '');
  await count('50 di 62');
});
