// Every page of the navigation bar opened again and again: the scripts are
// fetched on the first opening only, and what a page hooked onto the window,
// the document and the shell's events is let go when it is left, so nothing
// piles up however often the pages are opened.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { logInAsOwner, watchCommands } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

// Counts the listeners on the window and the document that are still in
// place: removed ones and those of an aborted signal are no longer counted.
// Listeners that run once are left out (they go when they fire).
function countLiveListeners() {
  const live = [];
  const watched = (target) => target === window || target === document;
  const captureOf = (options) => (typeof options === 'boolean' ? options : Boolean(options?.capture));
  const indexOf = (target, type, handler, capture) => live.findIndex((entry) =>
    entry.target === target && entry.type === type && entry.handler === handler && entry.capture === capture);
  const { addEventListener, removeEventListener } = EventTarget.prototype;
  EventTarget.prototype.addEventListener = function (type, handler, options) {
    const capture = captureOf(options);
    if (watched(this) && handler && !options?.once && !options?.signal?.aborted
      && indexOf(this, type, handler, capture) < 0) {
      const entry = { target: this, type, handler, capture };
      live.push(entry);
      options?.signal?.addEventListener('abort', () => live.splice(live.indexOf(entry) >>> 0, 1), { once: true });
    }
    return addEventListener.call(this, type, handler, options);
  };
  EventTarget.prototype.removeEventListener = function (type, handler, options) {
    const index = indexOf(this, type, handler, captureOf(options));
    if (index >= 0) live.splice(index, 1);
    return removeEventListener.call(this, type, handler, options);
  };
  window.liveListeners = () => live.map((entry) => `${entry.target === window ? 'window' : 'document'}:${entry.type}`)
    .sort();
}

const scriptRequests = [];
let commands = null;

usePageFrame({
  async prepare() {
    await page.addInitScript(countLiveListeners);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('.js')) scriptRequests.push(new URL(request.url()).pathname);
    });
    commands = watchCommands(page);
    // The restaurant sector shows every page.
    await logInAsOwner(frame, { legal_name: 'Ristorante Prova', company_category: '3' });
    await page.locator('#app[data-opened-page="home"]').waitFor();
  },
});

async function openFromMenu(name) {
  // The mark of the page left behind would otherwise answer for this one.
  await page.evaluate(() => delete document.getElementById('app').dataset.openedPage);
  await page.click(`#navbar button[data-page="${name}"]`);
  await page.locator(`#app[data-opened-page="${name}"]`).waitFor({ timeout: 10000 });
}

// What the page on display holds on to outside its fragment.
async function holdings() {
  const shellEvents = commands.count('plugin:event.listen') - commands.count('plugin:event.unlisten');
  return { listeners: await page.evaluate(() => window.liveListeners()), shellEvents };
}

// A page that hooks nothing onto the window, the document or the shell's
// events: what is held while it is on display was left by the pages before.
const CALM_PAGE = 'producers';

test('pages opened three times fetch their scripts once and let go of their listeners', async () => {
  const pages = await page.$$eval('#navbar button[data-page]', (buttons) => buttons
    .filter((button) => button.offsetParent !== null).map((button) => button.dataset.page));
  assert.ok(pages.includes('temperature') && pages.includes('menu'), `pages shown: ${pages}`);
  await openFromMenu(CALM_PAGE);
  const before = await holdings();
  const rounds = [];
  for (let round = 0; round < 3; round++) {
    const fetchedBefore = scriptRequests.length;
    for (const name of pages) await openFromMenu(name);
    await openFromMenu(CALM_PAGE);
    rounds.push({ held: await holdings(), fetched: scriptRequests.slice(fetchedBefore) });
  }
  assert.ok(rounds[0].fetched.includes('/pages/lots-in/lots-in.js'), `first round fetched ${rounds[0].fetched}`);
  assert.deepEqual(rounds.slice(1).map((round) => round.fetched), [[], []]);
  assert.equal(new Set(scriptRequests).size, scriptRequests.length, `scripts fetched twice: ${scriptRequests}`);
  assert.deepEqual(rounds.map((round) => round.held), [before, before, before]);
});
