import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { openAsOwner, recorded, sql, waitForDialog, waitForRecorded } from './registry_support.mjs';

const seeded = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'internal', 'Forno <i>Nostro</i>', 1);
INSERT INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, storage_min_temp,
                   storage_max_temp, created_by) VALUES (30, '30', 'Pizza <b>margherita</b>', 1, 2, 20, 'IT', 0, 4.5, 1);
INSERT INTO food_allergens (food_id, allergen_id) VALUES (30, 7), (30, 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'L0040', 30, 'internal', '2026-03-01', '2099-03-04', 1, 1, 1);`;

const mmToPx = 96 / 25.4;

usePageFrame({
  async prepare() {
    await sql(frame, seeded);
    await openAsOwner(frame, 'home');
    await page.locator('#dash_kpis .kpi-card').first().waitFor();
  },
});

function runLabelAction() {
  return page.evaluate(() => import('./scripts/label-print.js').then((module) => module.printLabel(40, 'Pizza')));
}

// Runs the label action of the own-production list and answers the window.
async function printLabel() {
  const opened = frame.context.waitForEvent('page');
  await runLabelAction();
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
    'LOTTO L0040PREP 01/03/2026SCAD 04/03/2099',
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

// The shown lines of the label that lie partly outside its box: those the
// paper's edge would cut.
function linesOutside(card) {
  return card.evaluate((label) => {
    const paper = label.getBoundingClientRect();
    return [...label.querySelectorAll('.lc, .lc.lotline > span')]
      .filter((line) => {
        const box = line.getBoundingClientRect();
        if (box.width === 0 && box.height === 0) return false;
        return box.top < paper.top || box.bottom > paper.bottom + 0.5 || box.left < paper.left
          || box.right > paper.right + 0.5;
      })
      .map((line) => line.textContent);
  });
}

test('a crowded label shrinks its lines together so that the expiry date still shows', async () => {
  await sql(frame, `
UPDATE companies SET legal_name = 'Antico Forno e Pasticceria dei Fratelli Esposito di Castellammare' WHERE id = 20;
UPDATE foods SET name = 'Focaccia ripiena di mortadella, stracciatella e granella di pistacchio' WHERE id = 30;
INSERT INTO food_allergens (food_id, allergen_id) VALUES (30, 2), (30, 3), (30, 4), (30, 5), (30, 6), (30, 8);
INSERT OR REPLACE INTO label_templates (id, name, code, paper_width_mm, paper_height_mm, orientation, available_fields,
                                        created_by)
  VALUES (1, 'Etichetta alimento 60x40', 'S', 60, 40, 'portrait', '', 1), (2, 'Barattolo 50x30', 'B', 50, 30, 'portrait', '', 1);`);
  const label = await printLabel();
  const card = label.locator('.label-card');
  for (const [template, height] of [['1', 40], ['2', 30]]) {
    await label.selectOption('#labelTemplate', template);
    const box = await card.boundingBox();
    assert.ok(Math.abs(box.height - height * mmToPx) < 1, `${height} mm high: ${JSON.stringify(box)}`);
    assert.deepEqual(await linesOutside(card), [], `${height} mm high`);
    assert.match(await card.locator('.lc.lotline').textContent(), /SCAD 04\/03\/2099/);
    await screenshot(label, `label-crowded-${template}.png`);
  }
});

test('the label writes its dates as the desktop language does', async () => {
  await page.evaluate(() => { document.documentElement.lang = 'en'; });
  try {
    const label = await printLabel();
    assert.match(await label.locator('.lc.lotline').textContent(), /PREP 03\/01\/2026SCAD 03\/04\/2099$/);
  } finally {
    await page.evaluate(() => { document.documentElement.lang = 'it'; });
  }
});

test('a label of a lot no longer in use is printed only once the user says so', async () => {
  const cases = [
    { state: 'recalled', sql: 'UPDATE lots SET status_id = 5 WHERE id = 40',
      question: 'Il lotto L0040 è RITIRATO: stampare comunque l\'etichetta?' },
    { state: 'expired', sql: "UPDATE lots SET status_id = 1, expiration_date = date('now', 'localtime', '-1 day') WHERE id = 40",
      question: 'Il lotto L0040 è SCADUTO: stampare comunque l\'etichetta?' },
  ];
  const created = async () => (await windowEvents()).filter((entry) => entry.window === 'create').length;
  for (const { state, sql: change, question } of cases) {
    await sql(frame, change);
    const [asked, windows] = [(await recorded(frame, 'ask')).length, await created()];
    await frame.host.scriptDialogs([false]);
    await runLabelAction();
    await waitForDialog(frame, 'ask', question, asked);
    assert.equal(await created(), windows, `no label window for a ${state} lot`);
  }
  await frame.host.scriptDialogs([true]);
  const label = await printLabel();
  assert.match(await label.locator('.lc.lotline').textContent(), /^LOTTO L0040/);
});
