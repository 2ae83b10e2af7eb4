// The real window under a private Xvfb display: it starts, shows the main page,
// a command goes through the web view's bridge, and closing it runs the exit
// handler. The screenshot is kept under the build dir as a test artefact.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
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
