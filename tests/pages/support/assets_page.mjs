// Driving the assets page in the page frame: opening it at a tab, reading
// its tables, filling its forms and answering its questions.
import { clearMessage, messageText, openPage } from './frame.mjs';
import { frame, page, texts } from './page_frame.mjs';

// Opens the page afresh, at a tab when given, once every load has finished:
// the page titles itself only then, and the tab retitles it.
export async function openAssets(tab) {
  await clearMessage(page);
  await openPage(page, 'assets', tab);
  const title = tab ? texts[`assets-tab-${tab}`] : 'REPARTI, ATTREZZATURE E CONSERVAZIONE';
  await page.waitForFunction((title) => document.getElementById('page_title').textContent === title, title);
}

export function rows(body) {
  return page.$$eval(`#${body} tr`, (trs) => trs.map((tr) => [...tr.cells].slice(0, -2).map((cell) => cell.textContent)));
}

export function row(body, text) {
  return page.locator(`#${body} tr`, { hasText: text });
}

export async function asks() {
  return (await frame.host.record()).filter((entry) => entry.dialog === 'ask');
}

// Clicks a button that asks a question, answers it, and waits for the notice.
export async function clickAnswering(answer, target) {
  await frame.host.scriptDialogs([answer]);
  await clearMessage(page);
  await target.click();
  if (!answer) return null;
  await page.locator('#message p').waitFor();
  return messageText(page);
}

export async function fill(fields) {
  for (const [id, value] of Object.entries(fields)) {
    const tag = await page.locator('#' + id).evaluate((element) => element.tagName);
    if (tag === 'SELECT') await page.selectOption('#' + id, value);
    else await page.fill('#' + id, value);
  }
}
