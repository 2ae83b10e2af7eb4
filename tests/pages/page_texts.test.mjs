// What the pages write themselves follows the desktop language: fixed
// headings, tips, check-box labels, counts with their singular and plural,
// and dates and numbers in the language's own forms.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, localeTexts, logInAsOwner, openPage } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

usePageFrame({
  async prepare() {
    // The restaurant sector shows every page.
    await logInAsOwner(frame, { legal_name: 'Ristorante Prova', company_category: '3' });
    await page.locator('#app[data-opened-page="home"]').waitFor();
  },
  async cleanUp() {
    await call(page, 'set_locale', { locale: 'it' });
  },
});

async function useLocale(locale) {
  await call(page, 'set_locale', { locale });
  await page.waitForFunction((locale) => document.documentElement.lang === locale, locale);
}

// Page, element, and the key of the text it shows.
const FIXED_TEXTS = [
  ['menu', '.gast-tip [data-i18n]', 'menu-production-tip'],
  ['recalls', '.recall-tips [data-i18n]', 'recalls-tip'],
  ['recalls', 'label:has(#recallAuthority)', 'authority-notified'],
  ['traceability', 'label:has(#lotActionAuthority)', 'authority-notified'],
  ['lots-in', 'label:has(#lotActionAuthority)', 'authority-notified'],
  ['own-foods', '#compositionHeading', 'ownfood-recipe-composition'],
  ['own-foods', '#compositionTable th:nth-child(2)', 'lotin-food-in-list-barcode-th'],
  ['own-foods', '#compositionTable th:nth-child(4)', 'lotin-food-in-list-um-th'],
  ['own-foods', '#ingredientsTable th:first-child', 'item-name-th'],
  ['temperature', 'h2[data-i18n="temperature-date-operator"]', 'temperature-date-operator'],
  ['temperature', 'h2[data-i18n="temperature-device-temperature"]', 'temperature-device-temperature'],
  ['configurations', '#help [data-i18n="help-guide-intro"]', 'help-guide-intro'],
  ['configurations', '.lan-help [data-i18n]', 'lan-help-text'],
];

test('the fixed texts of the pages follow the desktop language', async () => {
  for (const locale of ['en', 'it']) {
    await useLocale(locale);
    const texts = await localeTexts(locale);
    for (const [name, selector, key] of FIXED_TEXTS) {
      await openPage(page, name);
      const shown = (await page.locator(selector).first().textContent()).trim();
      assert.equal(shown, texts[key].trim(), `${locale}: ${name} ${selector}`);
    }
  }
});

// The shared formats, as every page and print uses them.
function formatted(calls) {
  return page.evaluate(async (calls) => {
    const formats = await import('/scripts/formats.js');
    return calls.map(([name, ...args]) => formats[name](...args));
  }, calls);
}

test('dates, numbers and counts take the forms of the desktop language', async () => {
  const calls = [
    ['formatDate', '2027-01-07'],
    ['formatDate', '2027-01-07 09:05:00'],
    ['formatDateTime', '2027-01-07 09:05:00'],
    ['formatDateTime', '2027-01-07'],
    ['formatQuantity', 1719187.314],
    ['formatQuantity', 3],
    ['formatQuantity', null],
    ['formatDate', ''],
    ['countText', 'checks-count', 1],
    ['countText', 'checks-count', 0],
    ['countText', 'checks-count', 12000],
  ];
  const expected = {
    it: ['07/01/2027', '07/01/2027', '07/01/2027, 09:05', '07/01/2027', '1719187,31', '3,00', '', '',
      '1 controllo', '0 controlli', '12.000 controlli'],
    en: ['01/07/2027', '01/07/2027', '01/07/2027, 09:05 AM', '01/07/2027', '1719187.31', '3.00', '', '',
      '1 check', '0 checks', '12,000 checks'],
    de: ['07.01.2027', '07.01.2027', '07.01.2027, 09:05', '07.01.2027', '1719187,31', '3,00', '', '',
      '1 Kontrolle', '0 Kontrollen', '12.000 Kontrollen'],
  };
  for (const [locale, results] of Object.entries(expected)) {
    await useLocale(locale);
    assert.deepEqual(await formatted(calls), results, locale);
  }
});
