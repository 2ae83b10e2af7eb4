// Steps the registry page tests share: an owner session opened through the
// bridge, SQL on the run's database for rows of later subsystems, and the
// files a test offers to the open dialog.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { call, clearMessage, openPage, ownerNick, ownerPassword } from './support/frame.mjs';

export { sql } from './support/frame.mjs';

export async function openAsOwner(frame, pageName) {
  await frame.page.goto(frame.host.origin + '/');
  await frame.page.locator('#login_button').waitFor();
  await call(frame.page, 'login', { nick: ownerNick, password: ownerPassword });
  await openPage(frame.page, pageName);
}

export async function importFile(frame, name, contents) {
  const folder = frame.host.dataDir + '-files';
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, name);
  await writeFile(file, contents);
  return file;
}

export async function recorded(frame, kind) {
  return (await frame.host.record()).filter((entry) => entry.dialog === kind).map((entry) => entry.text);
}

export function tableRows(page, body) {
  return page.$$eval(`#${body} tr`, (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
}

// Waits until the host has recorded more than `since` entries that pass
// `matches`, and answers those entries.
export async function waitForRecorded(frame, matches, since = 0, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const entries = (await frame.host.record()).filter(matches);
    if (entries.length > since) return entries;
    if (Date.now() > deadline) throw new Error(`nothing recorded matching ${matches}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits until the shell shows a dialog of this kind, after the first `since`
// ones, whose text passes `matches` (a text or a test).
export async function waitForDialog(frame, kind, matches, since = 0, timeout = 5000) {
  const passes = typeof matches === 'function' ? matches : (text) => text === matches;
  const deadline = Date.now() + timeout;
  for (;;) {
    const texts = await recorded(frame, kind);
    if (texts.slice(since).some(passes)) return texts;
    if (Date.now() > deadline) throw new Error(`no ${kind} dialog matching ${matches}; seen: ${JSON.stringify(texts)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Runs `action` on an empty message area and answers the message it leads to.
export async function notice(page, action) {
  await clearMessage(page);
  await action();
  await page.locator('#message p').waitFor();
  return page.locator('#message p').textContent();
}

// Clicks through `click` to a print and runs `check(args, part)` while each
// of its first `parts` parts is on (the shell has not answered yet), then
// lets that part go through to the host, or answers it `answer` when given
// (false: the user closed the dialog without printing), or fails it with the
// shell's `failure` text; what the page drew for paper can be read in `check`.
export async function whilePrinting(page, click, check, { parts = 1, answer, failure } = {}) {
  const asked = [];
  let heard = () => {};
  const hold = (route) => {
    if (route.request().postDataJSON().name !== 'plugin:window.print') return route.fallback();
    asked.push(route);
    heard();
  };
  const print = async (part) => {
    while (asked.length < part) await new Promise((resolve) => { heard = resolve; });
    return asked[part - 1];
  };
  await page.route('**/__shell/invoke', hold);
  try {
    await click();
    for (let part = 1; part <= parts; part++) {
      const route = await print(part);
      await check(route.request().postDataJSON().args, part);
      if (failure !== undefined) await route.fulfill({ json: { ok: false, error: failure } });
      else if (answer === undefined) await route.fallback();
      else await route.fulfill({ json: { ok: true, value: answer } });
    }
  } finally {
    await page.unroute('**/__shell/invoke', hold);
  }
}

// The notice that `action` brings when its question, which must be
// `question`, is answered yes.
export async function confirmed(frame, action, question) {
  const asked = (await recorded(frame, 'ask')).length;
  await frame.host.scriptDialogs([true]);
  const shown = await notice(frame.page, action);
  await waitForDialog(frame, 'ask', question, asked);
  return shown;
}

// Lots of the owner company (20), each put out by a production run of its
// own (batches 1, 2, … in order) and expiring in 20 days. A lot:
// { id, number, food, batch (its code), day (of the run), quantity }.
export function producedLotRows(lots) {
  const each = (row) => lots.map(row).join(',\n');
  return `
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
${each((lot, index) => `  (${lot.id}, '${String.fromCharCode(97 + index)}', 20, '${lot.number}', ${lot.food}, 'internal', \
date('now', 'localtime', '+20 days'), 1, 1, 1)`)};
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES
${each((lot, index) => `  (${index + 1}, '${lot.batch}', ${lot.id}, '${lot.day}')`)};
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
${each((lot, index) => `  (${lot.id}, 'production_output', ${lot.quantity}, 1, '${lot.day} 08:00:00', ${index + 1}, \
'production_batch', 1, '${lot.day} 08:00:00', 1)`)};`;
}

// Checks that the open dialog `dialog` (a selector) holds the focus through
// Tab and Shift+Tab and that Escape closes it.
export async function checkDialogHoldsKeys(page, dialog) {
  const inside = () => page.evaluate((selector) => document.querySelector(selector).contains(document.activeElement),
    dialog);
  assert.ok(await inside(), `the focus opens inside ${dialog}`);
  for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    assert.ok(await inside(), `the focus stays inside ${dialog} after ${key}`);
  }
  await page.keyboard.press('Escape');
  await page.locator(dialog).waitFor({ state: 'hidden' });
}

// Opens the dialog `dialog` from the control `opener` with the keyboard, then
// checks that it holds the focus, closes with Escape and gives the focus back
// to the opener.
export async function checkDialogKeys(page, dialog, opener) {
  await opener.focus();
  await page.keyboard.press('Enter');
  await page.locator(dialog).waitFor({ state: 'visible' });
  await checkDialogHoldsKeys(page, dialog);
  assert.ok(await opener.evaluate((element) => element === document.activeElement), 'the focus is back on the opener');
}
