import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, createUser, localeTexts, logIn, openMainPage, openPage, ownerNick, ownerPassword, screenshot } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

usePageFrame({
  async prepare() {
    await openMainPage(frame);
    await createUser(page, {
      nick_name: 'giulia',
      password_hash: 'password1',
      first_name: 'Giulia',
      last_name: 'Neri',
      role: 'banco',
    });
  },
});

async function settledHome() {
  await page.locator('#dash_kpis .kpi-card').first().waitFor();
  await page.waitForFunction(() =>
    [...document.querySelectorAll('.dash-chart')].every((box) => box.querySelector('.chart-empty') || window.Chart?.getChart(box.querySelector('canvas'))));
  await page.evaluate(() => document.fonts.ready);
}

// What each chart box shows: its empty-chart texts, or the colour of its axis labels.
function chartBoxes() {
  return page.$$eval('.dash-chart', (boxes) => boxes.map((box) => {
    const chart = window.Chart.getChart(box.querySelector('canvas'));
    const empty = [...box.querySelectorAll('.chart-empty')].map((element) => element.textContent);
    return chart ? { ticks: chart.options.scales?.x?.ticks?.color ?? null } : { empty };
  }));
}

function theme() {
  return page.evaluate(() => [document.body.dataset.theme, document.getElementById('themeToggleIcon').textContent]);
}

test('the theme switch applies at once, redraws the charts, and persists', async () => {
  assert.deepEqual(await theme(), ['dark', '🌙']);
  await page.evaluate(() => document.fonts.ready);
  await screenshot(page, 'login-dark.png');

  await logIn(page, 'giulia', 'password1');
  await settledHome();
  await screenshot(page, 'home-dark.png');
  const darkBoxes = await chartBoxes();

  await page.evaluate(() => {
    window.themeEvents = 0;
    window.addEventListener('app:theme', () => window.themeEvents++);
  });
  await page.click('#themeToggle');
  assert.deepEqual(await theme(), ['light', '☀️']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(237, 243, 232)');
  await page.waitForFunction(() => window.themeEvents === 1);
  await settledHome();
  const lightBoxes = await chartBoxes();
  assert.equal(lightBoxes.length, 5);
  lightBoxes.forEach((box, index) => {
    if (box.empty) assert.deepEqual(box.empty, darkBoxes[index].empty, 'one empty-chart text per box');
    else if (box.ticks) assert.equal(box.ticks, '#5b6a5e', 'axis labels in the light theme');
  });
  await screenshot(page, 'home-light.png');

  const stored = await call(page, 'get_configurations');
  assert.equal(stored.find((row) => row.key === 'theme').value, 'light');

  await openMainPage(frame);
  assert.deepEqual(await theme(), ['light', '☀️']);
  await page.evaluate(() => document.fonts.ready);
  await screenshot(page, 'login-light.png');
});

test('a language change re-labels the visible page at once', async () => {
  await openMainPage(frame);
  await logIn(page, ownerNick, ownerPassword);
  await page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
  await openPage(page, 'configurations');
  await page.locator('#companyLanguage option[value="en"]').waitFor({ state: 'attached' });
  const [italian, english, german] = await Promise.all(['it', 'en', 'de'].map(localeTexts));
  assert.equal(await page.textContent('#defaultOpen'), italian['dati-aziendali']);

  await page.selectOption('#companyLanguage', 'en');
  await page.locator('#defaultOpen').filter({ hasText: english['dati-aziendali'] }).waitFor();
  await page.locator('label[for="companyLanguage"]').filter({ hasText: english['configurations-language'] }).waitFor();
  await page.waitForFunction(() => document.getElementById('companyLanguage')?.value === 'en');

  // The event alone re-labels what is on display, without reopening the page.
  await call(page, 'set_locale', { locale: 'de' });
  await page.locator('#ud_exit').filter({ hasText: german.exit }).waitFor({ state: 'attached' });
  assert.equal(await page.textContent('#defaultOpen'), german['dati-aziendali']);
  const stored = await call(page, 'get_configurations');
  assert.equal(stored.find((row) => row.key === 'quorbel_language_desktop').value, 'de');
});

test('a language answer older than the last locale event is dropped', async () => {
  await openMainPage(frame);
  await logIn(page, ownerNick, ownerPassword);
  await openPage(page, 'configurations');
  await page.locator('#companyLanguage option[value="en"]').waitFor({ state: 'attached' });
  const german = await localeTexts('de');

  // The load after the choice of English asks for the language; its answer is
  // held until a later change to German has come, then given as it was.
  let holding = true;
  let heldAnswer;
  const asked = new Promise((resolve) => { heldAnswer = resolve; });
  await page.route('**/__shell/invoke', (route) => {
    if (!holding || route.request().postDataJSON().name !== 'get_locale') return route.fallback();
    holding = false;
    heldAnswer(route);
  });
  try {
    await page.selectOption('#companyLanguage', 'en');
    const held = await asked;
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    await call(page, 'set_locale', { locale: 'de' });
    await page.waitForFunction(() => document.documentElement.lang === 'de');
    await held.fulfill({ json: { ok: true, value: 'en' } });

    // The settings page opens again after the load, with its language choice.
    await page.waitForFunction(() => document.getElementById('companyLanguage')?.value === 'de');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    assert.equal(await page.textContent('#defaultOpen'), german['dati-aziendali']);
  } finally {
    await page.unrouteAll();
    await call(page, 'set_locale', { locale: 'it' });
  }
});
