import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, openPage } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import {
  checkDialogKeys, notice, openAsOwner, recorded, sql, tableRows, waitForDialog, whilePrinting,
} from './registry_support.mjs';

// The owner, a fridge, flour (20 kg) and milk (5 l, with the milk allergen).
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa'),
  (2, 'L', 'Litro', 'l', 'volume');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'owner', 'Forno Nostro', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO storage_units (id, code, name, created_by) VALUES (5, 'FR1', 'Frigo', 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Farina', 1, 1, 20, 'IT', 1), (31, '8002', 'Latte', 2, 1, 20, 'IT', 1);
INSERT INTO food_allergens (food_id, allergen_id) VALUES (31, 7);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
  (40, 'a', 20, 'F1', 30, 'incoming', '2099-01-01', 1, 1, 1), (41, 'b', 20, 'M1', 31, 'incoming', '2099-01-01', 2, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'incoming', 20, 1, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1),
  (41, 'incoming', 5, 2, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1);`;

const stock = `SELECT group_concat(lot_id || ':' || quantity, ' ') FROM (SELECT lot_id, SUM(CASE movement_type
  WHEN 'incoming' THEN quantity ELSE -quantity END) AS quantity FROM inventory_movements WHERE lot_id IN (40, 41)
  GROUP BY lot_id ORDER BY lot_id)`;

// The page's own sign that its start is over: its first tab, the recipe form, on display.
function recipeFormShown() {
  return page.waitForFunction((title) => document.getElementById('page_title').textContent === title,
    texts['nuova-ricetta']);
}

async function openOwnFoods() {
  await openPage(page, 'own-foods');
  await recipeFormShown();
}

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'own-foods');
    await recipeFormShown();
  },
});

test('a production is listed with its movements and detail, shown in the warehouse and undone', async () => {
  const recipe = await call(page, 'create_recipe', { recipe: { id: 0, name: 'Crema', gtin: '', default_unit_of_measure_id: 1,
    components: [{ food_id: 30, quantity: 2, unit_of_measure_id: 1 }, { food_id: 31, quantity: 0.5, unit_of_measure_id: 2 }],
    allergen_ids: [7] } });
  await openOwnFoods();
  await page.click('.tablinks[data-divToShow="productionExecution"]');
  assert.match(await page.inputValue('#prodRecipeLotNumber'), /^L\d{14}$/, 'a number from the opening on');
  await page.selectOption('#prodRecipeFoodType', 'semilavorato');
  const shown = await page.inputValue('#prodRecipeLotNumber');
  assert.match(shown, /^S\d{14}$/);
  // The run is saved some seconds after the number was made.
  await new Promise((resolve) => setTimeout(resolve, 2100));
  await page.selectOption('#prodRecipeSelect', String(recipe.id));
  assert.equal(await page.inputValue('#prodUm'), 'kg');
  await page.fill('#prodQuantity', '3');
  await page.fill('#prodExpiration', '2099-03-10');
  await page.selectOption('#prodStorageUnit', '5');
  assert.equal(await notice(page, () => page.click('#calcRequirementsBtn')), texts['ownfood-need-calculated']);
  assert.deepEqual((await tableRows(page, 'requirementsTableBody')).map((row) => row.slice(0, 5)),
    [['Farina', '2,00', '6,00', '20,00', 'kg'], ['Latte', '0,50', '1,50', '5,00', 'l']]);
  // Requirements computed for another quantity never start a run.
  await page.fill('#prodQuantity', '30');
  assert.equal(await page.isVisible('#executeProductionBtn'), false);
  await page.fill('#prodQuantity', '3');
  await page.click('#calcRequirementsBtn');
  await page.locator('#requirementsSection').waitFor();
  // Choosing lots by hand, an ingredient left on "Auto" counts nothing.
  await page.check('#manualLotToggle');
  await page.selectOption('#requirementsTableBody tr:nth-child(1) select', '40');
  assert.equal(await notice(page, () => page.click('#executeProductionBtn')), texts['ownfood-shortfall']
    .replace('{food}', 'Latte').replace('{needed}', '1,50').replace('{available}', '0,00').replace('{missing}', '1,50')
    .replaceAll('{um}', 'l'));
  await page.selectOption('#requirementsTableBody tr:nth-child(2) select', '41');
  await frame.host.scriptDialogs([true]);
  const done = await notice(page, () => page.click('#executeProductionBtn'));
  const [batchCode, lotNumber] = [await sql(frame, 'SELECT batch_code FROM production_batches'),
    await sql(frame, 'SELECT number FROM lots WHERE lot_type = \'internal\'')];
  assert.equal(done, texts['ownfood-production-done'].replace('{batch}', batchCode).replace('{lot}', lotNumber));
  assert.equal(lotNumber, shown, 'the lot is stored under the number the form showed');
  assert.equal(await page.inputValue('#prodRecipeLotNumber'), lotNumber);
  // The next production starts with a new quantity and a number of its own.
  await page.fill('#prodQuantity', '1');
  const next = await page.inputValue('#prodRecipeLotNumber');
  assert.ok(/^S\d{14}$/.test(next) && next !== lotNumber, next);
  await page.fill('#prodQuantity', '');
  const run = { batch_code: batchCode, output_lot_number: lotNumber };
  assert.equal(await sql(frame, stock), '40:14.0 41:3.5');
  await page.click('.tablinks[data-divToShow="productionHistory"]');
  const today = await page.evaluate(async () => (await import('/scripts/formats.js')).getTodayYMD().split('-').reverse().join('/'));

  await page.locator('#historyTableBody tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'historyTableBody'))[0].slice(0, 8),
    [run.batch_code, today, 'Crema', run.output_lot_number, '3,00', 'kg', '10/03/2099', '']);

  await page.click('#historyTableBody .fa-arrow-right-left');
  await page.locator('#productionMovementsModal:not(.hide)').waitFor();
  assert.deepEqual(await tableRows(page, 'productionMovementsTableBody'),
    [[await page.evaluate(async () => {
      const { dateFromYMDToDMY, getTodayYMD } = await import('/scripts/formats.js');
      return dateFromYMDToDMY(getTodayYMD());
    }), 'Carico produzione', '+3,00', 'kg', run.batch_code]]);
  assert.match(await page.textContent('#productionMovementsSummary'), /Carichi: 3,00 kg · Scarichi: 0,00 kg · Disponibile: 3,00 kg/);
  await page.click('#productionMovementsModal button.modal-close');
  await page.locator('#productionMovementsModal.hide').waitFor({ state: 'attached' });

  await page.click('#historyTableBody .fa-eye');
  await page.locator('#productionDetailModal:not(.hide)').waitFor();
  assert.deepEqual(await tableRows(page, 'productionDetailTableBody'), [['F1', 'Farina', '6,00', 'kg'], ['M1', 'Latte', '1,50', 'l']]);
  await page.click('#productionDetailModal', { position: { x: 5, y: 5 } });
  await page.locator('#productionDetailModal.hide').waitFor({ state: 'attached' });
  await checkDialogKeys(page, '#productionDetailModal', page.locator('#historyTableBody .fa-eye'));
  await checkDialogKeys(page, '#productionMovementsModal', page.locator('#historyTableBody .fa-arrow-right-left'));

  await page.click('.tablinks[data-divToShow="productionWarehouse"]');
  await page.locator('#productionWarehouseTableBody tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'productionWarehouseTableBody'))[0].slice(2, 7),
    ['SEMILAVORATO', '1', '3,00', 'kg', '10/03/2099']);
  await page.selectOption('#warehouseAvailFilter', 'none');
  assert.equal(await page.locator('#productionWarehouseTableBody tr').count(), 0);
  await page.selectOption('#warehouseAvailFilter', '');
  await page.click('#productionWarehouseTableBody .fa-circle-info');
  await page.locator('#productionWarehouseModal:not(.hide)').waitFor();
  assert.deepEqual(await tableRows(page, 'productionWarehouseLotsBody'), [[run.output_lot_number, '10/03/2099', '3,00', 'Disponibile']]);
  await page.click('#productionWarehouseModal .qc-modal-close');

  await page.click('.tablinks[data-divToShow="productionHistory"]');
  const asked = (await recorded(frame, 'ask')).length;
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#historyTableBody .fa-trash')), texts['ownfood-production-deleted']);
  await waitForDialog(frame, 'ask', texts['ownfood-ask-delete-production'].replace('{name}', 'Crema')
    .replace('{lot}', run.output_lot_number), asked);
  await page.locator('#historyTableBody tr').first().waitFor({ state: 'detached' });
  assert.equal(await sql(frame, stock), '40:20.0 41:5.0');
});

test('a refused deletion names why and keeps the production', async () => {
  await sql(frame, `INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date,
      unit_of_measure_id, status_id, created_by) VALUES (50, 'c', 20, 'L9', 30, 'internal', '2099-01-01', 1, 1, 1);
    INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES (9, 'B9', 50, '2026-03-01');
    INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason) VALUES (1, 'RC-1', 1, '2026-03-02', 'x');
    INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, 50);`);
  await openOwnFoods();
  await page.click('.tablinks[data-divToShow="productionHistory"]');
  await page.locator('#historyTableBody tr').first().waitFor();
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#historyTableBody .fa-trash')),
    texts['ownfood-production-delete-error'].replace('{msg}',
      'La produzione non può essere eliminata: il suo lotto di output è oggetto di un richiamo.'));
  assert.equal(await page.locator('#historyTableBody tr').count(), 1);

  await page.click('.tablinks[data-divToShow="productionWarehouse"]');
  await page.click('#productionWarehouseTableBody .fa-circle-info');
  await page.locator('#productionWarehouseModal:not(.hide)').waitFor();
  assert.deepEqual(await tableRows(page, 'productionWarehouseLotsBody'), [['L9', '01/01/2099', '0,00', 'Richiamato']]);
});

test('the production history comes a window at a time, searched and printed in the back end', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
      status_id, created_by) SELECT 1000 + i, 'w' || i, 20, 'LW' || i, 30, 'internal', '2099-01-01', 1, 1, 1 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
    INSERT INTO production_batches (batch_code, output_lot_id, production_date, created_at)
      SELECT 'BW' || i, 1000 + i, '2026-02-01', '2026-02-01 08:00:00' FROM n;`);
  await openOwnFoods();
  await page.click('.tablinks[data-divToShow="productionHistory"]');
  const count = (text) => page.locator('#historyFooter .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const codes = async () => (await tableRows(page, 'historyTableBody')).map((cells) => cells[0]);
  await count('50 di 71');
  // Latest recorded first: B9 of the test before, then the batches of one second, the last first.
  assert.deepEqual((await codes()).slice(0, 3), ['B9', 'BW70', 'BW69']);
  await page.click('#historyFooter .window-more');
  await count('71 di 71');
  assert.equal((await codes()).at(-1), 'BW1');

  await page.fill('#historySearch', 'lw7');
  await count('2 di 2');
  assert.deepEqual(await codes(), ['BW70', 'BW7']);

  await page.fill('#historySearch', 'BW');
  await count('50 di 70');
  await whilePrinting(page, () => page.click('#historyPrint'), () => count('70 di 70'));
  await count('50 di 70');
});

// Flour also in a lot that expired in 2022, which the picker lists first.
test('a lot chosen in the picker is the one consumed, an expired one only once the user agrees', async () => {
  await sql(frame, `INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date,
      unit_of_measure_id, status_id, created_by) VALUES (42, 'd', 20, 'F-OLD', 30, 'incoming', '2022-06-30', 1, 1, 1);
    INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
      origin_kind, created_by, updated_at, updated_by) VALUES
      (42, 'incoming', 10, 1, '2022-01-01 08:00:00', 1, 'delivery_document', 1, '2022-01-01 08:00:00', 1);`);
  const recipe = await call(page, 'create_recipe', { recipe: { id: 0, name: 'Pane', gtin: '', default_unit_of_measure_id: 1,
    components: [{ food_id: 30, quantity: 1, unit_of_measure_id: 1 }], allergen_ids: [] } });
  const [today, todayShown] = await page.evaluate(async () => {
    const { formatDate, getTodayYMD } = await import('/scripts/formats.js');
    return [getTodayYMD(), formatDate(getTodayYMD())];
  });
  await openOwnFoods();
  await page.click('.tablinks[data-divToShow="productionExecution"]');
  await page.selectOption('#prodRecipeSelect', String(recipe.id));
  const picker = '#requirementsTableBody tr:nth-child(1) select';
  const requirements = async () => {
    await page.fill('#prodQuantity', '2');
    await page.fill('#prodDate', today);
    await page.fill('#prodExpiration', '2099-03-10');
    await page.selectOption('#prodStorageUnit', '5');
    await page.click('#calcRequirementsBtn');
    await page.locator(picker).waitFor();
  };
  const consumed = () => sql(frame, `SELECT group_concat(source_lot_id || ':' || quantity) FROM production_batch_ingredients
    WHERE production_batch_id = (SELECT MAX(id) FROM production_batches)`);
  await requirements();
  assert.deepEqual(await page.$$eval(`${picker} option`, (options) => options.map((choice) => choice.textContent)), [
    'Auto (FEFO)', `F-OLD - disp: 10,00 (scad: 30/06/2022) ${texts['ownfood-lot-expired-mark']}`,
    'F1 - disp: 20,00 (scad: 01/01/2099)']);

  // Choosing a lot switches to manual selection; the expired one is asked about.
  assert.equal(await page.isChecked('#manualLotToggle'), false);
  await page.selectOption(picker, '42');
  assert.equal(await page.isChecked('#manualLotToggle'), true);
  const batches = await sql(frame, 'SELECT COUNT(*) FROM production_batches');
  const asked = (await recorded(frame, 'ask')).length;
  const question = texts['ownfood-ask-use-expired-lots'].replace('{lots}', 'F-OLD (scad: 30/06/2022)')
    .replace('{date}', todayShown);
  await frame.host.scriptDialogs([false]);
  await page.click('#executeProductionBtn');
  await waitForDialog(frame, 'ask', question, asked);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM production_batches'), batches, 'refused: nothing produced');
  await frame.host.scriptDialogs([true, true]);
  assert.match(await notice(page, () => page.click('#executeProductionBtn')), /^Produzione eseguita/);
  assert.equal(await consumed(), '42:2.0', 'the chosen lot is the consumed one');

  // Clearing the box puts every picker back on first-expiring first, which
  // passes over the expired lot. The next lot number is made in a later
  // second than the last one.
  await new Promise((resolve) => setTimeout(resolve, 1100));
  await requirements();
  await page.selectOption(picker, '42');
  await page.uncheck('#manualLotToggle');
  assert.equal(await page.inputValue(picker), '0');
  await frame.host.scriptDialogs([true]);
  assert.match(await notice(page, () => page.click('#executeProductionBtn')), /^Produzione eseguita/);
  assert.equal(await consumed(), '40:2.0');
  assert.equal(await sql(frame, stock), '40:18.0 41:5.0');
  assert.equal(await sql(frame, "SELECT SUM(CASE movement_type WHEN 'incoming' THEN quantity ELSE -quantity END)"
    + ' FROM inventory_movements WHERE lot_id = 42'), '8.0');
});
