// The real window under a private Xvfb display, driven as a person would with
// the keyboard and the pointer: the receiving page with its pick lists, its
// empty date fields and a refusal notice, in the dark and the light theme.
// The screenshots are kept under the build dir as test artefacts, to be
// looked at: WebKitGTK draws native controls that Chromium does not.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { removeDataFolder, screenshot, startDisplay, startWithRows, stopProgram } from './support/desktop.mjs';
import { ownerNick, ownerPassword, ownerPasswordSql } from './support/frame.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const run = promisify(execFile);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// An owner company (so that the log-in leads to the home page) and a unit of measure.
const rows = `
INSERT INTO companies (id, company_type, legal_name, vat_number, created_by) VALUES
  (20, 'internal', 'Gelateria Prova', 'IT01234567897', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20'), ('company_category', '1');
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');`;

// Coordinates in the window, which opens at 1024 x 550 in the top left corner
// of the display (no window manager maximizes it).
const NAV_X = 31;
const navY = (entry) => 103 + 50 * entry;

test('the receiving page in the real window: pick lists, empty dates and a notice, in both themes', { timeout: 180000 }, async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-window-'));
  const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
  const { xvfb, display } = startDisplay();
  try {
    const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, LANG: 'it_IT.UTF-8' };
    const xdotool = (...args) => run('xdotool', args, { env: { ...process.env, ...env } });

    // The first start makes the database; the rows go in while the program is down.
    const started = await startWithRows(env, dataDir, rows + ownerPasswordSql);
    await pause(3000);
    const artefacts = path.join(buildDir, 'test-artifacts');
    await mkdir(artefacts, { recursive: true });
    const shot = (name) => screenshot(path.join(artefacts, `window-${name}.png`), env);
    const typeIn = async (text) => {
      await xdotool('key', 'ctrl+a');
      await xdotool('type', '--delay', '30', text);
      await xdotool('key', 'Return');
    };
    // A refused log-in shows its notice over the page.
    await typeIn(ownerNick);
    await typeIn('not-the-password');
    await pause(1000);
    await shot('login-notice');
    // The refused log-in puts the cursor back in the name field.
    await typeIn(ownerNick);
    await typeIn(ownerPassword);
    await pause(3000);

    await xdotool('mousemove', String(NAV_X), String(navY(4)), 'click', '1');
    await pause(3000);
    await shot('receiving-dark');
    await xdotool('mousemove', '600', '400', 'click', '--repeat', '6', '5');
    await pause(1000);
    await shot('receiving-scrolled-dark');
    // The unit of measure, opened: the pop-up list of the select.
    await xdotool('mousemove', '675', '383', 'click', '1');
    await pause(1000);
    await shot('select-open-dark');
    await xdotool('key', 'Escape');
    await xdotool('mousemove', '600', '400', 'click', '--repeat', '8', '5');
    await pause(1000);
    // Adding a line to the empty form, at the bottom of the page, is refused:
    // the notice shows where the user is, and the page stays where it was.
    await xdotool('mousemove', '225', '256', 'click', '1');
    await pause(1000);
    await shot('receiving-notice-dark');

    // Back at the top, the theme switch sits at the right end of the header.
    await xdotool('mousemove', '600', '300', 'click', '--repeat', '20', '4');
    await xdotool('mousemove', '937', '42', 'click', '1');
    await pause(1500);
    await shot('receiving-light');
    await xdotool('mousemove', '600', '400', 'click', '--repeat', '6', '5');
    await pause(1000);
    await shot('receiving-scrolled-light');

    assert.deepEqual(await stopProgram(started), { code: 0, signal: null });
  } finally {
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
