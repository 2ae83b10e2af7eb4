import assert from 'node:assert/strict';
import { test } from 'node:test';
import { sql } from './registry_support.mjs';
import { axeFindings, trackCommands } from './support/axe.mjs';
import { delivery, deliveryPartiesSql, line } from './support/deliveries.mjs';
import {
  call, clearMessage, localeTexts, logIn, openMainPage, openPage, ownerNick, ownerPassword, recordOwnerCompany,
} from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

let commands;

// A catering business, so that every navigation entry is on display, with a
// delivery, a department and some equipment, so that lists draw their rows
// and row actions.
async function recordBusiness() {
  await recordOwnerCompany(page, { company_category: '3' });
  await sql(frame, deliveryPartiesSql);
  await call(page, 'login', { nick: ownerNick, password: ownerPassword });
  await call(page, 'receive_delivery',
    { data: delivery('DDT-1', '2029-01-10', 'P1', [line('8001', 'Farina', 'A-1'), line('8002', 'Zucchero', 'A-2')]) });
  await call(page, 'create_department', { department: { code: 'CUC', name: 'Cucina', description: null } });
  await call(page, 'create_equipment', { equipment: { code: 'M1', name: 'Impastatrice', equipment_type: 'mixer' } });
}

usePageFrame({
  async prepare() {
    await page.setViewportSize({ width: 1280, height: 800 });
    commands = trackCommands(page);
    await openMainPage(frame);
    await recordBusiness();
  },
});

function describe(findings) {
  return findings.map((finding) => `${finding.where}: ${finding.rule} (${finding.impact}) ${finding.target}\n  `
    + finding.summary.replaceAll('\n', '\n  ')).join('\n');
}

async function check(where) {
  await commands.settled();
  return (await axeFindings(page)).map((finding) => ({ where, ...finding }));
}

// A page opened afresh, once its start is over and nothing it asked for is
// still on its way.
async function openSettled(name) {
  await openPage(page, name);
  await commands.settled();
}

// The tabs of the page on display, in the order of its tab bar.
function tabsOnDisplay() {
  return page.$$eval('.tablinks', (buttons) => buttons
    .filter((button) => button.offsetParent !== null)
    .map((button) => button.getAttribute('data-divToShow')));
}

async function sweepPages(theme) {
  const findings = [];
  const pages = await page.$$eval('#navbar button[data-page]', (buttons) => buttons
    .filter((button) => button.offsetParent !== null)
    .map((button) => button.dataset.page));
  assert.equal(pages.length, 13, 'a catering business shows every page');
  for (const name of pages) {
    await openSettled(name);
    const tabs = await tabsOnDisplay();
    if (tabs.length === 0) findings.push(...await check(`${theme} ${name}`));
    for (const tab of tabs) {
      await page.locator(`.tablinks[data-divToShow="${tab}"]`).click();
      findings.push(...await check(`${theme} ${name}/${tab}`));
    }
  }
  await page.click('#userMenuButton');
  findings.push(...await check(`${theme} user panel`));
  await page.click('#userMenuButton');
  for (const kind of ['bkGreen', 'bkOrange', 'bkRed', 'bkTransparent']) {
    await page.evaluate(async (kind) => {
      const { message } = await import('/scripts/message.js');
      message.loadMessage('Notizia di prova', message[kind], false, 60000);
    }, kind);
    findings.push(...await check(`${theme} notice ${kind}`));
  }
  await clearMessage(page);
  return findings;
}

// Every stop on the way shows where the keyboard is (past the last stop the
// focus leaves the document for a press, and comes back at the top).
async function pressTabUntil(isThere, description) {
  for (let presses = 0; presses < 80; presses++) {
    await page.keyboard.press('Tab');
    const mark = await page.evaluate(() => {
      if (document.activeElement === document.body) return null;
      const style = getComputedStyle(document.activeElement);
      return { element: document.activeElement.id || document.activeElement.outerHTML.slice(0, 80),
        outline: `${style.outlineStyle} ${style.outlineWidth}` };
    });
    if (mark) assert.equal(mark.outline, 'solid 2px', `focus mark of ${mark.element}`);
    if (await page.evaluate(isThere)) return;
  }
  assert.fail(`the keyboard never reached ${description}`);
}

function focused() {
  return page.evaluate(() => document.activeElement.id || document.activeElement.className);
}

test('every page and tab passes the accessibility engine in both themes', async () => {
  const findings = [];
  await openMainPage(frame);
  findings.push(...await check('dark login'));
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
  findings.push(...await sweepPages('dark'));

  await page.click('#themeToggle');
  findings.push(...await sweepPages('light'));
  await openMainPage(frame);
  findings.push(...await check('light login'));
  await call(page, 'set_configuration', { key: 'theme', value: 'dark' });

  assert.equal(findings.length, 0, '\n' + describe(findings));
});

test('a worker logs in, opens the user menu, edits a row and saves it from the keyboard alone', async () => {
  await openMainPage(frame);
  await page.keyboard.type(ownerNick);
  await page.keyboard.press('Enter');
  await page.keyboard.type(ownerPassword);
  await page.keyboard.press('Enter');
  await page.locator('#dash_kpis .kpi-card').first().waitFor();

  // From the top of the document, the first stop of the keyboard skips the navigation bar.
  await page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
  });
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'skip_to_content');
  assert.ok(await page.locator('#skip_to_content').evaluate((link) => link.getBoundingClientRect().top >= 0), 'shown once reached');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  assert.ok(await page.evaluate(() => document.getElementById('app').contains(document.activeElement)), 'next stop is in the page');

  // The header's icons are announced by what they do, not by their glyphs.
  assert.equal(await page.getByRole('button', { name: 'Cambia tema', exact: true }).count(), 1);
  assert.equal(await page.getByRole('button', { name: 'Utente', exact: true }).count(), 1);
  await pressTabUntil(() => document.activeElement.id === 'userMenuButton', 'the user menu');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#userMenuButton', 'aria-expanded'), 'true');
  await page.locator('#ud_exit').waitFor();
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'ud_exit');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#user_data'), false);
  assert.equal(await focused(), 'userMenuButton');

  await pressTabUntil(() => document.activeElement.dataset.page === 'assets', 'the assets entry');
  await page.keyboard.press('Enter');
  await page.locator('#departmentsTableBody tr', { hasText: 'Cucina' }).waitFor();
  await pressTabUntil(() => document.activeElement.matches('#departmentsTableBody .fa-edit'),
    "the department's edit action");
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#departmentName'), 'Cucina');
  assert.equal(await focused(), 'departmentCode');

  await page.keyboard.press('Tab');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Cucina calda');
  await frame.host.scriptDialogs([true]);
  await pressTabUntil(() => document.activeElement.id === 'departmentSaveButton', 'the save button');
  await page.keyboard.press('Enter');
  await page.locator('#departmentsTableBody tr', { hasText: 'Cucina calda' }).waitFor();
  assert.deepEqual((await call(page, 'get_departments')).map((department) => department.name), ['Cucina calda']);
});

test("the document's language and the controls' names follow the desktop language", async () => {
  const [italian, english] = await Promise.all(['it', 'en'].map(localeTexts));
  await openMainPage(frame);
  assert.equal(await page.getAttribute('html', 'lang'), 'it');
  assert.equal(await page.getAttribute('#login_user_name', 'aria-label'), italian['login-user-name-label']);
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
  await openSettled('assets');

  await call(page, 'set_locale', { locale: 'en' });
  await page.waitForFunction(() => document.documentElement.lang === 'en');
  assert.deepEqual(await page.$$eval('#notification_container button, #navbar button', (buttons) => buttons.map((button) => button.title)),
    [english['theme-toggle'], english['user-menu'], ...['home', 'producers', 'customers', 'assets', 'lots-in', 'temperature',
      'own-foods', 'menu', 'sales', 'recalls', 'traceability', 'documents', 'configurations'].map((name) => english[`nav-${name}`])]);
  // Rows drawn after the change name their actions in the new language.
  await openSettled('assets');
  assert.equal(await page.getAttribute('#departmentsTableBody .fa-edit', 'aria-label'), english['action-edit']);

  await call(page, 'set_locale', { locale: 'it' });
  await page.waitForFunction(() => document.documentElement.lang === 'it');
  assert.equal(await page.getAttribute('#home', 'title'), 'DASHBOARD');
});

// The navigation bar scrolls on its own, which cuts whatever is drawn past
// its edges: the ring of the entry the keyboard is on lies inside the entry.
test('the navigation entry the keyboard is on shows its whole ring on a lit background', async () => {
  await openMainPage(frame);
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
  await pressTabUntil(() => document.activeElement.matches('#navbar button[data-page="assets"]'), 'the assets entry');
  const ring = await page.evaluate(() => {
    const entry = document.activeElement;
    const style = getComputedStyle(entry);
    const accent = document.createElement('div');
    accent.style.color = 'var(--ck-accent)';
    document.body.append(accent);
    const accentColour = getComputedStyle(accent).color;
    accent.remove();
    const box = entry.getBoundingClientRect();
    const bar = document.getElementById('navbar').getBoundingClientRect();
    const offset = Number.parseFloat(style.outlineOffset);
    const reach = Number.parseFloat(style.outlineWidth) + offset;
    return { colour: style.outlineColor === accentColour, lit: style.backgroundColor !== 'rgba(0, 0, 0, 0)',
      inside: box.left - reach >= bar.left && box.right + reach <= bar.right };
  });
  assert.deepEqual(ring, { colour: true, lit: true, inside: true });
});
