// In English every page and tab speaks English: a tour of them all finds no
// word of the Italian texts that English does not share, outside the data
// of a new database and the few literals kept in Italian in every language.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import { call, localeTexts } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { logInToEveryPage, tourEveryPage } from './support/page_tour.mjs';

const words = (text) => text.toLowerCase().match(/\p{L}{2,}/gu) ?? [];

// The reference rows a new database holds (units, allergens, categories)
// are data, stored in Italian, not texts of the pages: their whole values
// are taken out of what the pages show before it is read.
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const seedDir = new URL('../../resources/db/seed/', import.meta.url);
const seedValues = readdirSync(seedDir)
  .flatMap((file) => [...readFileSync(new URL(file, seedDir), 'utf8').matchAll(/'((?:[^']|'')*)'/g)])
  .map((match) => match[1].replaceAll("''", "'")).filter((value) => /\p{L}{2,}/u.test(value))
  .sort((a, b) => b.length - a.length);
const seedPattern = new RegExp(`(?<!\\p{L})(?:${seedValues.map(escape).join('|')})(?!\\p{L})`, 'gu');
const withoutSeedValues = (text) => text.replace(seedPattern, ' ');

// Words kept in Italian whatever the language: the product's name and the
// guide's file name ("guida-quorbel.html"), which the pages show as its link.
const ALLOWED = new Set(['quorbel', 'guida']);

function vocabulary(texts) {
  return new Set(Object.values(texts).flatMap(words));
}

usePageFrame({
  async prepare() {
    await logInToEveryPage(frame);
    await call(page, 'set_locale', { locale: 'en' });
    await page.waitForFunction(() => document.documentElement.lang === 'en');
  },
  async cleanUp() {
    await call(page, 'set_locale', { locale: 'it' });
  },
});

// What a person reads on the page: the text on display, the hints of empty
// fields, the tooltips, the choices of the lists and the charts' legends.
function shownTexts() {
  return page.evaluate(() => {
    const visible = (element) => element.getClientRects().length > 0;
    const texts = [document.getElementById('page_title').innerText, document.getElementById('app').innerText];
    for (const element of document.querySelectorAll('#app [placeholder], #app [title], #navbar [title]')) {
      if (visible(element)) texts.push(element.getAttribute('placeholder') ?? '', element.getAttribute('title') ?? '');
    }
    for (const option of document.querySelectorAll('#app select option')) {
      if (visible(option.closest('select'))) texts.push(option.textContent);
    }
    // Charts of a page left behind stay registered; only those on display count.
    const charts = Object.values(window.Chart?.instances ?? {}).filter((chart) => chart.canvas.isConnected);
    for (const chart of charts) {
      texts.push(...(chart.data.labels ?? []).map(String), ...chart.data.datasets.map((dataset) => dataset.label ?? ''));
    }
    return texts.join('\n');
  });
}

test('every page and tab in English shows no Italian-only word', async () => {
  const english = vocabulary(await localeTexts('en'));
  const italianOnly = [...vocabulary(await localeTexts('it'))].filter((word) => !english.has(word) && !ALLOWED.has(word));
  const italian = new Set(italianOnly);
  const found = [];
  await tourEveryPage(page, async (stop) => {
    const shown = [...new Set(words(withoutSeedValues(await shownTexts())))].filter((word) => italian.has(word));
    if (shown.length > 0) found.push(`${stop}: ${shown.join(' ')}`);
  });
  assert.deepEqual(found, []);
});
