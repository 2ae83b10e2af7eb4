import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openMainPageWithOwnerCompany, openPage } from './support/frame.mjs';
import {
  checkDialogKeys, notice, openAsOwner, sql, tableRows, waitForRecorded, whilePrinting,
} from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

// Flour lot A-1 (10 kg) came from Molino Rossi, sugar lot B-1 from Zucchero
// spa in two deliveries (6 + 4 kg), 3 kg of it sold; fridge and freezer hold
// nothing yet.
usePageFrame({
  async prepare() {
    await openMainPageWithOwnerCompany(frame);
    await sql(frame, "INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'k', 'Chilogrammo', 'kg', 'weight');"
      + "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (100, 'supplier', 'Molino Rossi', 1),"
      + " (101, 'manufacturer', 'Pastificio', 1), (102, 'supplier', 'Zucchero spa', 1);"
      + "INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES"
      + " (100, 'f1', '8001', 'Farina', 100, 1, 101, 'IT', 1), (101, 'f2', '8002', 'Zucchero', 100, 1, 101, 'IT', 1);"
      + "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by) VALUES"
      + " (100, 'u1', 100, 'A-1', 100, 'incoming', '2030-01-01', 100, 1, 1), (101, 'u2', 102, 'B-1', 101, 'incoming', '2030-02-01', 100, 1, 1);"
      + "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) VALUES"
      + " (100, 'incoming', 10, 100, '2029-01-01 08:00:00', 1, 'delivery_document', 1, '', 1),"
      + " (101, 'incoming', 6, 100, '2029-01-01 08:00:00', 1, 'delivery_document', 1, '', 1),"
      + " (101, 'incoming', 4, 100, '2029-01-03 08:00:00', 2, 'delivery_document', 1, '', 1),"
      + " (101, 'sale', 3, 100, '2029-01-04 08:00:00', 1, 'sale', 1, '', 1);"
      + "INSERT INTO storage_units (id, code, name, created_by) VALUES (200, 'FR1', 'Frigo uno', 1), (201, 'CO1', 'Congelatore', 1)");
    await openAsOwner(frame, 'lots-in');
    await page.locator('#warehouseTableBody tr', { hasText: 'Farina' }).waitFor({ state: 'attached' });
  },
});

async function openStorageTab() {
  await page.click('.tablinks[data-divToShow="storage"]');
  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).waitFor();
  await page.locator('#storageTableBody .progress[data-state]').first().waitFor();
}

async function addPlacement(unitCode, quantity) {
  await page.selectOption('#storage_units', unitCode);
  await page.fill('#storageQT', quantity);
  await page.click('#allocate_lot_button');
}

test('a lot received twice is listed once and split over two storage units', async () => {
  await openStorageTab();
  const rows = await tableRows(page, 'storageTableBody');
  // By expiry; both still await storage.
  assert.deepEqual(rows.map((row) => row.slice(0, 6)), [
    ['A-1', '01/01/2030', 'Molino Rossi', 'Farina', '10,00 kg', '0,00%'],
    ['B-1', '01/02/2030', 'Zucchero spa', 'Zucchero', '10,00 kg', '0,00%'],
  ]);

  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).locator('td[data-action="edit"]').click();
  assert.equal(await page.inputValue('#storageReceivedQT'), '10,00');
  // Nothing beyond what is left, and each unit once.
  await addPlacement('FR1', '6');
  assert.equal(await notice(page, () => addPlacement('CO1', '4,5')), texts['lotsin-alloc-overflow']);
  assert.equal(await notice(page, () => addPlacement('FR1', '1')), texts['lotsin-storage-allocated-again']);
  assert.equal(await notice(page, () => addPlacement('CO1', 'abc')), texts['lotsin-enter-positive-number']);
  await addPlacement('CO1', '4');
  assert.equal(await page.inputValue('#storageStockedQT'), '10,00');

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#save_allocate_lot_button')), texts['lotsin-lot-allocated']);
  assert.equal(await sql(frame, 'SELECT group_concat(storage_unit_id || ":" || quantity) FROM lot_storage WHERE lot_id = 101'),
    '200:6.0,201:4.0');
  // The list starts whole, so it still shows the lot placed whole; the lots
  // awaiting storage no longer hold it.
  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).locator('.progress[data-state="full"]').waitFor();
  assert.equal(await page.locator('#storageTableBody tr', { hasText: 'B-1' }).locator('.progress__label').textContent(),
    '100,00%');
  await page.check('#storageAwaitingOnly');
  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).waitFor({ state: 'detached' });
  await page.locator('#storagePager .window-count', { hasText: /^1 di 1$/ }).waitFor();
  await page.uncheck('#storageAwaitingOnly');
  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).waitFor();
});

test('a panel emptied of its rows is not saved', async () => {
  await page.locator('#storageTableBody tr', { hasText: 'B-1' }).locator('td[data-action="edit"]').click();
  assert.equal(await page.isVisible('#allocate_lot_button'), false);
  for (let left = 2; left > 0; left -= 1) await page.locator('#lotStorageTableBody td[data-action="remove"]').first().click();
  await addPlacement('FR1', '2');
  await page.locator('#lotStorageTableBody td[data-action="remove"]').first().click();
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#save_allocate_lot_button')), texts['lotsin-storage-nothing-to-save']);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM lot_storage WHERE lot_id = 101'), '2');
});

test('the warehouse filters by producer and supplier and opens a food\'s movements', async () => {
  await page.click('.tablinks[data-divToShow="warehouse"]');
  const count = (text) => page.locator('#warehousePager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await count('2 di 2');
  assert.deepEqual(await tableRows(page, 'warehouseTableBody'), [
    ['8001', 'Farina', '10,00', '0,00', '10,00', ''],
    ['8002', 'Zucchero', '10,00', '3,00', '7,00', ''],
  ]);
  await page.fill('#warehouseFilterSupplier', 'Zucchero spa');
  await page.locator('#warehouseTableBody tr', { hasText: 'Farina' }).waitFor({ state: 'detached' });
  assert.deepEqual((await tableRows(page, 'warehouseTableBody')).map((row) => row[1]), ['Zucchero']);
  await page.fill('#warehouseFilterProducer', 'pastificio');
  await count('0 di 0');
  assert.deepEqual(await tableRows(page, 'warehouseTableBody'), [[texts['lotin-warehouse-no-match']]]);
  await page.fill('#warehouseFilterProducer', 'Pastificio');
  await count('1 di 1');
  await page.fill('#warehouseFilterDateFrom', '2029-01-03');

  await page.locator('#warehouseTableBody td[data-action="detail"]').click();
  await page.locator('#warehouseDetailModal').waitFor({ state: 'visible' });
  assert.equal(await page.textContent('#warehouseDetailTitle'), 'Zucchero (8002)');
  assert.deepEqual(await tableRows(page, 'warehouseDetailTableBody'), [
    ['Zucchero spa', 'B-1', '04/01/2029, 08:00', 'sale', '-3,00'],
    ['Zucchero spa', 'B-1', '03/01/2029, 08:00', 'incoming', '+4,00'],
  ]);
  await page.click('#warehouseDetailClose');
  await page.locator('#warehouseDetailModal').waitFor({ state: 'hidden' });
  await checkDialogKeys(page, '#warehouseDetailModal', page.locator('#warehouseTableBody td[data-action="detail"] button'));
});

test('the warehouse comes by food name a window at a time, searched and printed in the back end', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT 300 + i, 'w' || i, printf('7%03d', i), printf('Merce %02d', i), 100, 1, 101, 'IT', 1 FROM n;
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
    SELECT id, 'wl' || id, 100, 'M-' || id, id, 'incoming', '2030-01-01', 100, 1, 1 FROM foods WHERE id > 300;
    INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by)
    SELECT id, 'incoming', 2, 100, '2029-02-01 08:00:00', 9, 'delivery_document', 1, '', 1 FROM lots WHERE id > 300;`);
  await openAsOwner(frame, 'lots-in');
  await page.click('.tablinks[data-divToShow="warehouse"]');
  const count = (text) => page.locator('#warehousePager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const names = async () => (await tableRows(page, 'warehouseTableBody')).map((cells) => cells[1]);
  await count('50 di 62');
  assert.deepEqual((await names()).slice(0, 2), ['Farina', 'Merce 01']);
  assert.equal((await names()).at(-1), 'Merce 49');
  await page.click('#warehousePager .window-more');
  await count('62 di 62');
  assert.equal((await names()).at(-1), 'Zucchero');

  await page.fill('#warehouseSearch', '8002');
  await count('1 di 1');
  assert.deepEqual(await tableRows(page, 'warehouseTableBody'), [['8002', 'Zucchero', '10,00', '3,00', '7,00', '']]);
  await page.fill('#warehouseSearch', 'Merce 5');
  await count('10 di 10');
  await whilePrinting(page, () => page.click('#warehousePrintButton'), async () => {
    assert.deepEqual(await names(), Array.from({ length: 10 }, (_, i) => `Merce 5${i}`));
  });
  await page.fill('#warehouseSearch', 'nessuna merce così');
  await page.locator('#warehouseTableBody td', { hasText: texts['lotin-warehouse-no-match'] }).waitFor();
  await page.fill('#warehouseSearch', '');
  await count('50 di 62');
});

// Eleven hundred lot groups the search finds, every other one placed whole:
// the print holds them all, read in windows, a part of a thousand and one of
// a hundred, with every bar filled; they are laid out for paper only, and
// the list comes back on screen afterwards. A print whose dialog is closed
// without printing reads no second part. Each print, however it stops, is
// ended once its parts are over (the shell joins the parts of a file then).
test('the storage print holds every lot group the search finds, each with its bar', { timeout: 120000 }, async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
    SELECT 1000 + i, 'sl' || i, 102, printf('S-%04d', i), 101, 'incoming', '2031-01-01', 100, 1, 1 FROM n;
    INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by)
    SELECT id, 'incoming', 2, 100, '2029-03-01 08:00:00', 10, 'delivery_document', 1, '', 1 FROM lots WHERE id > 1000;
    INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date)
    SELECT id, 200, 2, '2029-03-01' FROM lots WHERE id > 1000 AND id % 2 = 0;`);
  await openAsOwner(frame, 'lots-in');
  await page.click('.tablinks[data-divToShow="storage"]');
  await page.fill('#storageSearch', 'S-');
  const windowShown = () => page.locator('#storagePager .window-count', { hasText: /^50 di 1100$/ }).waitFor();
  await windowShown();
  const shown = () => page.$eval('#storageTableBody', (body) => getComputedStyle(body).display);
  const printingCalls = async () => (await frame.host.record()).filter((entry) => entry.print || entry.printEnd);
  // What of the print `action` makes reached the shell, once the page ended it.
  const nextPrint = async (action) => {
    const before = await printingCalls();
    await action();
    await waitForRecorded(frame, (entry) => entry.printEnd, before.filter((entry) => entry.printEnd).length);
    return (await printingCalls()).slice(before.length).map((entry) => (entry.print ? 'part' : 'end'));
  };
  const printed = [];
  const calls = await nextPrint(() => whilePrinting(page, () => page.click('#storagePrintButton'), async (args, part) => {
    const rows = await page.$$eval('#storageTableBody tr', (rows) => rows.map((row) => ({
      lot: row.cells[0].textContent, state: row.querySelector('.progress')?.dataset.state ?? 'unfilled' })));
    assert.equal(args.options.part, part);
    assert.equal(rows.length, part === 1 ? 1000 : 100, `part ${part}`);
    printed.push(...rows);
    assert.equal(await shown(), 'none', 'read for paper, off the screen');
    await page.emulateMedia({ media: 'print' });
    try {
      assert.notEqual(await shown(), 'none', 'on paper');
    } finally {
      await page.emulateMedia({ media: null });
    }
  }, { parts: 2 }));
  assert.deepEqual(calls, ['part', 'part', 'end']);
  assert.equal(new Set(printed.map((row) => row.lot)).size, 1100, 'each group once');
  assert.ok(printed.every((row) => row.lot.startsWith('S-')));
  const placed = (state) => printed.filter((row) => row.state === state).length;
  assert.deepEqual([placed('full'), placed('empty')], [550, 550], 'every bar filled before printing');
  // After the print the list shows again the window the user had.
  await windowShown();
  assert.notEqual(await shown(), 'none');

  const cancelled = await nextPrint(() => whilePrinting(page, () => page.click('#storagePrintButton'), () => {}, { answer: false }));
  await windowShown();
  assert.deepEqual(cancelled, ['end'], 'a part printed after the dialog was closed');

  // Stopped while its first part prints, the print ends with that part.
  const stopped = await nextPrint(() => whilePrinting(page, () => page.click('#storagePrintButton'), async () => {
    assert.equal(await page.textContent('#storagePager .window-printing'), 'Stampa in corso…');
    await page.click('#storagePager .window-print-stop');
  }));
  await windowShown();
  assert.deepEqual(stopped, ['part', 'end'], 'a part printed after the print was stopped');
  assert.equal(await page.isVisible('#storagePager .window-print-stop'), false);
});

// The bars fill a moment after their rows are drawn: a page left before that
// takes its bars with it, and no fill reaches the page opened next.
test('leaving the storage tab before its bars fill leaves no fill behind', async () => {
  const errors = [];
  const heard = (error) => errors.push(error.message);
  page.on('pageerror', heard);
  try {
    await openPage(page, 'lots-in');
    await page.click('.tablinks[data-divToShow="storage"]');
    await page.locator('#storageTableBody .progress').first().waitFor();
    assert.equal(await page.locator('#storageTableBody .progress[data-state]').count(), 0, 'left before the fill');
    await openPage(page, 'own-foods');
    await page.waitForTimeout(1500);
  } finally {
    page.off('pageerror', heard);
  }
  assert.deepEqual(errors, []);
});
