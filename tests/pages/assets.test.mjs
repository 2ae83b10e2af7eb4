import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, logIn, openMainPage, ownerNick, ownerPassword } from './support/frame.mjs';
import { asks, clickAnswering, fill, openAssets, row, rows } from './support/assets_page.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { sql } from './registry_support.mjs';

// Run as markup it would show a dialog; the page must show it as text.
const hostileName = '<img src=x onerror=alert(1)>';

usePageFrame({
  async prepare() {
    await openMainPage(frame);
    await logIn(page, ownerNick, ownerPassword);
    await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
  },
});

test('the department form checks, saves, edits and deactivates departments', async () => {
  await openAssets();
  assert.equal(await page.locator('#departments').isVisible(), true);

  await fill({ departmentCode: 'P', departmentName: 'Pasticceria' });
  await page.click('#departmentSaveButton');
  await page.locator('#message p', { hasText: texts['msg-code-min-2'] }).waitFor();
  assert.equal(await page.locator('#departmentCode').evaluate((input) => input.classList.contains('input_red_bkground')), true);

  await fill({ departmentCode: ' PAS ', departmentName: hostileName, departmentDescription: '' });
  assert.equal(await clickAnswering(true, page.locator('#departmentSaveButton')), texts['assets-department-saved']);
  assert.equal((await asks()).at(-1).text, texts['assets-ask-save-department']);
  await row('departmentsTableBody', 'PAS').waitFor();
  assert.deepEqual(await rows('departmentsTableBody'), [['PAS', hostileName, '', 'Sì']]);
  assert.equal(await page.locator('#departmentsTableBody img').count(), 0);
  assert.equal(await page.inputValue('#departmentCode'), '');

  await row('departmentsTableBody', 'PAS').locator('.fa-edit').click();
  assert.equal(await page.textContent('#departmentSaveButton'), 'AGGIORNA');
  await fill({ departmentName: 'Pasticceria' });
  await clickAnswering(true, page.locator('#departmentSaveButton'));
  await row('departmentsTableBody', 'Pasticceria').waitFor();
  assert.equal(await page.textContent('#departmentSaveButton'), 'AGGIUNGI');

  assert.equal(await clickAnswering(true, row('departmentsTableBody', 'PAS').locator('.fa-trash')),
    texts['assets-department-deleted']);
  const question = (await asks()).at(-1);
  assert.equal(question.text, texts['assets-ask-delete-department'].replace('{name}', 'Pasticceria'));
  assert.equal(question.title, 'Quorbel | Reparti');
  await row('departmentsTableBody', 'No').waitFor();
  assert.deepEqual(await page.$$eval('#equipmentDepartment option', (options) => options.map((o) => o.textContent)), ['—']);
});

test('equipment is saved with its department, edited and deactivated', async () => {
  await call(page, 'create_department', { department: { code: 'CUC', name: 'Cucina', description: null } });
  await openAssets('equipment');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'equipmentCode');

  await fill({ equipmentCode: 'F1', equipmentName: 'F' });
  await page.click('#equipmentSaveButton');
  await page.locator('#message p', { hasText: texts['msg-denominazione-min-2'] }).waitFor();

  await fill({
    equipmentCode: 'F1', equipmentName: 'Forno a tunnel', equipmentType: 'fryer', equipmentDepartment: 'Cucina',
    equipmentBrand: 'Rational', equipmentMaintenance: '0', equipmentPurchaseDate: '2024-05-02',
  });
  await page.selectOption('#equipmentDepartment', { label: 'Cucina' });
  assert.equal(await clickAnswering(true, page.locator('#equipmentSaveButton')), texts['assets-equipment-saved']);
  await row('equipmentTableBody', 'F1').waitFor();
  assert.deepEqual(await rows('equipmentTableBody'), [['F1', 'Forno a tunnel', 'Friggitrice', 'Cucina', 'Rational', '', '', '', 'Sì']]);
  const [stored] = await call(page, 'get_equipment');
  assert.equal(stored.purchase_date, '2024-05-02');
  assert.equal(stored.model, null);
  assert.equal(stored.maintenance_interval_days, 0);

  await row('equipmentTableBody', 'F1').locator('.fa-edit').click();
  assert.equal(await page.inputValue('#equipmentMaintenance'), '', 'a zero interval opens empty');
  assert.equal(await page.inputValue('#equipmentType'), 'fryer');
  await fill({ equipmentName: 'Friggitrice grande' });
  await clickAnswering(true, page.locator('#equipmentSaveButton'));
  await row('equipmentTableBody', 'Friggitrice grande').waitFor();
  assert.equal((await call(page, 'get_equipment'))[0].maintenance_interval_days, null);

  await clickAnswering(true, row('equipmentTableBody', 'F1').locator('.fa-trash'));
  assert.equal((await asks()).at(-1).title, 'Quorbel | Attrezzature');
  await row('equipmentTableBody', 'No').waitFor();

  // An item edited and left behind: the page opens again in add mode.
  await row('equipmentTableBody', 'F1').locator('.fa-edit').click();
  await openAssets('equipment');
  assert.equal(await page.textContent('#equipmentSaveButton'), 'AGGIUNGI');
  assert.equal(await page.inputValue('#equipmentCode'), '');
});

test('storage types are saved and a type in use cannot be deleted', async () => {
  await openAssets('storage-types');
  await fill({ storageTypeName: 'Frigo' });
  assert.equal(await clickAnswering(true, page.locator('#storageTypeSaveButton')), texts['assets-type-saved']);
  await fill({ storageTypeName: 'Congelatore' });
  await clickAnswering(true, page.locator('#storageTypeSaveButton'));
  await row('storageTypesTableBody', 'Congelatore').waitFor();
  assert.deepEqual(await rows('storageTypesTableBody'), [['Congelatore'], ['Frigo']]);

  await row('storageTypesTableBody', 'Congelatore').locator('.fa-edit').click();
  await fill({ storageTypeName: 'Frigo' });
  const refused = await clickAnswering(true, page.locator('#storageTypeSaveButton'));
  assert.equal(refused, texts['msg-error'].replace('{msg}', 'Tipologia già esistente. Scegli un nome diverso.'));
  assert.equal(await page.textContent('#storageTypeSaveButton'), 'AGGIORNA', 'a refused save keeps edit mode');
  await fill({ storageTypeName: 'Surgelati' });
  await clickAnswering(true, page.locator('#storageTypeSaveButton'));
  await row('storageTypesTableBody', 'Surgelati').waitFor();

  const [frigo] = (await call(page, 'get_all_storage_types')).filter((type) => type.name === 'Frigo');
  await call(page, 'save_storage_unit', { data: { id: 0, code: 'FR9', name: 'Frigo bar', storage_types: [frigo.id], created_by: 0 } });
  const message = await clickAnswering(true, row('storageTypesTableBody', 'Frigo').locator('.fa-trash'));
  assert.equal(message, texts['msg-error'].replace('{msg}',
    'Impossibile eliminare: la tipologia è associata a uno o più dispositivi di conservazione.'));
  assert.equal((await rows('storageTypesTableBody')).length, 2);
  await call(page, 'delete_storage_unit', { id: (await call(page, 'get_storage_units'))[0].id });
});

test('storage units are saved with their types and ranges, edited and deleted', async () => {
  await openAssets('storage');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'deviceIdentifier');
  await page.locator('#storageTypesContainer label', { hasText: 'Frigo' }).locator('input').check();
  await fill({ deviceIdentifier: 'FR1', deviceName: 'Frigo uno', devicePosition: '' });
  await page.locator('#storageStorageTempMin').pressSequentially('-2.5');
  assert.equal(await page.inputValue('#storageStorageTempMin'), '-2,5');
  await fill({ storageStorageTempMax: '4' });
  assert.equal(await clickAnswering(true, page.locator('#deviceSaveButton')), 'Dispositivo inserito correttamente');
  await row('devicesTableBody', 'FR1').waitFor();
  assert.deepEqual(await rows('devicesTableBody'), [['FR1', 'Frigo uno', 'Frigo', '', '-2,50', '4,00']]);
  const [unit] = await call(page, 'get_storage_units');
  assert.equal(unit.room_location, '');
  assert.equal(unit.min_temperature, -2.5);

  await page.click('#deviceSaveButton');
  await page.locator('#message p', { hasText: texts['assets-identifier-min-3'] }).waitFor();

  await row('devicesTableBody', 'FR1').locator('.fa-edit').click();
  assert.equal(await page.locator('#storageTypesContainer label', { hasText: 'Frigo' }).locator('input').isChecked(), true);
  await fill({ storageStorageTempMin: '0', storageStorageTempMax: '' });
  assert.equal(await clickAnswering(true, page.locator('#deviceSaveButton')), 'Dispositivo aggiornato correttamente');
  await row('devicesTableBody', '0,00').waitFor();
  await row('devicesTableBody', 'FR1').locator('.fa-edit').click();
  assert.equal(await page.inputValue('#storageStorageTempMin'), '', 'a zero minimum opens empty');
  assert.equal(await page.inputValue('#storageStorageTempMax'), '0', 'a zero maximum opens as 0');

  assert.equal(await clickAnswering(true, row('devicesTableBody', 'FR1').locator('.fa-trash')), texts['assets-device-removed']);
  assert.equal((await asks()).at(-1).text, texts['assets-ask-delete-device'].replace('{name}', 'Frigo uno'));
  await page.locator('#devicesTableBody tr').first().waitFor({ state: 'detached' });
});

test('maintenance plans target equipment or storage, are saved, reactivated and deactivated', async () => {
  await call(page, 'create_equipment', { equipment: { code: 'M1', name: 'Impastatrice', equipment_type: 'mixer' } });
  const [frigo] = (await call(page, 'get_all_storage_types')).filter((type) => type.name === 'Frigo');
  await call(page, 'save_storage_unit', { data: { id: 0, code: 'CEL', name: 'Cella', storage_types: [frigo.id], created_by: 0 } });
  await openAssets('maintenance');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'maintTargetType');
  assert.deepEqual(await page.$$eval('#maintEquipment option', (options) => options.map((o) => o.textContent)),
    ['—', 'Impastatrice'], 'only active equipment');
  assert.equal(await page.locator('#maintStorage').isVisible(), false);

  await fill({ maintIntervalDays: '30' });
  await page.click('#maintPlanSaveButton');
  await page.locator('#message p', { hasText: texts['assets-select-equipment-storage'] }).waitFor();

  await fill({ maintTargetType: 'storage' });
  assert.equal(await page.locator('#maintEquipment').isVisible(), false);
  await page.selectOption('#maintStorage', { label: 'Cella' });
  await fill({ maintType: 'calibration', maintIntervalDays: '0' });
  await page.click('#maintPlanSaveButton');
  await page.locator('#message p', { hasText: texts['assets-interval-days-invalid'] }).waitFor();

  await fill({ maintIntervalDays: '1.5' });
  const bridge = await clickAnswering(true, page.locator('#maintPlanSaveButton'));
  assert.equal(bridge, texts['msg-error'].replace('{msg}',
    'invalid args `plan` for command `create_maintenance_plan`: invalid type: floating point `1.5`, expected i64'));

  await fill({ maintIntervalDays: '90', maintNotes: 'Sonda' });
  await page.selectOption('#maintResponsible', { index: 1 });
  assert.equal(await clickAnswering(true, page.locator('#maintPlanSaveButton')), texts['assets-maint-plan-saved']);
  await row('maintenancePlansTableBody', 'Cella').waitFor();
  const [plan] = await rows('maintenancePlansTableBody');
  assert.deepEqual([plan[0], plan[1], plan[2], plan[4], plan[5]], ['Conserv.: Cella', 'Taratura', '90', 'Sonda', 'Sì']);
  assert.equal((await call(page, 'get_maintenance_plans'))[0].description, null);

  assert.equal(await clickAnswering(true, row('maintenancePlansTableBody', 'Cella').locator('.fa-trash')),
    texts['assets-plan-deleted']);
  await row('maintenancePlansTableBody', 'No').waitFor();
  await row('maintenancePlansTableBody', 'Cella').locator('.fa-edit').click();
  assert.equal(await page.inputValue('#maintTargetType'), 'storage');
  assert.equal(await page.inputValue('#maintIntervalDays'), '90');
  await clickAnswering(true, page.locator('#maintPlanSaveButton'));
  await row('maintenancePlansTableBody', 'Sì').waitFor();
});

test('the deep link opens the maintenance log, whose entries are saved, edited and deleted', async () => {
  await openAssets('maintenance-log');
  assert.equal(await page.locator('#maintenance-log').isVisible(), true);
  assert.equal(await page.locator('#departments').isVisible(), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'logPerformedAt');
  assert.deepEqual(await page.$$eval('#logEquipment option', (options) => options.map((o) => o.textContent)),
    ['—', 'Impastatrice']);

  await page.selectOption('#logEquipment', { label: 'Impastatrice' });
  await fill({ logDescription: 'x' });
  await page.click('#maintLogSaveButton');
  await page.locator('#message p', { hasText: texts['assets-description-min-2'] }).waitFor();
  await fill({ logDescription: 'Cambio cinghia' });
  await page.click('#maintLogSaveButton');
  await page.locator('#message p', { hasText: texts['assets-exec-date'] }).waitFor();

  await fill({ logType: 'corrective', logPerformedAt: '2026-03-01', logCost: '0', logPartsReplaced: 'Cinghia' });
  assert.equal(await clickAnswering(true, page.locator('#maintLogSaveButton')), texts['assets-maint-entry-saved']);
  assert.equal((await asks()).at(-1).text, texts['assets-ask-save-maint-entry']);
  await row('maintenanceLogsTableBody', 'Impastatrice').waitFor();
  assert.deepEqual(await rows('maintenanceLogsTableBody'),
    [['Attrezz.: Impastatrice', 'Correttiva', 'Cambio cinghia', '', '01/03/2026', '0,00']]);

  await row('maintenanceLogsTableBody', 'Impastatrice').locator('.fa-edit').click();
  assert.equal(await page.textContent('#maintLogSaveButton'), 'AGGIORNA');
  assert.equal(await page.inputValue('#logCost'), '', 'a zero cost opens empty');
  assert.equal(await clickAnswering(true, page.locator('#maintLogSaveButton')), texts['assets-maint-entry-saved']);
  assert.equal(await page.textContent('#maintLogSaveButton'), 'SALVA');
  const [entry] = await call(page, 'get_maintenance_logs');
  assert.equal(entry.cost, null);
  assert.equal(entry.next_due_date, null);

  assert.equal(await clickAnswering(true, row('maintenanceLogsTableBody', 'Impastatrice').locator('.fa-trash')),
    texts['assets-entry-deleted']);
  assert.equal((await asks()).at(-1).title, 'Quorbel | Log manutenzioni');
  await row('maintenanceLogsTableBody', 'Impastatrice').waitFor({ state: 'detached' });
  await page.locator('#maintenanceLogsPager .window-count', { hasText: /^0 di 0$/ }).waitFor();
});

test('the maintenance log comes latest first a window at a time, and a deletion reads the window again', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO maintenance_logs (equipment_id, maintenance_type, description, performed_at, created_by)
    SELECT (SELECT MIN(id) FROM equipment), 'preventive', printf('Intervento %02d', i),
      date('2025-01-01', '+' || (i / 2) || ' days'), 1 FROM n;`);
  await openAssets('maintenance-log');
  const count = (text) => page.locator('#maintenanceLogsPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const descriptions = async () => (await rows('maintenanceLogsTableBody')).map((cells) => cells[2]);
  await count('50 di 60');
  // The later log first on the same day.
  assert.deepEqual((await descriptions()).slice(0, 3), ['Intervento 60', 'Intervento 59', 'Intervento 58']);
  assert.equal((await descriptions()).at(-1), 'Intervento 11');
  await page.click('#maintenanceLogsPager .window-more');
  await count('60 di 60');
  assert.equal((await descriptions()).at(-1), 'Intervento 01');

  assert.equal(await clickAnswering(true, row('maintenanceLogsTableBody', 'Intervento 02').locator('.fa-trash')),
    texts['assets-entry-deleted']);
  await count('59 di 59');
  assert.deepEqual((await descriptions()).slice(-2), ['Intervento 03', 'Intervento 01']);
});

test('a "no" to the question saves nothing', async () => {
  await openAssets('storage-types');
  await fill({ storageTypeName: 'Dispensa' });
  await clickAnswering(false, page.locator('#storageTypeSaveButton'));
  await page.waitForFunction(() => document.getElementById('message').textContent === '');
  assert.equal((await call(page, 'get_all_storage_types')).some((type) => type.name === 'Dispensa'), false);
  assert.equal(await page.inputValue('#storageTypeName'), 'Dispensa');
});
