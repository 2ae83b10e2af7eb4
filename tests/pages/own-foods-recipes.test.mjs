import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { notice, openAsOwner, sql, tableRows } from './registry_support.mjs';

// The owner, flour (20 kg, gluten), milk (5 l, milk) and salt whose only lot has expired.
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa'),
  (2, 'L', 'Litro', 'l', 'volume');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'owner', 'Forno Nostro', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Farina', 1, 1, 20, 'IT', 1), (31, '8002', 'Latte', 2, 1, 20, 'IT', 1), (32, '8003', 'Sale', 1, 1, 20, 'IT', 1);
INSERT INTO food_allergens (food_id, allergen_id) VALUES (30, 1), (31, 7);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
  (40, 'a', 20, 'F1', 30, 'incoming', '2099-01-01', 1, 1, 1), (41, 'b', 20, 'M1', 31, 'incoming', '2099-01-01', 2, 1, 1),
  (42, 'c', 20, 'S1', 32, 'incoming', '2000-01-01', 1, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'incoming', 20, 1, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1),
  (41, 'incoming', 5, 2, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1),
  (42, 'incoming', 3, 1, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1);`;

const stored = `SELECT r.name || '|' || r.storage_min_temp || '|' || r.storage_max_temp || '|' || ifnull(r.sale_price, '-')
  || '|' || (SELECT group_concat(food_id || ':' || food_quantity, ' ') FROM recipe_foods WHERE recipe_id = r.id)
  || '|' || (SELECT group_concat(allergen_id, ' ') FROM (SELECT allergen_id FROM recipe_allergens
             WHERE recipe_id = r.id ORDER BY allergen_id)) FROM recipe r`;

async function waitForTitle(key) {
  await page.waitForFunction((title) => document.getElementById('page_title').textContent === title, texts[key]);
}

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'own-foods');
    await waitForTitle('nuova-ricetta');
  },
});

function ingredientRow(name) {
  return page.locator('#ingredientsTableBody tr', { hasText: name });
}

async function addIngredient(name, quantity) {
  await ingredientRow(name).click();
  await page.fill('#selectedIngredientQt', quantity);
  await page.press('#selectedIngredientQt', 'Enter');
}

function refusedIngredient(name, quantity) {
  return notice(page, () => addIngredient(name, quantity));
}

function chips() {
  return page.$$eval('#recipe_added_allergens .allergen-chip > span', (spans) => spans.map((span) => span.textContent));
}

async function chooseAllergen(name) {
  await page.fill('#foodAllergens', name);
  await page.dispatchEvent('#foodAllergens', 'change');
}

async function save() {
  await frame.host.scriptDialogs([true]);
  return notice(page, () => page.click('#saveRecipeBtn'));
}

test('an expired ingredient cannot be picked and an incomplete recipe is not saved', async () => {
  assert.equal(await notice(page, () => page.click('#saveRecipeBtn')), texts['ownfood-enter-recipe-name']);
  await page.fill('#recipeName', 'Pane');
  assert.equal(await notice(page, () => page.click('#saveRecipeBtn')), texts['ownfood-select-um']);
  await page.selectOption('#recipeUm', '1');
  assert.equal(await notice(page, () => page.click('#saveRecipeBtn')), texts['msg-add-ingredient']);

  assert.equal(await notice(page, () => ingredientRow('Sale').click()), texts['ownfood-food-expired'].replace('{name}', 'Sale'));
  assert.equal(await page.inputValue('#selectedIngredientName'), '');
  assert.equal(await notice(page, () => page.click('#addIngredientBtn')), texts['ownfood-select-ingredient-table']);
  await page.check('#ingredientsBox');
  assert.equal(await ingredientRow('Sale').isVisible(), false);
  await page.fill('#ingredientsSearch', 'sa');
  await page.locator('#ingredientsPager .window-count', { hasText: /^1 di 1$/ }).waitFor();
  assert.deepEqual(await tableRows(page, 'ingredientsTableBody'), [['Sale', '8003', 'kg', 'SCADUTO', '0,00', '']]);
  await page.fill('#ingredientsSearch', '');
  await page.locator('#ingredientsPager .window-count', { hasText: /^3 di 3$/ }).waitFor();
  assert.equal(await page.inputValue('#recipeStorageMinTemp'), '');
});

test('a recipe keeps its chosen allergens, its 0 °C and its price through editing', async () => {
  const gtin = await page.inputValue('#recipeGtin');
  assert.match(gtin, /^R\d{14}$/);
  await page.fill('#recipeName', 'Crema');
  await page.selectOption('#recipeUm', '1');
  await page.fill('#recipeStorageMinTemp', '0');
  await page.fill('#recipeStorageMaxTemp', '4.5');

  await ingredientRow('Farina').click();
  assert.equal(await page.textContent('#selectedIngredientHint'), 'Disponibile in magazzino: 20,00 kg');
  assert.equal(await refusedIngredient('Farina', '25'), texts['ownfood-qty-exceeds'].replace('{qty}', '25,00')
    .replaceAll('{unit}', 'kg').replace('{avail}', '20,00'));
  await addIngredient('Farina', '2');
  assert.equal(await refusedIngredient('Farina', '1'), texts['ownfood-ingredient-already']);
  await addIngredient('Latte', '0,5');
  assert.deepEqual(await tableRows(page, 'compositionTableBody'),
    [['Farina', '8001', '2,00', 'kg', ''], ['Latte', '8002', '0,50', 'l', '']]);
  assert.deepEqual(await chips(), ['Glutineda: Farina', 'Latteda: Latte']);

  // An allergen chosen by hand survives a change of the composition.
  await chooseAllergen('Uova');
  assert.equal(await notice(page, () => chooseAllergen('Uova')), texts['lotsin-allergen-already']);
  await page.click('#compositionTableBody tr:nth-child(2) .fa-trash');
  assert.deepEqual(await chips(), ['Glutineda: Farina', 'Uova']);
  await addIngredient('Latte', '0,5');
  assert.deepEqual(await chips(), ['Glutineda: Farina', 'Latteda: Latte', 'Uova']);
  assert.equal(await page.textContent('#allergensSourceInfo'), 'Allergeni auto-rilevati dagli ingredienti: Glutine, Latte');

  assert.equal(await save(), texts['ownfood-recipe-created']);
  assert.equal(await sql(frame, stored), 'Crema|0.0|4.5|-|30:2.0 31:0.5|1 3 7');
  assert.deepEqual(await chips(), []);
  assert.equal(await page.locator('#compositionTableBody tr').count(), 0);

  // A price set elsewhere (the dishes' costs) must outlive an edit of the recipe.
  await sql(frame, 'UPDATE recipe SET sale_price = 12.5');
  await page.evaluate(() => {
    document.getElementById('page_title').textContent = '';
    window.openPage('own-foods', 'recipesList');
  });
  await waitForTitle('elenco-ricette');
  assert.deepEqual(await tableRows(page, 'recipesTableBody'),
    [['Crema', gtin, 'kg', 'Farina [2kg]\nLatte [0.5l]', 'Glutine, Latte, Uova', '', '']]);

  assert.equal(await notice(page, () => page.click('#recipesTableBody .fa-edit')),
    texts['ownfood-edit-recipe'].replace('{name}', 'Crema'));
  assert.equal(await page.textContent('#page_title'), texts['nuova-ricetta']);
  assert.deepEqual([await page.inputValue('#recipeGtin'), await page.inputValue('#recipeStorageMinTemp'),
    await page.inputValue('#recipeStorageMaxTemp')], [gtin, '0', '4,5']);
  assert.deepEqual(await chips(), ['Glutineda: Farina', 'Latteda: Latte', 'Uova']);
  await page.click('#compositionTableBody tr:nth-child(1) .fa-trash');
  await page.fill('#recipeName', 'Crema al latte');
  assert.equal(await save(), texts['ownfood-recipe-updated']);
  assert.equal(await sql(frame, stored), 'Crema al latte|0.0|4.5|12.5|31:0.5|3 7');
  await page.click('.tablinks[data-divToShow="recipesList"]');
  await page.locator('#recipesTableBody tr', { hasText: 'Crema al latte' }).waitFor();

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#recipesTableBody .fa-trash')),
    "Ricetta 'Crema al latte' eliminata con successo.");
  // The empty list says how to begin instead of showing bare headings.
  await page.locator('#recipesTableBody td', {
    hasText: texts['ownfood-recipes-empty'].replace('{tab}', texts['nuova-ricetta']) }).waitFor();
  assert.equal(await sql(frame, 'SELECT count(*) FROM recipe'), '0');
});

test('the ingredients come a window at a time, searched in the back end, and an edited recipe keeps their allergens', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT 100 + i, printf('5%03d', i), printf('Zeta %02d', i), 1, 1, 20, 'IT', 1 FROM n;
    INSERT INTO food_allergens (food_id, allergen_id) VALUES (160, 3);
    INSERT INTO recipe (id, identifier, name, gtin, default_unit_of_measure_id, created_by, updated_by)
      VALUES (9, 'R9', 'Frittata', 'R9', 1, 1, 1);
    INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (9, 160, 1);`);
  const foods = await sql(frame, 'SELECT COUNT(*) FROM foods');
  await page.evaluate(() => {
    document.getElementById('page_title').textContent = '';
    window.openPage('own-foods');
  });
  await waitForTitle('nuova-ricetta');
  const count = (text) => page.locator('#ingredientsPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await count(`50 di ${foods}`);
  assert.equal(await ingredientRow('Zeta 60').count(), 0);
  await page.fill('#ingredientsSearch', 'zeta 6');
  await count('1 di 1');
  assert.deepEqual((await tableRows(page, 'ingredientsTableBody')).map((cells) => cells[0]), ['Zeta 60']);

  await page.evaluate(() => {
    document.getElementById('page_title').textContent = '';
    window.openPage('own-foods', 'recipesList');
  });
  await waitForTitle('elenco-ricette');
  await notice(page, () => page.locator('#recipesTableBody tr', { hasText: 'Frittata' }).locator('.fa-edit').click());
  assert.equal(await page.textContent('#allergensSourceInfo'), 'Allergeni auto-rilevati dagli ingredienti: Uova');
  await page.click('#compositionTableBody tr:nth-child(1) .fa-trash');
  assert.equal(await page.textContent('#allergensSourceInfo'), 'Nessun allergene auto-rilevato dagli ingredienti.');
});

// Sixty more foods whose only lot has expired, listed after the others: the
// windows "Altri" brings follow the box, and a new search shows them again.
test('the box hides the expired ingredients that the next windows bring too', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT 200 + i, printf('9%03d', i), printf('Zucca %02d', i), 1, 1, 20, 'IT', 1 FROM n;
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
    SELECT id, 'z' || id, 20, 'Z' || id, id, 'incoming', '2000-01-01', 1, 1, 1 FROM foods WHERE id > 200;
    INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by)
    SELECT id, 'incoming', 1, 1, '2026-01-01 08:00:00', 1, 'delivery_document', 1, '2026-01-01 08:00:00', 1 FROM lots WHERE id > 200;`);
  const foods = Number(await sql(frame, 'SELECT COUNT(*) FROM foods'));
  await page.evaluate(() => {
    document.getElementById('page_title').textContent = '';
    window.openPage('own-foods');
  });
  await waitForTitle('nuova-ricetta');
  const count = (text) => page.locator('#ingredientsPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const shownExpired = () => page.$$eval('#ingredientsTableBody tr.expired-ingredient',
    (rows) => rows.filter((row) => row.style.display !== 'none').length);
  await count(`50 di ${foods}`);
  await page.check('#ingredientsBox');
  for (let shown = 100; shown < foods + 50; shown += 50) {
    await page.click('#ingredientsPager .window-more');
    await count(`${Math.min(shown, foods)} di ${foods}`);
  }
  assert.equal(await shownExpired(), 0, 'the rows of the next windows follow the box');
  await page.fill('#ingredientsSearch', 'zucca');
  await count('50 di 60');
  assert.equal(await shownExpired(), 50, 'a new search shows every matching row');
  await page.uncheck('#ingredientsBox');
});
