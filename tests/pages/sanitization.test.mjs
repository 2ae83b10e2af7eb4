import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, logIn, openMainPage, ownerNick, ownerPassword } from './support/frame.mjs';
import { asks, clickAnswering, fill, openAssets, row, rows } from './support/assets_page.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { checkDialogHoldsKeys, sql } from './registry_support.mjs';

usePageFrame({
  async prepare() {
    await openMainPage(frame);
    await logIn(page, ownerNick, ownerPassword);
    await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
    await call(page, 'create_equipment', { equipment: { code: 'F1', name: 'Forno', equipment_type: 'oven' } });
    await call(page, 'create_equipment', { equipment: { code: 'F2', name: 'Vecchio forno', equipment_type: 'oven' } });
    await call(page, 'delete_equipment', { equipmentId: 2 });
    await call(page, 'create_issue_category', { category: { code: 'IG', name: 'Igiene', description: null } });
    for (const [code, name] of [['RS', 'Residui'], ['OD', 'Odore']]) {
      await call(page, 'create_issue_type', { issueType: { issue_category_id: 1, code, name } });
    }
  },
});

function options(select) {
  return page.$$eval(`#${select} option`, (all) => all.map((option) => option.textContent));
}

function refusal(text) {
  return texts['msg-error'].replace('{msg}', text);
}

async function waitForMessage(key) {
  await page.locator('#message p', { hasText: texts[key] }).waitFor();
}

function issueRow(index) {
  return page.locator('#logSanIssuesContainer .issue-row').nth(index);
}

async function addIssue(type, description, { action = '', resolved = false } = {}) {
  await page.click('#logSanAddIssue');
  const added = page.locator('#logSanIssuesContainer .issue-row').last();
  if (type) await added.locator('.issue-type').selectOption({ label: type });
  await added.locator('.issue-description').fill(description);
  await added.locator('.issue-action').fill(action);
  if (resolved) await added.locator('.issue-resolved').check();
}

test('a plan is checked, saved on an area, edited and deactivated', async () => {
  await openAssets('sanitization');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sanName');
  assert.deepEqual(await options('sanEquipment'), ['—', 'Forno'], 'only active equipment');
  assert.equal(await page.locator('#sanArea').isVisible(), false);

  await fill({ sanName: 'Forno giornaliero', sanIntervalDays: '1' });
  await page.click('#sanAddButton');
  await waitForMessage('assets-select-equipment-area');

  await fill({ sanTargetType: 'area', sanArea: '  Sala  ', sanName: ' X ' });
  assert.equal(await page.locator('#sanEquipment').isVisible(), false);
  await page.click('#sanAddButton');
  await waitForMessage('msg-name-min-2');
  await fill({ sanName: 'Sala pranzo', sanIntervalDays: '0' });
  await page.click('#sanAddButton');
  await waitForMessage('assets-interval-days-invalid');

  await fill({ sanIntervalDays: '7', sanType: 'deep_cleaning', sanNotes: 'Pavimenti' });
  await page.selectOption('#sanResponsible', { index: 1 });
  assert.equal(await clickAnswering(true, page.locator('#sanAddButton')), texts['assets-sanit-plan-saved']);
  assert.equal((await asks()).at(-1).text, texts['assets-ask-save-sanit-plan']);
  await row('sanitizationTableBody', 'Sala pranzo').waitFor();
  const [plan] = await rows('sanitizationTableBody');
  assert.deepEqual([plan[0], plan[1], plan[2], plan[3], plan[5], plan[6]],
    ['Area: Sala', 'Sala pranzo', 'Pulizia profonda', '7', 'Pavimenti', 'Sì']);
  const [stored] = await call(page, 'get_sanitization_plans');
  assert.deepEqual([stored.area, stored.equipment_id, stored.storage_unit_id], ['Sala', null, null]);
  assert.deepEqual(await options('logSanPlan'), ['—', 'Sala pranzo']);
  assert.equal(await page.inputValue('#sanName'), '');

  await row('sanitizationTableBody', 'Sala pranzo').locator('.fa-edit').click();
  assert.equal(await page.textContent('#sanAddButton'), 'AGGIORNA');
  assert.equal(await page.inputValue('#sanTargetType'), 'area');
  assert.equal(await page.inputValue('#sanArea'), 'Sala');
  await fill({ sanTargetType: 'equipment' });
  await page.selectOption('#sanEquipment', { label: 'Forno' });
  await clickAnswering(true, page.locator('#sanAddButton'));
  await row('sanitizationTableBody', 'Attrezz.: Forno').waitFor();
  assert.equal((await call(page, 'get_sanitization_plans'))[0].area, null);
  assert.equal(await page.textContent('#sanAddButton'), 'AGGIUNGI');

  assert.equal(await clickAnswering(true, row('sanitizationTableBody', 'Sala pranzo').locator('.fa-trash')),
    texts['assets-plan-deleted']);
  const question = (await asks()).at(-1);
  assert.equal(question.text, texts['assets-ask-delete-sanit-plan'].replace('{name}', 'Sala pranzo'));
  assert.equal(question.title, 'Quorbel | Sanificazioni');
  await row('sanitizationTableBody', 'No').waitFor();
  assert.deepEqual(await options('logSanPlan'), ['—'], 'an inactive plan is not offered to the log');
});

test('a log is recorded with two issues, edited, refused by the back end and deleted', async () => {
  await openAssets('sanitization-log');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'logSanPerformedAt');
  await page.selectOption('#logSanEquipment', { label: 'Forno' });
  await page.click('#logSanAddButton');
  await waitForMessage('assets-sanit-who');
  await page.selectOption('#logSanPerformedBy', { index: 1 });
  await page.click('#logSanAddButton');
  await waitForMessage('assets-sanit-date');
  await fill({ logSanPerformedAt: '2026-03-01', logSanOutcome: 'conforme' });
  await page.click('#logSanAddButton');
  await waitForMessage('assets-sanit-verify-date');
  await fill({ logSanOutcome: '', logSanProductsUsed: 'Cloro', logSanNextDue: '2026-03-08' });

  await addIssue('Residui', 'Residui sul piano', { action: 'Ripetuta' });
  await addIssue('Odore', 'Odore di muffa', { resolved: true });
  // A row with only a type: the save stops and says so instead of dropping it.
  await addIssue('Residui', '  ');
  await page.click('#logSanAddButton');
  await page.locator('#message p', { hasText: texts['assets-sanit-issue-incomplete'].replace('{row}', '3') }).waitFor();
  assert.equal(await issueRow(2).locator('.issue-description')
    .evaluate((input) => input.classList.contains('input_red_bkground')), true);
  assert.deepEqual(await call(page, 'get_sanitization_logs'), []);
  await issueRow(2).locator('.issue-remove').click();
  await page.click('#logSanAddIssue'); // left wholly empty: no issue at all

  assert.equal(await clickAnswering(true, page.locator('#logSanAddButton')), texts['assets-sanit-saved']);
  assert.equal((await asks()).at(-1).text, texts['assets-ask-save-sanit']);
  await row('sanitizationLogTableBody', 'Forno').waitFor();
  const [saved] = await call(page, 'get_sanitization_logs');
  assert.deepEqual(await rows('sanitizationLogTableBody'),
    [['Attrezz.: Forno', 'Giornaliera', saved.performed_by_name, '01/03/2026', 'Da verificare', '2 (1 aperti)']]);
  assert.equal(await page.locator('#logSanIssuesContainer .issue-row').count(), 0);
  const owner = await call(page, 'get_logged_user');
  assert.deepEqual(saved.issues.map((issue) => [issue.issue_type_name, issue.description, issue.resolved,
    issue.resolved_by]), [['Residui', 'Residui sul piano', 0, null], ['Odore', 'Odore di muffa', 1, owner.id]]);
  assert.match(saved.issues[1].resolved_at, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  assert.equal(saved.next_due_date, '2026-03-08');

  await row('sanitizationLogTableBody', 'Forno').locator('.issues-cell').click();
  await page.locator('#sanLogDetailModal.open').waitFor();
  const detail = await page.$$eval('#sanLogDetailBody table', (tables) =>
    tables.map((table) => [...table.tBodies[0].rows].map((tr) => [...tr.cells].map((cell) => cell.textContent))));
  assert.deepEqual(detail[0].slice(0, 3), [['Riferimento', 'Attrezz.: Forno'], ['Piano', '—'], ['Tipo', 'Giornaliera']]);
  assert.deepEqual(detail[1], [['Residui', 'Residui sul piano', 'Ripetuta', 'Aperto'], ['Odore', 'Odore di muffa', '—', 'Risolto']]);
  await page.click('#sanLogDetailClose');
  await page.locator('#sanLogDetailModal.open').waitFor({ state: 'detached' });
  await row('sanitizationLogTableBody', 'Forno').locator('.issues-cell').click();
  await page.locator('#sanLogDetailModal.open').waitFor();
  await checkDialogHoldsKeys(page, '#sanLogDetailModal');

  await row('sanitizationLogTableBody', 'Forno').locator('.fa-edit').click();
  assert.equal(await page.textContent('#logSanAddButton'), 'AGGIORNA');
  assert.equal(await page.locator('#logSanIssuesContainer .issue-row').count(), 2);
  await issueRow(0).locator('.issue-resolved').check();
  await page.selectOption('#logSanVerifiedBy', { index: 1 });
  await clickAnswering(true, page.locator('#logSanAddButton'));
  assert.equal(await page.textContent('#message p'),
    refusal('Se la sanificazione è stata verificata indica anche l\'esito (conforme/non conforme).'));
  assert.equal(await page.textContent('#logSanAddButton'), 'AGGIORNA', 'a refused save keeps the form');

  await fill({ logSanOutcome: 'conforme', logSanVerifiedAt: '2026-03-02' });
  assert.equal(await clickAnswering(true, page.locator('#logSanAddButton')), texts['assets-sanit-saved']);
  await row('sanitizationLogTableBody', 'Conforme').waitFor();
  assert.equal(await row('sanitizationLogTableBody', 'Forno').locator('.issues-cell').textContent(), '2');
  const [updated] = await call(page, 'get_sanitization_logs');
  assert.ok(updated.issues[0].id > saved.issues[1].id, 'the issues are stored again');
  assert.equal(updated.issues[0].resolved_by, owner.id);
  assert.equal(updated.issues[1].resolved_at, saved.issues[1].resolved_at, 'an earlier resolution is kept');

  assert.equal(await clickAnswering(true, row('sanitizationLogTableBody', 'Forno').locator('.fa-trash')),
    texts['assets-entry-deleted']);
  assert.equal((await asks()).at(-1).title, 'Quorbel | Log sanificazioni');
  await row('sanitizationLogTableBody', 'Forno').waitFor({ state: 'detached' });
  await page.locator('#sanitizationLogPager .window-count', { hasText: /^0 di 0$/ }).waitFor();
});

test('the logs come latest first a window at a time, and a save reads the window again', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO sanitization_logs (area, sanitization_type, performed_by, performed_at, notes)
    SELECT printf('Zona %02d', i), 'daily', 1, date('2025-01-01', '+' || (i / 2) || ' days'), 'serie' FROM n;`);
  await openAssets('sanitization-log');
  const count = (text) => page.locator('#sanitizationLogPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const areas = async () => (await rows('sanitizationLogTableBody')).map((cells) => cells[0]);
  await count('50 di 60');
  // The later log first on the same day.
  assert.deepEqual((await areas()).slice(0, 3), ['Area: Zona 60', 'Area: Zona 59', 'Area: Zona 58']);
  assert.equal((await areas()).at(-1), 'Area: Zona 11');
  await page.click('#sanitizationLogPager .window-more');
  await count('60 di 60');
  assert.equal((await areas()).at(-1), 'Area: Zona 01');

  // Editing a log beyond the first window, then saving it, reads again the rows in view.
  await row('sanitizationLogTableBody', 'Zona 03').locator('.fa-edit').click();
  assert.equal(await page.inputValue('#logSanArea'), 'Zona 03');
  await fill({ logSanPerformedBy: '1', logSanNotes: 'rivista' });
  assert.equal(await clickAnswering(true, page.locator('#logSanAddButton')), texts['assets-sanit-saved']);
  await count('60 di 60');
  assert.equal(await sql(frame, "SELECT notes FROM sanitization_logs WHERE area = 'Zona 03'"), 'rivista');
});

test('scrolling alone reaches the oldest log, the scroll bar sized to the whole list from the first window', async () => {
  await sql(frame, `DELETE FROM sanitization_logs;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)
    INSERT INTO sanitization_logs (area, sanitization_type, performed_by, performed_at, notes)
    SELECT printf('Zona %03d', i), 'daily', 1, date('2020-01-01', '+' || i || ' days'), 'serie' FROM n;`);
  await openAssets('sanitization-log');
  const count = (text) => page.locator('#sanitizationLogPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await count('50 di 900');
  const { listHeight, rowHeight } = await page.evaluate(() => {
    const body = document.getElementById('sanitizationLogTableBody');
    const spacer = body.closest('table').nextElementSibling;
    return { listHeight: body.getBoundingClientRect().height + spacer.getBoundingClientRect().height,
      rowHeight: body.getBoundingClientRect().height / body.rows.length };
  });
  assert.ok(Math.abs(listHeight - 900 * rowHeight) < rowHeight, `${listHeight} px for 900 rows of ${rowHeight} px`);

  await page.evaluate(() => document.getElementById('sanitizationLogPager').scrollIntoView({ block: 'end' }));
  await count('900 di 900');
  assert.equal((await rows('sanitizationLogTableBody')).at(-1)[0], 'Area: Zona 001');
  assert.equal(await page.locator('#sanitizationLogPager .window-more').isVisible(), false);
});
