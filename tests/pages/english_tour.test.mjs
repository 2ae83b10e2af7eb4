// In English and in German every page and tab speaks that language: a tour of
// them all finds no word of the Italian texts that the language does not
// share, outside the data of a new database and the few literals kept in
// Italian in every language.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import { call, clearMessage, localeTexts, openPage, sql } from './support/frame.mjs';
import { importFile } from './registry_support.mjs';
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

const italianVocabulary = vocabulary(await localeTexts('it'));

// The Italian words that `language` does not share.
async function italianOnlyIn(language) {
  const own = vocabulary(await localeTexts(language));
  return new Set([...italianVocabulary].filter((word) => !own.has(word) && !ALLOWED.has(word)));
}

const italianBesideEnglish = await italianOnlyIn('en');

// An address shown as a link is no text of any language.
const withoutAddresses = (text) => text.replace(/https?:\/\/\S+/g, ' ');

// The Italian-only words of `text`, once each.
function italianWordsIn(text, italian = italianBesideEnglish) {
  return [...new Set(words(withoutAddresses(withoutSeedValues(text))))].filter((word) => italian.has(word));
}

async function useLanguage(locale) {
  await call(page, 'set_locale', { locale });
  await page.waitForFunction((wanted) => document.documentElement.lang === wanted, locale);
}

// A few rows behind the row actions, the question boxes, the transfer panel,
// the print windows and the detail windows; their own names are not Italian.
const fixtures = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (901, 'kgt', 'Kilo', 'kgt', 'weight');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (901, 'supplier', 'Dairy Farm', 1);
INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES
  (901, 'CR1', 'Cold Room', 0, 4, 1), (902, 'FZ9', 'Deep Freezer', -22, -18, 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (901, '901', 'Brie', 901, 1, 901, 'FR', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
  VALUES (901, 'tour-901', 901, 'L901', 901, 'incoming', '2026-04-01', 901, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind,
  created_by, updated_at, updated_by) VALUES (901, 'incoming', 6, 901, '2026-03-01 08:00:00', 1, 'delivery_document', 1,
  '2026-03-01 08:00:00', 1);
INSERT INTO lot_storage (id, lot_id, storage_unit_id, quantity, start_date) VALUES (901, 901, 901, 6, '2026-03-01');
INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, description, corrective_action,
  responsible_user_id) VALUES (901, '2026-03-02 10:00:00', 9, 'Door', 'other_action', 1);
INSERT INTO departments (code, name, created_by) VALUES ('BAR', 'Bar', 1);
INSERT INTO issue_categories (code, name, created_by) VALUES ('HY', 'Hygiene', 1);
INSERT INTO issue_types (issue_category_id, code, name, created_by)
  SELECT id, 'DU', 'Dust', 1 FROM issue_categories WHERE code = 'HY';
INSERT INTO sanitization_logs (id, area, sanitization_type, performed_by, performed_at) VALUES (901, 'Hall', 'daily', 1, '2026-03-01');
INSERT INTO sanitization_issues (sanitization_log_id, issue_type_id, description)
  SELECT 901, id, 'Dust' FROM issue_types WHERE code = 'DU';
INSERT INTO menus (name, menu_type, created_by) VALUES ('Winter', 'carta', 1);`;

usePageFrame({
  async prepare() {
    await logInToEveryPage(frame);
    await sql(frame, fixtures);
    await useLanguage('en');
  },
  async cleanUp() {
    await call(page, 'set_locale', { locale: 'it' });
  },
});

// What a person reads on the page: the text on display, the hints of empty
// fields, the tooltips, the choices of the lists and the charts' legends.
function shownTexts(shown = page) {
  return shown.evaluate(() => {
    const visible = (element) => element.getClientRects().length > 0;
    // A print window is a document of its own, without the frame's content area.
    const app = document.getElementById('app');
    const root = app ? '#app' : 'body';
    const texts = app ? [document.getElementById('page_title').innerText, app.innerText]
      : [document.title, document.body.innerText];
    for (const element of document.querySelectorAll(`${root} [placeholder], ${root} [title], #navbar [title]`)) {
      if (visible(element)) texts.push(element.getAttribute('placeholder') ?? '', element.getAttribute('title') ?? '');
    }
    for (const option of document.querySelectorAll(`${root} select option`)) {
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

test('every page and tab in English and in German shows no Italian-only word', async () => {
  const found = [];
  for (const language of ['en', 'de']) {
    await useLanguage(language);
    const italian = await italianOnlyIn(language);
    await tourEveryPage(page, async (stop) => {
      const shown = italianWordsIn(await shownTexts(), italian);
      if (shown.length > 0) found.push(`${language} ${stop}: ${shown.join(' ')}`);
    });
  }
  await useLanguage('en');
  assert.deepEqual(found, []);
});

// Opens a page at a tab once its calls have been answered.
async function openAt(name, tab) {
  await openPage(page, name, tab);
  await page.locator(`.tablinks[data-divToShow="${tab}"]`).click();
}

// Clicks `target`, which opens a window of its own, and returns that window
// once `ready` is on it.
async function windowOpenedBy(target, ready) {
  const opened = frame.context.waitForEvent('page');
  await target.click();
  const shown = await opened;
  await shown.locator(ready).first().waitFor();
  return shown;
}

test('in English the question boxes, the transfer panel, the print windows and the detail and import windows speak English', async () => {
  const found = [];
  const check = (stop, text) => {
    const shown = italianWordsIn(text);
    if (shown.length > 0) found.push(`${stop}: ${shown.join(' ')}`);
  };
  const asked = async () => (await frame.host.record()).filter((entry) => entry.dialog === 'ask');
  const askedBefore = (await asked()).length;
  // Every question below is answered no, so nothing changes.
  const answerNo = () => frame.host.scriptDialogs([false]);

  await openAt('temperature', 'newAnomaly');
  await page.fill('#anomalyDevice', 'Cold Room');
  await page.fill('#anomalyDetectedValue', '9');
  await page.selectOption('#anomalyCorrectiveActions', 'transfer_food_action');
  await page.click('#corrective_btn');
  await page.locator('#device_foods_body td[data-action="move"]').click();
  await page.locator('#edit_foods_in_device_div').waitFor();
  check('temperature transfer', await shownTexts());

  await openAt('temperature', 'listAnomalies');
  const incident = page.locator('#anomaliesTable tr', { hasText: 'Cold Room' });
  await answerNo();
  await incident.locator('td[data-action="remove"]').click();
  await incident.locator('td[data-action="detail"]').click();
  await page.locator('#anomalyDetailModal:not(.hidden)').waitFor();
  check('incident detail', await shownTexts());
  const sheet = await windowOpenedBy(page.locator('#anomalyDetailPrint'), '#printStatus:not(:empty)');
  check('incident print', await shownTexts(sheet));
  await page.click('#anomalyDetailCloseButton');
  const list = await windowOpenedBy(page.locator('#list_anomalies_print_btn'), '#cards .card');
  check('incident list print', await shownTexts(list));

  await openAt('assets', 'departments');
  await answerNo();
  await page.locator('#departmentsTableBody tr', { hasText: 'Bar' }).locator('.fa-trash').click();
  await openAt('assets', 'sanitization-log');
  await page.locator('#sanitizationLogTableBody tr', { hasText: 'Hall' }).locator('.issues-cell').click();
  await page.locator('#sanLogDetailModal.open').waitFor();
  check('sanitization detail', await shownTexts());
  await page.click('#sanLogDetailClose');

  await openPage(page, 'customers');
  await frame.host.scriptDialogs([await importFile(frame, 'customers.csv', 'vat,name\nIT12345678901,Bar\n')]);
  await page.click('#importCsvButton');
  await page.locator('#csvMappingTable').waitFor();
  check('company import', await shownTexts());
  await clearMessage(page);
  await answerNo();
  await page.click('#applyAndImport');

  await answerNo();
  await page.evaluate(() => document.getElementById('ud_exit').click());

  // Deleting an incident and a department, importing, leaving the program.
  const questionCount = 4;
  let questions = [];
  for (const end = Date.now() + 10000; questions.length < questionCount && Date.now() < end;) {
    await page.waitForTimeout(50);
    questions = (await asked()).slice(askedBefore);
  }
  assert.equal(questions.length, questionCount, `questions asked: ${questions.map((question) => question.title)}`);
  for (const question of questions) check(`question "${question.title}"`, `${question.title}\n${question.text}`);
  assert.deepEqual(found, []);
});
