// Starts the page test host on a fresh data dir and opens Debian's Chromium
// on it; every request of the browser carries the run's secret.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, symlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout } from 'node:timers/promises';
import { chromium } from 'playwright-core';

export const buildDir = path.resolve(process.env.QUORBEL_BUILD_DIR ?? 'build/debug');
export const chromiumPath = process.env.QUORBEL_CHROMIUM ?? '/usr/bin/chromium';
export const chromiumFlags = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];
// GTK, WebKit and Chromium keep allocations until exit; leak reports of the
// sanitizer build would only be noise here.
export const sanitizerEnv = { ASAN_OPTIONS: 'detect_leaks=0' };
const STOP_GRACE_MS = 60000;
// A host that has not started by then is stopped, so that a hook opening
// it ends within its own time-out and leaves nothing running behind it.
const START_LIMIT_MS = 120000;

// What `promise` settles to, or `late` once `ms` have passed first: a wait
// that cannot hold a test, or the suite, for longer.
export function within(promise, ms, late = null) {
  const settled = new AbortController();
  const timer = setTimeout(ms, late, { ref: false, signal: settled.signal });
  return Promise.race([promise, timer]).finally(() => settled.abort());
}

function firstLineMatching(stream, pattern) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: stream });
    lines.on('line', (line) => {
      const match = pattern.exec(line);
      if (match) resolve(match);
    });
    lines.on('close', () => reject(new Error('the process ended before printing ' + pattern)));
  });
}

// `database`, when given, is the run's database, which the host then opens
// (and migrates) instead of making a fresh one: it is written to, not copied
// (a generated file is large).
export async function startHost({ database } = {}) {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-pages-'));
  if (database) {
    await mkdir(path.join(dataHome, 'it.dalvenor.quorbel'));
    await symlink(path.resolve(database), path.join(dataHome, 'it.dalvenor.quorbel', 'quorbel.db'));
  }
  const child = spawn(path.join(buildDir, 'tests/pages/host/quorbel_page_host'), [], {
    env: { ...process.env, ...sanitizerEnv, XDG_DATA_HOME: dataHome, LANG: 'it_IT.UTF-8' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const started = await within(firstLineMatching(child.stdout, /^QUORBEL_PAGE_HOST (\d+) ([0-9a-f]+)$/), START_LIMIT_MS);
  if (started === null) {
    child.kill('SIGKILL');
    await rm(dataHome, { recursive: true, force: true });
    throw new Error(`the page host did not start within ${START_LIMIT_MS / 1000} s`);
  }
  const [, port, secret] = started;
  const origin = `http://127.0.0.1:${port}`;
  const request = async (target, init = {}) => {
    const response = await fetch(origin + target, {
      ...init,
      headers: { 'x-quorbel-secret': secret, ...(init.headers ?? {}) },
    });
    return response.json();
  };
  return {
    origin,
    secret,
    dataDir: path.join(dataHome, 'it.dalvenor.quorbel'),
    record: () => request('/__test/record'),
    scriptDialogs: (answers) => request('/__test/dialogs', { method: 'POST', body: JSON.stringify(answers) }),
    logText: () => readFile(path.join(dataHome, 'it.dalvenor.quorbel/logs/quorbel-logs.log'), 'utf8'),
    // A host still busy a minute after SIGTERM (a command that never
    // ends holds its connection, which the pool's close waits for) is
    // killed and told of, so that one stuck run cannot hold up every test
    // file after it.
    async stop() {
      child.kill('SIGTERM');
      const result = await within(exited, STOP_GRACE_MS);
      if (result === null) {
        process.stderr.write(`the page host did not end within ${STOP_GRACE_MS} ms of SIGTERM: killed\n`);
        child.kill('SIGKILL');
      }
      const ended = result ?? (await exited);
      await rm(dataHome, { recursive: true, force: true });
      return ended;
    },
  };
}

export async function openBrowser(host) {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumFlags });
  const context = await browser.newContext({ extraHTTPHeaders: { 'x-quorbel-secret': host.secret } });
  const page = await context.newPage();
  return { browser, context, page };
}
