// The real window under a private Xvfb display: it starts, shows the main page,
// a command goes through the web view's bridge, and closing it runs the exit
// handler; it shows at once, before its database is ready. The screenshots
// are kept under the build dir as test artefacts.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { removeDataFolder, screenshot, startDisplay, waitForLine, waitForLog } from './support/desktop.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const readyLine = 'Setup completato correttamente! Lingua desktop: ';

test('the desktop window shows the main page, answers a command and closes cleanly', { timeout: 120000 }, async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-window-'));
  const logFile = path.join(dataHome, 'it.dalvenor.quorbel/logs/quorbel-logs.log');
  const { xvfb, display } = startDisplay();
  try {
    const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, QUORBEL_WEBVIEW_CONSOLE: '1' };
    const program = spawn(path.join(buildDir, 'src/quorbel'), [], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'inherit', 'pipe'],
    });
    const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
    // The web view writes the page's console to standard error.
    const bridged = waitForLine(program.stderr, 'CONSOLE LOG platform: linux');

    await waitForLog(logFile, readyLine);
    await bridged;
    const artefacts = path.join(buildDir, 'test-artifacts');
    await mkdir(artefacts, { recursive: true });
    await screenshot(path.join(artefacts, 'main-window.png'), env);

    program.kill('SIGTERM');
    assert.deepEqual(await exited, { code: 0, signal: null });
    const log = await readFile(logFile, 'utf8');
    const exitLines = [
      '[INFO] Chiusura applicazione: chiusura del pool SQLite (checkpoint WAL)...',
      '[INFO] Pool SQLite chiuso correttamente (file -wal/-shm rilasciati).',
    ];
    for (const line of exitLines) assert.ok(log.includes(line), line);
    assert.ok(log.indexOf(readyLine) < log.indexOf(exitLines[0]));
  } finally {
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});

const run = promisify(execFile);

// Another program holding the database file keeps the start waiting on it
// (up to SQLite's busy time-out, some seconds) as a long migration does.
async function holdDatabase(database) {
  const holder = spawn('sqlite3', [database], { stdio: ['pipe', 'pipe', 'inherit'] });
  const held = waitForLine(holder.stdout, 'held');
  holder.stdin.write("PRAGMA journal_mode=DELETE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
  await held;
  const ended = new Promise((resolve) => holder.on('exit', resolve));
  let released;
  return () => {
    released ??= (holder.stdin.end('COMMIT;\n'), ended);
    return released;
  };
}

test('the window shows at once, while the database is still being prepared', { timeout: 120000 }, async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-window-'));
  const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
  const logFile = path.join(dataDir, 'logs/quorbel-logs.log');
  await mkdir(dataDir, { recursive: true });
  const database = path.join(dataDir, 'quorbel.db');
  await copyFile(path.join(buildDir, 'resources/src/db/quorbel-empty-db.sqlite3'), database);
  const release = await holdDatabase(database);
  const { xvfb, display } = startDisplay();
  try {
    const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome };
    const program = spawn(path.join(buildDir, 'src/quorbel'), [], { env: { ...process.env, ...env }, stdio: 'ignore' });
    const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));

    await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', 'Quorbel'], { env: { ...process.env, ...env } });
    const logBefore = await readFile(logFile, 'utf8').catch(() => '');
    assert.ok(!logBefore.includes(readyLine), 'the window waited for the database');
    const artefacts = path.join(buildDir, 'test-artifacts');
    await mkdir(artefacts, { recursive: true });
    await run('import', ['-window', 'root', path.join(artefacts, 'main-window-preparing.png')], { env: { ...process.env, ...env } });

    await release();
    await waitForLog(logFile, readyLine);
    program.kill('SIGTERM');
    assert.deepEqual(await exited, { code: 0, signal: null });
  } finally {
    await release();
    xvfb.kill('SIGTERM');
    await removeDataFolder(dataHome);
  }
});
