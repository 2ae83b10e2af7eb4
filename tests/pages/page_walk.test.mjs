// Every page of the navigation bar and every tab of it opens on a new
// database without a page error: no uncaught exception, no failed start, no
// error written to the console. The business sector is the one that shows
// every page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { logInAsOwner } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

const errors = [];

usePageFrame({
  async prepare() {
    page.on('pageerror', (error) => errors.push(`${where()}: ${error.message}`));
    page.on('console', (entry) => entry.type() === 'error' && errors.push(`${where()}: console: ${entry.text()}`));
    // The restaurant sector shows every page.
    await logInAsOwner(frame, { legal_name: 'Ristorante Prova', company_category: '3' });
    await page.locator('#app[data-opened-page="home"]').waitFor();
  },
});

let current = 'log-in';
const where = () => current;

async function openFromMenu(name, round) {
  current = `${name} (${round})`;
  // The mark of the page left behind would otherwise answer for this one (home opens home again).
  await page.evaluate(() => delete document.getElementById('app').dataset.openedPage);
  await page.click(`#navbar button[data-page="${name}"]`);
  await page.locator(`#app[data-opened-page="${name}"]`).waitFor({ timeout: 10000 })
    .catch(() => errors.push(`${name}: the page did not finish its start`));
}

async function walkTabs(name, round) {
  const tabs = page.locator('#app .tablinks:visible');
  for (let index = 0; index < (await tabs.count()); index++) {
    const tab = tabs.nth(index);
    current = `${name} / ${(await tab.textContent()).trim()} (${round})`;
    await tab.click();
    // A tab may load its rows when opened; give its answers time to arrive.
    await page.waitForTimeout(200);
  }
}

// Twice: the second round opens each page with the one before it just left,
// whose timers and listeners must have ended with it.
test('every page and every tab opens twice without a page error', async () => {
  const pages = await page.$$eval('#navbar button[data-page]', (buttons) => buttons
    .filter((button) => button.offsetParent !== null).map((button) => button.dataset.page));
  assert.ok(pages.includes('temperature') && pages.includes('menu'), `pages shown: ${pages}`);
  for (const round of [1, 2]) {
    for (const name of pages) {
      await openFromMenu(name, round);
      await walkTabs(name, round);
    }
  }
  // What a page left behind would do late is given the time to do it.
  await page.waitForTimeout(1500);
  assert.deepEqual(errors, []);
});
