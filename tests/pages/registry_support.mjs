// Steps the registry page tests share: an owner session opened through the
// bridge, SQL on the run's database for rows of later subsystems, and the
// files a test offers to the open dialog.
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { call, clearMessage, openPage, ownerNick, ownerPassword } from './support/frame.mjs';

const run = promisify(execFile);

export async function openAsOwner(frame, pageName) {
  await frame.page.goto(frame.host.origin + '/');
  await frame.page.locator('#login_button').waitFor();
  await call(frame.page, 'login', { nick: ownerNick, password: ownerPassword });
  await openPage(frame.page, pageName);
}

// Foreign keys stay off here, so a row may name rows of tables no page fills yet.
export async function sql(frame, statement) {
  const { stdout } = await run('sqlite3', ['-cmd', '.timeout 5000', path.join(frame.host.dataDir, 'quorbel.db'), statement]);
  return stdout.trim();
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

// Clicks through `click` to a print and runs `check` while the print is on
// (the shell has not answered yet), then lets the print go through to the
// host; what the page drew for paper can be read in `check`.
export async function whilePrinting(page, click, check) {
  let asked;
  const printing = new Promise((resolve) => { asked = resolve; });
  const hold = (route) => (route.request().postDataJSON().name === 'plugin:window.print' ? asked(route) : route.fallback());
  await page.route('**/__shell/invoke', hold);
  try {
    await click();
    const print = await printing;
    await check(print.request().postDataJSON().args);
    await print.fallback();
  } finally {
    await page.unroute('**/__shell/invoke', hold);
  }
}
