import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { openAsOwner, sql, waitForRecorded } from './registry_support.mjs';

const seeded = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'internal', 'Forno <i>Nostro</i>', 1);
INSERT INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, storage_min_temp,
                   storage_max_temp, created_by) VALUES (30, '30', 'Pizza <b>margherita</b>', 1, 2, 20, 'IT', 0, 4.5, 1);
INSERT INTO food_allergens (food_id, allergen_id) VALUES (30, 7), (30, 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'L0040', 30, 'internal', '2026-03-01', '2026-03-04', 1, 1, 1);`;

const mmToPx = 96 / 25.4;

usePageFrame({
  async prepare() {
    await sql(frame, seeded);
    await openAsOwner(frame, 'home');
    await page.locator('#dash_kpis .kpi-card').first().waitFor();
  },
});

// Runs the label action of the own-production list and answers the window.
async function printLabel() {
  const opened = frame.context.waitForEvent('page');
  await page.evaluate(() => import('./scripts/label-print.js').then((module) => module.printLabel(40, 'Pizza')));
  const labelPage = await opened;
  await labelPage.locator('.label-card').first().waitFor();
  return labelPage;
}

async function windowEvents() {
  return (await frame.host.record()).filter((entry) => entry.window);
}

test('a label is drawn at its real size, in as many copies as asked, and printed', async () => {
  const label = await printLabel();
  const created = (await windowEvents()).filter((entry) => entry.window === 'create');
  assert.deepEqual(created.map(({ label: name, url, title, width, height }) => ({ name, url, title, width, height })), [
    { name: 'print-food-label', url: 'pages/label/label.html', title: 'Etichetta - Pizza', width: 460, height: 620 },
  ]);
  assert.equal(await label.title(), 'Etichetta alimento');
  assert.equal(await label.inputValue('#labelTemplate'), '1');

  const card = label.locator('.label-card');
  const box = await card.boundingBox();
  assert.ok(Math.abs(box.width - 60 * mmToPx) < 1 && Math.abs(box.height - 40 * mmToPx) < 1, JSON.stringify(box));
  assert.equal(await card.getAttribute('data-format'), '60x40');
  assert.deepEqual(await card.locator('.lc').allTextContents(), [
    'Forno <i>Nostro</i>',
    'Pizza <b>margherita</b>',
    'ALLERGENI: Glutine, Latte',
    'Conservare 0 ÷ 4,5 °C',
    'LOTTO L0040PREP 2026-03-01SCAD 2026-03-04',
  ]);
  assert.equal(await card.locator('i').count(), 0, 'stored names are shown as text');
  await label.evaluate(() => document.fonts.ready);
  await screenshot(label, 'label-60x40.png');

  await label.fill('#copies', '3');
  assert.equal(await label.locator('.label-card').count(), 3);
  await label.fill('#copies', '');
  assert.equal(await label.locator('.label-card').count(), 1);

  await label.click('#printButton');
  const prints = await waitForRecorded(frame, (entry) => 'print' in entry);
  assert.deepEqual(prints.map((entry) => entry.print), ['print-food-label']);
});

test('another format redraws the label; the icon again replaces the window', async () => {
  await sql(frame, "INSERT INTO label_templates (name, code, paper_width_mm, paper_height_mm, orientation, available_fields, "
    + "created_by) VALUES ('Barattolo 50x30', 'B', 50, 30, 'portrait', '', 1)");
  const label = await printLabel();
  assert.deepEqual((await windowEvents()).slice(-3).map((entry) => entry.window), ['close', 'create', 'center']);
  const options = await label.$$eval('#labelTemplate option', (all) => all.map((option) => option.textContent));
  assert.deepEqual(options, ['Barattolo 50x30 (50×30 mm)', 'Etichetta alimento 60x40 (60×40 mm)']);
  assert.equal(await label.inputValue('#labelTemplate'), '1', 'the 60x40 format is chosen first');

  await label.selectOption('#labelTemplate', '2');
  const card = label.locator('.label-card');
  assert.equal(await card.getAttribute('data-format'), '50x30');
  assert.equal(await card.locator('.lc.company').isVisible(), false);
  const box = await card.boundingBox();
  assert.ok(Math.abs(box.width - 50 * mmToPx) < 1, JSON.stringify(box));
});
