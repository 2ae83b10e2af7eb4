import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { openAsOwner, sql } from './registry_support.mjs';

function ymd(date) {
  const pad = (number) => String(number).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const today = ymd(new Date());

// A bought lot of flour with 12.5 in stock and not yet placed, a blocked lot,
// a sale and a delivery today, an open temperature incident and readings.
const seeded = `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (20, 'supplier', 'Molino Rossi', 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '30', 'Farina', 1, 1, 20, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by) VALUES
  (40, 'a', 20, 'F-01', 30, 'incoming', '', 1, 1, 1), (41, 'b', 20, 'F-02', 30, 'incoming', '', 1, 4, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) VALUES
  (40, 'incoming', 12.5, '${today}', 1, 'delivery_document', 1, '${today}', 1);
INSERT INTO sales (customer_id, sale_date) VALUES (20, '${today}');
INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) VALUES ('1', '${today}', 20, '${today}');
INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES (1, 'F', 'Frigo', 0, 4, 1);
INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature) VALUES
  (1, 1, '${today} 08:00:00', 3), (1, 1, '${today} 09:00:00', 7);
INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, description) VALUES (1, '${today}', 7, 'x');`;

usePageFrame({
  async prepare() {
    await sql(frame, seeded);
    await openAsOwner(frame, 'home');
    await page.locator('#dash_kpis .kpi-card').first().waitFor();
    await page.locator('#dash_alerts .alert-item').first().waitFor();
    await page.waitForFunction(() => ['chartSales', 'chartWarehouseCat', 'chartTemp']
      .every((id) => window.Chart?.getChart(document.getElementById(id))));
  },
});

test('the home page shows the live figures, alerts and charts', async () => {
  const cards = await page.$$eval('#dash_kpis .kpi-card', (all) => all.map((card) => [
    card.querySelector('.kpi-value').textContent, card.querySelector('.kpi-label').textContent, card.classList.contains('kpi-warn'),
  ]));
  assert.deepEqual(cards, [
    ['1', 'Lotti in giacenza', false],
    ['12,50', 'Giacenza (unità)', false],
    ['1', 'Consegne (mese)', false],
    ['1', 'Vendite (mese)', false],
    ['0', 'Produzioni (mese)', false],
    ['1', 'Lotti da gestire', true],
  ]);

  const banners = await page.$$eval('#dash_alerts .alert-item', (all) => all.map((banner) => [
    banner.className, banner.querySelector('.alert-count').textContent, banner.querySelector('.alert-text').textContent,
  ]));
  assert.deepEqual(banners, [
    ['alert-item alert-urgent', '1', '1 anomalia temperatura aperta'],
    ['alert-item alert-warning', '1', '1 lotto da gestire (bloccati/sospesi/richiamati)'],
    ['alert-item alert-warning', '1', '1 alimento in attesa di stoccaggio'],
  ]);

  const charts = await page.evaluate(() => Object.fromEntries(
    ['chartSales', 'chartDeliveries', 'chartProductions', 'chartWarehouseCat', 'chartTemp'].map((id) => {
      const chart = window.Chart.getChart(document.getElementById(id));
      return [id, { labels: chart.data.labels.length, data: chart.data.datasets[0].data }];
    })));
  assert.equal(charts.chartSales.labels, 12);
  assert.equal(charts.chartSales.data.at(-1), 1);
  assert.equal(charts.chartDeliveries.data.at(-1), 1);
  assert.deepEqual(charts.chartProductions.data, Array(12).fill(0));
  assert.deepEqual(charts.chartWarehouseCat.data, [12.5]);
  assert.deepEqual(charts.chartTemp.data, [1, 1]);
  await page.evaluate(() => document.fonts.ready);
  await screenshot(page, 'home-seeded.png');
});

test('an alert opens the page and tab where it is handled', async () => {
  await page.click('#dash_alerts .alert-item:has-text("stoccaggio")');
  await page.waitForFunction(() => document.querySelector('#navbar button[data-page="lots-in"] .active_menu'));
});
