import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, openMainPageWithOwnerCompany } from './support/frame.mjs';
import { notice, openAsOwner, recorded, sql, tableRows } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

usePageFrame({
  async prepare() {
    await openMainPageWithOwnerCompany(frame);
    await openAsOwner(frame, 'configurations');
    await page.locator('#allergensTableBody tr').first().waitFor({ state: 'attached' });
  },
});

async function clickWithYes(selector) {
  await frame.host.scriptDialogs([true]);
  await page.click(selector);
}

async function fill(fields) {
  for (const [id, value] of Object.entries(fields)) await page.fill('#' + id, value);
}

test('the allergens tab lists the reference list', async () => {
  await page.click('[data-divToShow="allergens"]');
  const rows = await tableRows(page, 'allergensTableBody');
  assert.equal(rows.length, 14);
  assert.deepEqual(rows[0].slice(1, 3), ['Anidride solforosa e solfiti', 'Additivi']);
});

test('issue categories and types are recorded, edited and removed from their tab', async () => {
  await page.click('[data-divToShow="issues"]');
  await fill({ 'issue-category-code': ' TE ', 'issue-category-name': 'Temperatura', 'issue-category-descrption': '   ' });
  assert.equal(await notice(page, () => clickWithYes('#issue-category-add-button')), texts['configurations-issue-cat-saved']);
  await page.locator('#issue-category-table-body tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'issue-category-table-body'))[0].slice(0, 3), ['TE', 'Temperatura', '']);
  assert.equal(await sql(frame, "SELECT IFNULL(description, 'null') FROM issue_categories"), 'null');

  // A category typed by hand must be one of the list; nothing is sent otherwise.
  const asked = (await recorded(frame, 'ask')).length;
  await fill({ 'issue-type-category': 'temperatura', 'issue-type-code': 'AL', 'issue-type-name': 'Alta' });
  assert.equal(await notice(page, () => page.click('#issue-type-add-button')), texts['configurations-issue-type-select-cat']);
  assert.equal((await recorded(frame, 'ask')).length, asked);

  await fill({ 'issue-type-category': 'Temperatura' });
  assert.equal(await notice(page, () => clickWithYes('#issue-type-add-button')), texts['configurations-issue-type-saved']);
  await fill({ 'issue-type-category': 'Temperatura', 'issue-type-code': 'AL', 'issue-type-name': 'Altra' });
  assert.equal(await notice(page, () => clickWithYes('#issue-type-add-button')),
    texts['msg-error'].replace('{msg}', 'Codice tipo già in uso. Scegli un codice diverso.'));

  await page.click('#issue-type-table-body td[data-action="edit"]');
  assert.equal(await page.inputValue('#issue-type-category'), 'Temperatura');
  assert.equal(await page.textContent('#issue-type-add-button'), 'AGGIORNA');
  await call(page, 'delete_issue_type', { issueTypeId: 1 });
  await fill({ 'issue-type-name': 'Alta temperatura' });
  assert.equal(await notice(page, () => clickWithYes('#issue-type-add-button')), texts['configurations-issue-type-saved']);
  assert.equal(await sql(frame, "SELECT name || '/' || active FROM issue_types"), 'Alta temperatura/1',
    'saving an edited type sends it active');

  await clickWithYes('#issue-category-table-body td[data-action="remove"]');
  await page.locator('#message p').filter({ hasText: texts['configurations-issue-cat-deleted'] }).waitFor();
  assert.equal((await recorded(frame, 'ask')).at(-1), texts['configurations-delete-cat-confirm'].replace('{name}', 'Temperatura'));
  assert.equal(await sql(frame, 'SELECT active FROM issue_categories'), '0');
});

test('units of measure are added with the page checks and removed', async () => {
  await page.click('[data-divToShow="units"]');
  await fill({ umName: 'Chilogrammo', umSymbol: 'kcal' });
  await page.selectOption('#umType', 'weight');
  assert.equal(await notice(page, () => clickWithYes('#umAddButton')), texts['configurations-um-added']);
  await page.locator('#unitsTableBody tr').first().waitFor();
  assert.deepEqual((await tableRows(page, 'unitsTableBody'))[0].slice(1, 4), ['Chilogrammo', 'kcal', 'Peso']);

  for (const [fields, key] of [
    [{ umName: 'Li', umSymbol: 'l' }, 'configurations-um-name-symbol'],
    [{ umName: 'CHILOGRAMMO', umSymbol: 'kg' }, 'configurations-um-exists-name'],
    [{ umName: 'Caloria', umSymbol: 'CA' }, 'configurations-um-exists-symbol'],
  ]) {
    await fill(fields);
    assert.equal(await notice(page, () => page.click('#umAddButton')), texts[key]);
  }
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM units_of_measure'), '1');

  await clickWithYes('#unitsTableBody td[data-id]');
  await page.locator('#message p').filter({ hasText: texts['configurations-um-removed'] }).waitFor();
  await page.locator('#unitsTableBody tr').first().waitFor({ state: 'detached' });
});
