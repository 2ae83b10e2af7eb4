import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { checkDialogHoldsKeys, notice, openAsOwner, sql, tableRows, waitForDialog, recorded } from './registry_support.mjs';

// A catering owner, beef at 10 a kg in stock, and a roast of 2 kg of beef for
// 4 servings sold at 12, in the seeded course "Secondi piatti".
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'owner', 'Trattoria Nostra', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by, purchase_price)
  VALUES (30, '8001', 'Manzo', 1, 1, 20, 'IT', 1, 10);
INSERT INTO recipe (id, identifier, name, gtin, default_unit_of_measure_id, shelf_life_days, sale_price, porzioni,
                    categoria_menu_id, created_by, updated_by) VALUES (7, 'R7', 'Arrosto', '', 1, 3, 12, 4, 3, 1, 1);
INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (7, 30, 2);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES (40, 'a', 20, 'M1', 30, 'incoming', '2099-01-01', 1, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'incoming', 20, 1, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1);`;

// Opens the page afresh; the rows of the opening before do not count.
async function openMenuPage() {
  await page.evaluate(() => {
    delete document.getElementById('app').dataset.openedPage;
    window.openPage('menu');
  });
  await page.locator('#app[data-opened-page="menu"]').waitFor();
  await page.waitForFunction(() => document.getElementById('page_title').textContent === 'GASTRONOMIA'
    && document.querySelectorAll('#gastDishesBody tr').length > 0);
}

async function answerYes(action) {
  await frame.host.scriptDialogs([true]);
  return notice(page, action);
}

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'home');
    await call(page, 'get_owner_company_data');
  },
});

test('a menu is saved, then edited to list its dishes', async () => {
  await openMenuPage();
  assert.equal(await notice(page, () => page.click('#gastMenuAddButton')), 'Inserisci un nome di almeno 2 caratteri');
  await page.fill('#gastMenuName', '  Pranzo  ');
  await page.selectOption('#gastMenuType', 'fisso');
  const asked = (await recorded(frame, 'ask')).length;
  assert.equal(await answerYes(() => page.click('#gastMenuAddButton')), 'Menù salvato.');
  await waitForDialog(frame, 'ask', 'Vuoi salvare il menù?', asked);
  await page.locator('#gastMenusBody tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'gastMenusBody'))[0].slice(0, 6), ['Pranzo', 'Fisso', '0', '— → —', 'Sì', 'Vedi']);

  await page.click('#gastMenusBody .fa-edit');
  assert.equal(await page.inputValue('#gastMenuName'), 'Pranzo');
  assert.equal(await notice(page, () => page.click('#gastMenuAddItem')), 'Seleziona una portata e una categoria');
  await page.selectOption('#gastMenuItemRecipe', '7');
  await page.selectOption('#gastMenuItemCategory', '3');
  await page.fill('#gastMenuItemPrice', '18,50');
  await page.click('#gastMenuAddItem');
  await page.fill('#gastMenuItemPrice', '0');
  await page.click('#gastMenuAddItem');
  assert.deepEqual(await tableRows(page, 'gastMenuItemsBody'), [['Secondi piatti', 'Arrosto', '1', '18,50 €', ''],
    ['Secondi piatti', 'Arrosto', '1', '—', '']]);
  assert.equal(await page.textContent('#gastMenuAddButton'), 'AGGIORNA');
  assert.equal(await answerYes(() => page.click('#gastMenuAddButton')), 'Menù salvato.');
  await page.waitForFunction(() => document.querySelector('#gastMenusBody tr td:nth-child(3)').textContent === '2');
  assert.equal(await sql(frame, 'SELECT group_concat(ifnull(portion_price, \'null\'), \' \') FROM menu_items'), '18.5 null');

  await page.click('#gastMenusBody .gast-link');
  await page.locator('#gastMenuDetailModal:not(.hide)').waitFor();
  assert.deepEqual(await tableRows(page, 'gastMenuDetailItems'), [['Secondi piatti', 'Arrosto', '1', '18,50 €'],
    ['Secondi piatti', 'Arrosto', '1', '—']]);
  await checkDialogHoldsKeys(page, '#gastMenuDetailModal');
  await page.click('#gastMenusBody .gast-link');
  await page.locator('#gastMenuDetailModal:not(.hide)').waitFor();
  await page.click('#gastMenuDetailModal .modal-close');

  assert.equal(await answerYes(() => page.click('#gastMenusBody .fa-trash')), 'Menù eliminato.');
  await page.waitForFunction(() => document.querySelector('#gastMenusBody tr td:nth-child(5)').textContent === 'No');
});

test('a purchase price typed with a comma changes the dish cost and margin', async () => {
  await openMenuPage();
  await page.click('.tablinks[data-divToShow="dishes"]');
  assert.deepEqual(await tableRows(page, 'gastDishesBody'),
    [['Arrosto', 'Secondi piatti', '—', '4', '20,00 €', '5,00 €', '12,00 €', '7,00 €']]);
  const price = page.locator('#gastIngredientPricesBody tr', { hasText: 'Manzo' }).locator('input');
  await price.fill('30,50');
  assert.equal(await notice(page, () => page.locator('#gastIngredientPricesBody tr', { hasText: 'Manzo' }).locator('button').click()),
    'Prezzo aggiornato.');
  await page.waitForFunction(() => document.querySelector('#gastDishesBody tr td:nth-child(5)').textContent === '61,00 €');
  const margin = page.locator('#gastDishesBody tr td:nth-child(8)');
  assert.equal(await margin.textContent(), '-3,25 €');
  assert.equal(await margin.evaluate((cell) => cell.style.color), 'rgb(225, 87, 89)');
  await price.fill('-1');
  assert.equal(await notice(page, () => page.locator('#gastIngredientPricesBody tr', { hasText: 'Manzo' }).locator('button').click()),
    'ERRORE: Il prezzo di acquisto deve essere un numero non negativo');
  assert.equal(await sql(frame, 'SELECT purchase_price FROM foods WHERE id = 30'), '30.5');
  await sql(frame, 'UPDATE foods SET purchase_price = 10 WHERE id = 30');
});

test('a plan of dishes is produced and shows up in the history and stock', async () => {
  await openMenuPage();
  await page.click('.tablinks[data-divToShow="production"]');
  assert.equal(await notice(page, () => page.click('#gastProdExecute')), 'Aggiungi almeno una portata al piano');
  await page.selectOption('#gastProdRecipe', '7');
  assert.equal(await notice(page, () => page.click('#gastProdAdd')), 'Inserisci una quantità valida');
  await page.fill('#gastProdQty', '2');
  await page.click('#gastProdAdd');
  await page.selectOption('#gastProdType', 'semilavorato');
  await page.fill('#gastProdQty', '1.5');
  await page.fill('#gastProdExpiration', '2099-02-01');
  await page.click('#gastProdAdd');
  assert.deepEqual(await tableRows(page, 'gastProdPlanBody'), [['Arrosto', 'Alimento', '2,00', '—', ''],
    ['Arrosto', 'Semilavorato', '1,50', '01/02/2099', '']]);

  const asked = (await recorded(frame, 'ask')).length;
  assert.equal(await answerYes(() => page.click('#gastProdExecute')), 'Prodotte 2 portate.');
  await waitForDialog(frame, 'ask', 'Eseguire la produzione di 2 portata/e?', asked);
  await page.waitForFunction(() => document.querySelectorAll('#gastProdHistoryBody tr').length === 2);
  assert.equal(await page.locator('#gastProdPlanBody tr').count(), 0);
  assert.equal(await sql(frame, 'SELECT SUM(quantity) FROM inventory_movements WHERE movement_type = \'production_input\''), '7.0');
  await page.locator('#gastProdStockBody tr').first().waitFor();
  assert.equal((await tableRows(page, 'gastProdStockBody'))[0][0], 'Arrosto');

  // More than the stock left: the whole plan is refused and stays on the page.
  await page.fill('#gastProdQty', '100');
  await page.click('#gastProdAdd');
  assert.match(await answerYes(() => page.click('#gastProdExecute')), /^ERRORE: Portata 1 \(Arrosto\): Fabbisogno non coperto per 'Manzo'/);
  assert.equal(await page.locator('#gastProdPlanBody tr').count(), 1);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM production_batches'), '2');
});

test('the purchase prices come a window of foods at a time, searched in the back end', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT printf('6%03d', i), printf('Alimento %02d', i), 1, 1, 20, 'IT', 1 FROM n`);
  // Manzo, the 60 foods, and any food an earlier test's production made.
  const foods = await sql(frame, 'SELECT COUNT(*) FROM foods');
  await openMenuPage();
  await page.click('.tablinks[data-divToShow="dishes"]');
  const count = (text) => page.locator('#gastIngredientPricesPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const names = async () => (await tableRows(page, 'gastIngredientPricesBody')).map((cells) => cells[0]);
  await count(`50 di ${foods}`);
  assert.equal((await names()).at(-1), 'Alimento 50');
  await page.fill('#gastIngredientPricesSearch', 'manzo');
  await count('1 di 1');
  assert.deepEqual(await names(), ['Manzo']);
  await page.locator('#gastIngredientPricesBody tr', { hasText: 'Manzo' }).locator('input').fill('12');
  assert.equal(await notice(page, () => page.locator('#gastIngredientPricesBody tr', { hasText: 'Manzo' }).locator('button').click()),
    'Prezzo aggiornato.');
  await page.waitForFunction(() => document.querySelector('#gastDishesBody tr td:nth-child(5)').textContent === '24,00 €');
  await page.fill('#gastIngredientPricesSearch', '');
  await count(`50 di ${foods}`);
  await page.click('#gastIngredientPricesPager .window-more');
  await count(`${foods} di ${foods}`);
  assert.ok((await names()).includes('Manzo'));
  await sql(frame, 'UPDATE foods SET purchase_price = 10 WHERE id = 30');
});
