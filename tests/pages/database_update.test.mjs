import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { call, clearMessage, logInAsOwner, messageText, openPage } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

const noBackupYet = 'ancora nessun backup';
const notADatabase = 'Il file selezionato non è un database valido';

let folder;

usePageFrame({
  async prepare() {
    folder = await mkdtemp(path.join(tmpdir(), 'quorbel-backups-'));
    await logInAsOwner(frame);
    await openPage(page, 'configurations');
    await page.locator('#usersTableBody tr').first().waitFor({ state: 'attached' });
  },
  async cleanUp() {
    if (folder) await rm(folder, { recursive: true, force: true });
  },
});

const databasePath = () => path.join(frame.host.dataDir, 'quorbel.db');

function storedValue(database, key) {
  return execFileSync('sqlite3', [database, `SELECT value FROM configurations WHERE key = '${key}'`], { encoding: 'utf8' }).trim();
}

async function dialogs(kind) {
  return (await frame.host.record()).filter((entry) => entry.dialog === kind);
}

// The host's record once it holds an entry that `matches`.
async function recordedOnce(matches) {
  for (let tries = 0; tries < 100; tries++) {
    const found = (await frame.host.record()).filter(matches);
    if (found.length > 0) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return [];
}

async function waitForMessage(text) {
  await page.locator('#message p').filter({ hasText: text }).waitFor();
  assert.equal(await messageText(page), text);
}

async function pick(button, picked) {
  await frame.host.scriptDialogs([picked]);
  await page.click(button);
}

test('a backup into the picked folder writes a whole database and shows the last backup', async () => {
  await page.click('[data-divToShow="database"]');
  assert.equal(await page.textContent('#last_db_backup_date_value'), noBackupYet);
  assert.equal(await page.textContent('#last_db_backup_path_value'), noBackupYet);

  await page.click('#dbBackupButton');
  await waitForMessage(texts['configurations-backup-dir-hint']);
  assert.deepEqual(await readdir(folder), []);

  await call(page, 'set_configuration', { key: 'theme', value: 'dark' });
  await pick('#dbBackupPathButton', folder);
  await page.waitForFunction((picked) => document.getElementById('dbBackupPath').value === picked, folder);
  assert.equal((await dialogs('open-directory')).at(-1).title, 'Seleziona cartella per il backup');
  await clearMessage(page);
  await page.click('#dbBackupButton');
  await page.locator('#last_db_backup_path_value').filter({ hasNotText: noBackupYet }).waitFor();

  const files = await readdir(folder);
  assert.equal(files.length, 1, 'no temporary file is left');
  assert.match(files[0], /^quorbel_backup_\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}\.db$/);
  const backup = path.join(folder, files[0]);
  assert.equal(await messageText(page), texts['configurations-backup-done'].replace('{path}', backup));
  assert.equal(storedValue(backup, 'theme'), 'dark');

  const rows = await call(page, 'get_configurations');
  const stored = (key) => rows.find((row) => row.key === key).value;
  assert.equal(stored('last_db_backup_path'), backup);
  assert.match(stored('last_db_backup_date'), /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  const day = new Date(stored('last_db_backup_date'));
  assert.equal(await page.textContent('#last_db_backup_date_value'), `${day.getDate()}/${day.getMonth() + 1}/${day.getFullYear()}`);
  assert.equal(await page.textContent('#last_db_backup_path_value'), backup);
});

test('a restore file that is not a database is refused before any question, the database open and untouched', async () => {
  const notes = path.join(folder, 'notes.db');
  await writeFile(notes, 'not a database, only its name ends in .db\n');
  await clearMessage(page);
  await page.click('#dbRestoreButton');
  await waitForMessage(texts['configurations-restore-file-hint']);

  await pick('#dbRestorePathButton', notes);
  await page.waitForFunction((picked) => document.getElementById('dbRestorePath').value === picked, notes);
  assert.equal((await dialogs('open')).at(-1).title, 'Seleziona file database da ripristinare');
  const database = await readFile(databasePath());
  const questions = (await dialogs('ask')).length;
  await page.click('#dbRestoreButton');
  await waitForMessage(texts['configurations-file-validate-error'].replace('{msg}', notADatabase));

  assert.equal((await dialogs('ask')).length, questions);
  assert.deepEqual(await readFile(databasePath()), database);
  assert.equal(await page.locator('#database .progress').count(), 0);
  assert.ok(await call(page, 'get_configurations'), 'the database stays open');
});

// The update commands' own road to a loopback update server is proven by the
// C++ suite; here the page gets their answers and the progress events.
async function answerCommands(answers) {
  await page.unrouteAll();
  await page.route('**/__shell/invoke', async (route) => {
    const { name, args } = route.request().postDataJSON();
    if (!(name in answers)) return route.fallback();
    return route.fulfill({ json: await answers[name](args) });
  });
}

const offered = (notes) => ({
  ok: true,
  value: { update_available: true, new_version: '4.6.0', notes, message: 'Aggiornamento disponibile: v4.6.0' },
});

async function checkForUpdates() {
  await page.evaluate(() => {
    document.getElementById('updateStatusText').textContent = '';
  });
  await page.click('#updateCheckButton');
}

function updateStatus() {
  return page.$eval('#updateStatusText', (text) => [text.textContent, text.style.color]);
}

async function waitForStatus(text) {
  await page.locator('#updateStatusText').filter({ hasText: text }).waitFor();
}

test('the update check shows up to date, or the rejection', async () => {
  await page.click('[data-divToShow="update"]');
  const cases = [
    [{ ok: true, value: { update_available: false, new_version: null, notes: null, message: "Sei aggiornato all'ultima versione." } },
      texts['update-up-to-date'], 'var(--ck-ok, #2e7d32)'],
    [{ ok: false, error: 'Errore durante il controllo aggiornamenti: connection refused' },
      texts['update-error'].replace('{msg}', 'Errore durante il controllo aggiornamenti: connection refused'), 'var(--ck-red, #c62828)'],
  ];
  for (const [answer, shown, colour] of cases) {
    await answerCommands({ check_for_updates: async () => answer });
    await checkForUpdates();
    await waitForStatus(shown);
    assert.deepEqual(await updateStatus(), [shown, colour]);
    assert.equal(await page.locator('#updateProgressRow').isVisible(), false);
  }
});

test('an offered update without notes, declined, downloads nothing', async () => {
  let installs = 0;
  await answerCommands({ check_for_updates: async () => offered(null), install_update: async () => ++installs });
  await frame.host.scriptDialogs([false]);
  await checkForUpdates();
  await waitForStatus(texts['update-cancelled']);
  const question = (await dialogs('ask')).at(-1);
  assert.deepEqual([question.title, question.text], ['Quorbel | Aggiornamento', texts['update-confirm']]);
  assert.equal(installs, 0);
});

test('an accepted update shows its notes, its progress, and relaunches the program', async () => {
  const progress = () => page.$eval('#updateProgress', (bar) => bar.value);
  let installArgs;
  const emit = (payload) => page.evaluate((sent) => window.shell.event.emit('update:progress', sent), payload);
  await answerCommands({
    check_for_updates: async () => offered('Nuove etichette'),
    install_update: async (args) => {
      installArgs = args;
      await emit({ downloaded: 50, total: 200 });
      await page.waitForFunction(() => document.getElementById('updateProgress').value === 25);
      await emit({ downloaded: 300, total: null });
      assert.equal(await progress(), 25, 'without a total the bar stays');
      await emit({ done: true });
      await page.waitForFunction(() => document.getElementById('updateProgress').value === 100);
      return { ok: true, value: "Aggiornamento installato. L'applicazione verrà riavviata." };
    },
  });
  await frame.host.scriptDialogs([true]);
  await checkForUpdates();
  await waitForStatus(texts['update-done']);
  assert.equal((await dialogs('ask')).at(-1).text, `${texts['update-confirm']}\n\nNuove etichette`);
  assert.equal(await page.locator('#updateProgressRow').isVisible(), true);
  assert.deepEqual(installArgs, { version: '4.6.0' }, 'the version the user confirmed is the one installed');
  assert.deepEqual((await frame.host.record()).filter((entry) => entry.restart), [], 'the relaunch waits');
  assert.deepEqual(await recordedOnce((entry) => entry.restart), [{ restart: true }]);
  await page.unrouteAll();
});

test('a restore puts the backup in place of the database and ends the program', async () => {
  await call(page, 'set_configuration', { key: 'theme', value: 'light' });
  const [backupName] = (await readdir(folder)).filter((name) => name.startsWith('quorbel_backup_'));
  await page.click('[data-divToShow="database"]');
  await pick('#dbRestorePathButton', path.join(folder, backupName));
  await page.waitForFunction(() => document.getElementById('dbRestorePath').value !== '');
  await frame.host.scriptDialogs([true]);
  await clearMessage(page);
  await page.click('#dbRestoreButton');
  await waitForMessage(texts['configurations-restore-done']);

  const question = (await dialogs('ask')).at(-1);
  assert.deepEqual([question.title, question.text], [texts['configurations-restore-title'], texts['configurations-restore-irreversible-warning']]);
  assert.equal(await page.locator('#database .progress').count(), 1, 'the check\'s bar is gone, the restore\'s stays');
  assert.equal(await page.locator('#database .progress.done').count(), 1, 'and stops running once the file is in place');
  assert.equal(await page.locator('#app').isVisible(), false);
  assert.equal(storedValue(databasePath(), 'theme'), 'dark');
  // The pool serves the restored file again, with a log of its own; the
  // earlier file's log, folded in at the close, is noted.
  const ownFiles = ['quorbel.db-folded-logs', 'quorbel.db-shm', 'quorbel.db-wal'];
  assert.deepEqual((await readdir(frame.host.dataDir)).filter((name) => !ownFiles.includes(name)), ['logs', 'quorbel.db'].sort());
  assert.deepEqual(await recordedOnce((entry) => 'exit' in entry), [{ exit: 0 }]);
});
