import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, logIn, openMainPage, ownerNick, ownerPassword } from './support/frame.mjs';
import { notice, recorded, sql } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

const validVat = 'IT01234567897';

usePageFrame();

function visibleTabs() {
  return page.$$eval('.sectionContainer .tab .tablinks',
    (buttons) => buttons.filter((button) => getComputedStyle(button).display !== 'none').map((button) => button.dataset.divtoshow));
}

function saveCompany() {
  return notice(page, async () => {
    await frame.host.scriptDialogs([true]);
    await page.click('#saveCompanyButton');
  });
}

test('the owner records the company on the first-run form, then changes it', async () => {
  await openMainPage(frame);
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#message p').filter({ hasText: texts['configurations-welcome'] }).waitFor();
  assert.deepEqual(await visibleTabs(), ['companyData']);
  assert.equal(await page.inputValue('#companyCategory'), '1');

  const refusals = [
    [{ companyVAT: validVat, companyName: '' }, 'configurations-vat-name-required'],
    [{ companyVAT: '01234567897', companyName: 'Gelateria Rossi' }, 'configurations-vat-invalid'],
    [{ companyVAT: validVat, companyGS1: ' 80123456 ' }, 'configurations-gs1-prefix-len'],
  ];
  const asked = (await recorded(frame, 'ask')).length;
  for (const [fields, key] of refusals) {
    for (const [id, value] of Object.entries(fields)) await page.fill('#' + id, value);
    await page.click('#saveCompanyButton');
    await page.locator('#message p').filter({ hasText: texts[key] }).waitFor();
  }
  assert.equal((await recorded(frame, 'ask')).length, asked, 'no question before the checks pass');

  await page.selectOption('#companyCategory', '2');
  await page.fill('#companyGS1', ' 8012345 ');
  await page.fill('#companyPec', ' rossi@pec.it ');
  await page.fill('#companyCity', ' Verona ');
  assert.equal(await saveCompany(), texts['configurations-company-saved']);
  assert.equal((await recorded(frame, 'ask')).at(-1), texts['configurations-save-company-confirm']);
  assert.equal(await page.locator('#navbar').evaluate((nav) => getComputedStyle(nav).display), 'flex');
  await page.waitForFunction(() => document.querySelectorAll('.sectionContainer .tab .tablinks:not([style*="none"])').length > 1);
  assert.ok((await visibleTabs()).includes('issues'));

  const owner = await call(page, 'get_owner_company_data');
  assert.equal(owner.id, 1);
  assert.equal(owner.company_type, 'internal');
  assert.equal(owner.tax_code, validVat);
  assert.equal(owner.notes, '');
  assert.equal(owner.city, 'Verona');
  assert.equal(owner.gs1_prefix, '8012345');
  assert.equal(owner.company_category, '2');

  // The page has read its data again (all tabs show), so the section now holds
  // the company and a second save changes it.
  await page.fill('#companyName', 'Gelateria Rossi & C.');
  await page.fill('#companyGS1', '');
  assert.equal(await saveCompany(), texts['configurations-company-saved']);
  assert.equal(await sql(frame, 'SELECT COUNT(*) || legal_name || pec FROM companies'), '1Gelateria Rossi & C.rossi@pec.it');
  assert.equal(await sql(frame, "SELECT value FROM configurations WHERE key = 'gs1_prefix'"), '');
});
