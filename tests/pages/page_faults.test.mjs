// Faults of single pages that lost or hid what the user recorded, and the
// frame's help for an empty pick list, an empty date field and a notice.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { clearMessage, openPage, watchCommands } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { notice, openAsOwner, producedLotRows, recorded, sql, waitForDialog } from './registry_support.mjs';

// Two products both called "Pane", each with a lot of its own production run.
const rows = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'owner', 'Forno Nostro', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Pane', 1, 2, 20, 'IT', 1), (31, '8002', 'Pane', 1, 2, 20, 'IT', 1);
${producedLotRows([
  { id: 40, number: 'L1', food: 30, batch: 'B1', day: '2026-03-01', quantity: 10 },
  { id: 41, number: 'L7', food: 31, batch: 'B7', day: '2026-03-02', quantity: 6 },
])}
INSERT INTO departments (id, code, name, active, created_by) VALUES (1, 'PAS', 'Pasticceria', 0, 1);
INSERT INTO equipment (id, code, name, equipment_type, department_id, active, created_by) VALUES
  (5, 'FO1', 'Forno grande', 'oven', 1, 1, 1);`;

usePageFrame({
  async prepare() {
    await openAsOwner(frame, 'home');
    await page.locator('#app[data-opened-page="home"]').waitFor();
  },
});

// Every notice shown from now on, in order.
async function recordNotices() {
  await page.evaluate(async () => {
    const { message } = await import('/scripts/message.js');
    window.shownNotices = [];
    if (message.loadMessage.recorded) return;
    const show = message.loadMessage.bind(message);
    message.loadMessage = (text, ...rest) => {
      if (text) window.shownNotices.push({ text: String(text), colour: rest[0] });
      return show(text, ...rest);
    };
    message.loadMessage.recorded = true;
  });
}

const notices = () => page.evaluate(() => window.shownNotices);

test('a new database: an empty unit list says where units are made', async () => {
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM units_of_measure'), '0');
  await openPage(page, 'lots-in');
  assert.deepEqual(await page.$$eval('#lotFoodUM option', (options) => options.map((o) => [o.value, o.textContent])),
    [['', texts['pick-empty-units']]]);
  await sql(frame, "INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa')");
  await sql(frame, rows);
});

test('an empty date field is marked empty, whether typed in or set by the page', async () => {
  await openPage(page, 'lots-in');
  const filled = () => page.locator('#ddtDate').evaluate((input) => input.hasAttribute('data-filled'));
  assert.equal(await filled(), false);
  await page.fill('#ddtDate', '2026-03-10');
  assert.equal(await filled(), true);
  await page.evaluate(() => { document.getElementById('ddtDate').value = ''; });
  assert.equal(await filled(), false);
  // The acceptance date is set by the page at its start.
  assert.equal(await page.locator('#arrivalDate').evaluate((input) => input.hasAttribute('data-filled')), true);
});

test('a date field refuses a year before 1900 and says why', async () => {
  await openPage(page, 'lots-in');
  for (const [typed, year] of [['0026-03-10', '26'], ['1899-12-31', '1899']]) {
    assert.equal(await notice(page, () => page.fill('#ddtDate', typed)),
      texts['date-year-before-1900'].replace('{year}', year));
    assert.equal(await page.inputValue('#ddtDate'), '', typed);
  }
  await page.fill('#ddtDate', '1900-01-01');
  assert.equal(await page.inputValue('#ddtDate'), '1900-01-01');
});

test('a field the program fills in does not look like one to type in', async () => {
  await openPage(page, 'lots-in');
  const look = (id) => page.locator(id).evaluate((input) => {
    const style = getComputedStyle(input);
    return `${style.backgroundColor} ${style.borderTopStyle}`;
  });
  const typed = await look('#lotNumber');
  for (const id of ['#operator', '#foodOrigin']) assert.notEqual(await look(id), typed, id);
});

test('a notice neither moves the page nor hides out of view', async () => {
  await openPage(page, 'lots-in');
  await page.setViewportSize({ width: 1280, height: 500 });
  await page.evaluate(() => window.scrollTo(0, 300));
  const scrolled = await page.evaluate(() => window.scrollY);
  assert.ok(scrolled > 0);
  const before = await page.locator('#lotNumber').boundingBox();
  await page.evaluate(async () => {
    const { message } = await import('/scripts/message.js');
    message.loadMessage('Salvato', message.bkGreen, false);
  });
  assert.equal(await page.evaluate(() => window.scrollY), scrolled);
  assert.deepEqual(await page.locator('#lotNumber').boundingBox(), before);
  const shown = await page.locator('#message').boundingBox();
  assert.ok(shown.y >= 0 && shown.y + shown.height <= 500, JSON.stringify(shown));
  await page.setViewportSize({ width: 1280, height: 720 });
  await clearMessage(page);
});

test('the receiving page stops its start at a failed load and says so in red', async () => {
  await sql(frame, 'ALTER TABLE allergens RENAME TO allergens_away');
  try {
    await recordNotices();
    await page.evaluate(() => window.openPage('lots-in'));
    await page.waitForFunction(() => window.shownNotices.length > 0);
    const [shown] = await notices();
    assert.ok(shown.text.startsWith(texts['msg-unexpected-error'].split('{msg}')[0]), shown.text);
    assert.equal(shown.colour, await page.evaluate(async () => (await import('/scripts/message.js')).message.bkRed));
    // The entry form was never started: no protocol number, no operator.
    assert.equal(await page.inputValue('#check_protocol'), '');
  } finally {
    await sql(frame, 'ALTER TABLE allergens_away RENAME TO allergens');
  }
});

test('the warehouse tab says when its foods cannot be read', async () => {
  await openPage(page, 'lots-in');
  await page.click('.tablinks[data-divToShow="warehouse"]');
  await sql(frame, 'ALTER TABLE lot_movement_totals RENAME TO lot_movement_totals_away');
  try {
    await recordNotices();
    await page.fill('#warehouseFilterSupplier', 'Molino');
    await page.waitForFunction((start) => window.shownNotices.some((shown) => shown.text.startsWith(start)),
      texts['msg-unexpected-error'].split('{msg}')[0]);
  } finally {
    await sql(frame, 'ALTER TABLE lot_movement_totals_away RENAME TO lot_movement_totals');
  }
});

test('a control started from the history takes the lots of that product, not of its namesake', async () => {
  await openPage(page, 'own-foods');
  await page.click('.tablinks[data-divToShow="productionHistory"]');
  await page.locator('#historyTableBody tr', { hasText: 'B7' }).locator('.fa-vial-circle-check').click();
  await page.locator('#qcLotsTableBody tr').first().waitFor();
  assert.deepEqual(await page.$$eval('#qcLotsTableBody tr', (trs) => trs.map((tr) => tr.cells[1].textContent)), ['L7']);
});

test('editing equipment of a deactivated department keeps the department', async () => {
  await openPage(page, 'assets');
  await page.click('.tablinks[data-divToShow="equipment"]');
  await page.locator('#equipmentTableBody tr', { hasText: 'FO1' }).locator('.fa-edit').click();
  assert.equal(await page.inputValue('#equipmentDepartment'), '1');
  assert.equal(await page.locator('#equipmentDepartment option:checked').textContent(), 'Pasticceria');
  const asked = (await recorded(frame, 'ask')).length;
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#equipmentSaveButton')), texts['assets-equipment-saved']);
  await waitForDialog(frame, 'ask', texts['assets-ask-save-equipment'], asked);
  assert.equal(await sql(frame, 'SELECT department_id FROM equipment WHERE id = 5'), '1');
  // A new item starts without the kept choice.
  assert.equal(await page.locator('#equipmentDepartment option').count(), 1);
});

test('the recalls page keeps its heading on every tab', async () => {
  await openPage(page, 'recalls');
  const heading = await page.textContent('#page_title');
  for (const tab of ['recallsList', 'recallsReopen', 'newRecall']) {
    await page.click(`.tablinks[data-divToShow="${tab}"]`);
    assert.equal(await page.textContent('#page_title'), heading);
  }
});

test('opening the server tab asks for the server status again', async () => {
  await openPage(page, 'configurations');
  const commands = watchCommands(page);
  await page.click('[data-divToShow="lanAccess"]');
  await commands.sent('lan_server_status');
  await page.waitForTimeout(200);
  assert.equal(commands.count('lan_server_status'), 1);
});
