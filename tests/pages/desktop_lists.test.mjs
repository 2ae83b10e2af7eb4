// The real window on a database of twenty thousand deliveries and sales:
// the receiving and sales pages open without a freeze and show the first
// window of their lists, newest first, with the exact count of their rows.
// The window is driven with xdotool as a user would (log-in, menu, tabs) and the
// page's text is read through the clipboard.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { deliveriesAndSalesSql, logInAsOwner, pageText, removeDataFolder, seededDataHome, startDisplay, startProgram,
  stopProgram, waitForLog } from './support/desktop.mjs';
import { sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const ROWS = 20000;

const generated = deliveriesAndSalesSql(ROWS);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the receiving and sales pages show the first window of a large database', { timeout: 180000 }, async () => {
  const { dataHome, dataDir } = await seededDataHome('quorbel-lists-', generated);
  const { xvfb, display } = startDisplay();
  let started;
  try {
    const env = { ...process.env, ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome };
    started = startProgram(env);
    await waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine);
    const xdotool = (...args) => run('xdotool', args, { env });
    // Clicks until the text shows up: the first click may only close a
    // suggestion list or land before the page has wired its tabs.
    const waitForText = async (click, x, y, expected) => {
      let text = '';
      for (let attempt = 0; attempt < 30 && !expected.test(text); attempt++) {
        await click();
        await pause(1000);
        text = await pageText(env, x, y);
      }
      return text;
    };
    await logInAsOwner(env);

    // Receiving (the menu's sixth icon), its received deliveries tab.
    const receiving = await waitForText(async () => {
      await xdotool('mousemove', '30', '303', 'click', '1');
      await pause(1500);
      await xdotool('key', 'Escape');
      await xdotool('mousemove', '275', '147', 'click', '1');
    }, 690, 470, new RegExp(`DDT-${ROWS}`));
    assert.match(receiving, new RegExp(`50 di ${ROWS}`));
    assert.ok(receiving.indexOf(`DDT-${ROWS}`) >= 0 && receiving.indexOf(`DDT-${ROWS}`) < receiving.indexOf(`DDT-${ROWS - 1}`),
      'newest delivery first');
    assert.ok(!receiving.includes(`DDT-${ROWS - 50}`), 'only the first window');

    // Sales (the menu's eighth icon), its list tab.
    const sales = await waitForText(async () => {
      await xdotool('mousemove', '30', '403', 'click', '1');
      await pause(1500);
      await xdotool('mousemove', '260', '147', 'click', '1');
    }, 600, 470, new RegExp(`V-${ROWS}`));
    assert.match(sales, new RegExp(`50 di ${ROWS}`));
    assert.ok(sales.indexOf(`V-${ROWS}`) >= 0 && sales.indexOf(`V-${ROWS}`) < sales.indexOf(`V-${ROWS - 1}`), 'newest sale first');

    assert.deepEqual(await stopProgram(started), { code: 0, signal: null });
  } finally {
    started?.program.kill('SIGKILL');
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
