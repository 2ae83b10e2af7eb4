import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import {
  builtInPassword, call, createUser, logIn, messageText, openMainPage, ownerNick, ownerPassword, ownerPasswordSql, sql,
  templateDatabase,
} from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

usePageFrame();

beforeEach(async () => {
  await openMainPage(frame);
});

async function ownerRow() {
  const users = await call(page, 'get_users');
  return users.find((user) => user.nick_name === ownerNick);
}

test('a wrong password is refused in red, counted, and the frame stays closed', async () => {
  const before = (await ownerRow()).failed_login_attempts;
  await logIn(page, ownerNick, 'not-the-password');
  assert.equal(await messageText(page), 'Invalid credentials');
  assert.equal(await page.locator('#message').evaluate((area) => area.style.backgroundImage), 'linear-gradient(rgb(160, 0, 10), rgb(160, 0, 10))');
  assert.equal(await page.locator('#navbar').evaluate((nav) => getComputedStyle(nav).display), 'none');
  assert.equal(await page.inputValue('#login_user_password'), 'not-the-password');
  assert.equal((await ownerRow()).failed_login_attempts, before + 1);
});

test('an inactive user is refused', async () => {
  await createUser(page, {
    nick_name: 'ex-cassa',
    password_hash: 'password1',
    first_name: 'Ex',
    last_name: 'Cassa',
    role: 'cassa',
    active: 0,
  });
  await logIn(page, 'ex-cassa', 'password1');
  assert.equal(await messageText(page), 'Unauthorized');
  assert.equal(await page.locator('#notification_container').evaluate((area) => getComputedStyle(area).display), 'none');
});

test('a user logs in with blanks around the name and reaches the home page', async () => {
  await createUser(page, {
    nick_name: 'mario',
    password_hash: 'password1',
    first_name: 'Mario',
    last_name: 'Rossi',
    role: 'cuoco',
  });
  await logIn(page, '  mario ', ' password1 ');
  await page.locator('#dash_kpis .kpi-card').first().waitFor();
  assert.equal(await page.textContent('#page_title'), 'DASHBOARD');
  assert.equal(await page.textContent('#dashGreetingUser'), 'Mario Rossi');
  assert.equal(await page.locator('#navbar').evaluate((nav) => getComputedStyle(nav).display), 'flex');
  assert.deepEqual(await page.$$eval('#navbar .active_menu', (icons) => icons.map((icon) => icon.parentElement.dataset.page)), ['home']);
  await page.click('#notification_container .fa-user');
  await page.locator('#ud_role').filter({ hasText: 'ROLE: cuoco' }).waitFor();
  assert.equal(await page.locator('.kpi-card').count(), 6);

  // A page the build does not have is reported; the frame is not nested into itself.
  await page.evaluate(() => window.openPage('pagina-inesistente'));
  assert.equal(await messageText(page), 'Impossibile caricare la pagina: pagina-inesistente');
  assert.equal(await page.locator('#navbar').count(), 1);
});

test('the owner without an owner company lands on the first-run form', async () => {
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#message p').filter({ hasText: texts['configurations-welcome'] }).waitFor();
  const visibleTabs = await page.$$eval('.tablinks', (tabs) => tabs.filter((tab) => tab.offsetParent).map((tab) => tab.textContent));
  assert.deepEqual(visibleTabs, [texts['dati-aziendali']]);
  assert.equal(await page.locator('#companyData').isVisible(), true);
  assert.equal(await page.locator('#navbar').evaluate((nav) => getComputedStyle(nav).display), 'none');
  assert.equal(await page.locator('#message').evaluate((area) => area.style.backgroundImage),
    'linear-gradient(rgba(0, 90, 0, 0.6), rgba(0, 90, 0, 0.6))');
});

test('the first log-in with the built-in password chooses a new one before anything else', async () => {
  await sql(frame, `ATTACH '${templateDatabase}' AS template; UPDATE users SET password_hash =
    (SELECT password_hash FROM template.users WHERE nick_name = '${ownerNick}') WHERE nick_name = '${ownerNick}';`);
  try {
    await logIn(page, ownerNick, builtInPassword);
    await page.locator('#login_new_password1').waitFor();
    assert.equal(await page.textContent('#login_new_password_prompt'), texts['login-new-password-prompt']);
    assert.equal(await page.locator('#login_button').isVisible(), false);
    assert.equal(await page.locator('#navbar').evaluate((nav) => getComputedStyle(nav).display), 'none');
    assert.equal(await page.getAttribute('#app', 'data-opened-page'), 'login');

    const choose = async (first, second) => {
      await page.fill('#login_new_password1', first);
      await page.press('#login_new_password1', 'Enter');
      await page.fill('#login_new_password2', second);
      await page.press('#login_new_password2', 'Enter');
    };
    const shown = (key) => page.locator('#message p').filter({ hasText: texts[key] }).waitFor();
    await choose('corta', 'corta');
    await shown('configurations-password-min');
    await choose('password-nuova-1', 'password-nuova-2');
    await shown('configurations-password-mismatch');
    await choose('password-nuova-1', 'password-nuova-1');
    await shown('configurations-welcome');
    assert.equal(await page.locator('#companyData').isVisible(), true);

    await assert.rejects(call(page, 'login', { nick: ownerNick, password: builtInPassword }), /Invalid credentials/);
    assert.equal((await call(page, 'login', { nick: ownerNick, password: 'password-nuova-1' })).nick_name, ownerNick);
  } finally {
    await sql(frame, ownerPasswordSql);
  }
});
