// The desktop program at rest and at start, in its real window under a private
// Xvfb display (run by hand, release build):
//
//   node bench/desktop_rest_bench.mjs [--program build/release/src/quorbel]
//        [--database five-year.db] [--work-dir /tmp] [--idle 60] [--starts 5]
//        [--motion reduce|full] [--baseline other-build/quorbel] [--starts-only]
//
// For the empty database (a fresh data folder) and, with --database, for a
// copy of that file (made once in --work-dir, removed at the end) it prints:
// - start times, median of --starts runs: from spawning the program to the
//   "Setup completato" log line, and to the log-in page painted as it rests
//   (the first screen grab equal, but for the caret and scrollbar, to the settled
//   screen). By default the
//   desktop asks for reduced motion (GTK's gtk-enable-animations, which
//   WebKit answers as prefers-reduced-motion), so the log-in logo's single
//   turn and the page's fade-in are not counted as painting;
//   --motion full counts them. With --baseline the starts alternate between
//   the program and that other build (one start of each in turn, so both see
//   the same load on a shared machine), and each gets its own table. On the
//   --database copy one start, not counted, first brings the file up to date
//   (migrations, write-ahead log), as every later start finds it;
// - CPU of each process (the program, its WebKit processes, Xvfb) in % of a
//   core over --idle seconds on the log-in page, on the home page after
//   logging in as the owner, and with the window unmapped (hidden);
// - RSS and PSS of each process at rest on the log-in and the home page, their
//   sums, and the resident memory of all the program's processes with each
//   shared page counted once (from /proc/<pid>/pagemap, so run it as root).
// Needs Xvfb, xwd (x11-apps), xdotool and sqlite3 (scripts/install-deps).
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: {
    program: { type: 'string', default: 'build/release/src/quorbel' },
    database: { type: 'string' },
    'work-dir': { type: 'string', default: '/tmp' },
    idle: { type: 'string', default: '60' },
    starts: { type: 'string', default: '5' },
    motion: { type: 'string', default: 'reduce' },
    baseline: { type: 'string' },
    'starts-only': { type: 'boolean', default: false },
    nick: { type: 'string', default: 'owner' },
    password: { type: 'string', default: 'quorbel' },
  },
});
const program = path.resolve(options.program);
const programs = [program, ...(options.baseline ? [path.resolve(options.baseline)] : [])];
const idleSeconds = Number(options.idle);
const readyLine = 'Setup completato correttamente!';
const appId = 'it.dalvenor.quorbel';
const ticksPerSecond = 100;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = new Promise((resolve) => xvfb.stdio[3].once('data', (data) => resolve(':' + data.toString().trim())));
  return { xvfb, display };
}

function grabScreen(display) {
  return spawnSync('xwd', ['-root', '-silent'], { env: { ...process.env, DISPLAY: display }, maxBuffer: 64 << 20 }).stdout;
}

// Two grabs show the same screen when no more than a text caret and the
// overlay scrollbar (which fades out a few seconds after a page loads) differ.
function sameScreen(one, other) {
  if (one.length !== other.length) return false;
  let differing = 0;
  for (let index = 0; index + 4 <= one.length; index += 4) {
    if (one.readUInt32LE(index) !== other.readUInt32LE(index) && ++differing > 3000) return false;
  }
  return true;
}

// A home folder with the data folder the run asks for; the database, when
// given, is moved into it (not copied again).
function makeHome(workDir, database) {
  const home = mkdtempSync(path.join(workDir, 'quorbel-rest-'));
  const dataDir = path.join(home, '.local/share', appId);
  mkdirSync(dataDir, { recursive: true });
  if (database) spawnSync('mv', [database, path.join(dataDir, 'quorbel.db')]);
  return { home, dataDir };
}

// By default the start-time runs set the desktop to reduced motion; the runs
// at rest keep the desktop's defaults.
function setDesktop(home, { forStartTimes }) {
  const gtkConfig = path.join(home, '.config/gtk-3.0');
  rmSync(gtkConfig, { recursive: true, force: true });
  if (!forStartTimes || options.motion !== 'reduce') return;
  mkdirSync(gtkConfig, { recursive: true });
  writeFileSync(path.join(gtkConfig, 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
}

function startProgram(home, display, executable = program) {
  const env = { PATH: process.env.PATH, HOME: home, DISPLAY: display, LANG: 'it_IT.UTF-8', XDG_DATA_HOME: path.join(home, '.local/share') };
  const started = performance.now();
  const child = spawn(executable, [], { env, stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return { child, started, exited };
}

async function stop(run) {
  run.child.kill('SIGTERM');
  await run.exited;
}

const logFile = (dataDir) => path.join(dataDir, 'logs/quorbel-logs.log');
const logSize = (dataDir) => (existsSync(logFile(dataDir)) ? readFileSync(logFile(dataDir)).length : 0);

// Waits for `text` in what the log gained past `from` bytes.
async function waitForLog(dataDir, text, from, timeoutMs = 60000) {
  const deadline = performance.now() + timeoutMs;
  while (performance.now() < deadline) {
    if (existsSync(logFile(dataDir)) && readFileSync(logFile(dataDir)).subarray(from).includes(text)) return performance.now();
    await sleep(1);
  }
  throw new Error(`no "${text}" in ${logFile(dataDir)}`);
}

// Grabs the screen until it has not changed (but for a caret) for `quietMs`;
// answers when the settled screen was first seen.
async function settle(display, quietMs = 3000, timeoutMs = 60000) {
  const changes = [];
  const deadline = performance.now() + timeoutMs;
  let last = null;
  while (performance.now() < deadline) {
    const at = performance.now();
    const screen = grabScreen(display);
    if (!last || !sameScreen(last, screen)) changes.push({ at, screen });
    last = screen;
    if (at - changes.at(-1).at >= quietMs) break;
  }
  const final = changes.at(-1).screen;
  return changes.find((change) => sameScreen(change.screen, final)).at;
}

function processTree(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = [root];
  for (let index = 0; index < tree.length; index++) {
    for (const [pid, parent] of parents) if (parent === tree[index]) tree.push(pid);
  }
  return tree;
}

function processName(pid) {
  return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kib = (text, key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  return { rssMiB: kib(status, 'VmRSS') / 1024, pssMiB: kib(rollup, 'Pss') / 1024 };
}

async function idleCpu(pids, seconds) {
  const before = new Map(pids.map((pid) => [pid, cpuTicks(pid)]));
  const started = performance.now();
  await sleep(seconds * 1000);
  const elapsed = (performance.now() - started) / 1000;
  return pids.map((pid) => ({
    process: `${processName(pid)} (${pid})`,
    cpuPercent: ((cpuTicks(pid) - before.get(pid)) / ticksPerSecond / elapsed) * 100,
  }));
}

// The resident pages of a process, by page frame number (needs root): what
// the processes share (libraries, shared memory) is then counted once.
function residentFrames(pid, frames) {
  const pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  try {
    let mapping = null;
    for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
      const range = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (range) mapping = [parseInt(range[1], 16) / 4096, parseInt(range[2], 16) / 4096];
      if (!line.startsWith('Rss:') || line.includes(' 0 kB')) continue;
      const pages = mapping[1] - mapping[0];
      const entries = Buffer.alloc(pages * 8);
      readSync(pagemap, entries, 0, entries.length, mapping[0] * 8);
      for (let page = 0; page < pages; page++) {
        const entry = entries.readBigUInt64LE(page * 8);
        if (entry >> 63n) frames.add(entry & ((1n << 55n) - 1n));
      }
    }
  } finally {
    closeSync(pagemap);
  }
}

function memoryTable(pids) {
  const rows = pids.map((pid) => ({ process: `${processName(pid)} (${pid})`, ...memory(pid) }));
  const total = rows.reduce((sum, row) => ({ rssMiB: sum.rssMiB + row.rssMiB, pssMiB: sum.pssMiB + row.pssMiB }), { rssMiB: 0, pssMiB: 0 });
  const frames = new Set();
  for (const pid of pids) residentFrames(pid, frames);
  const once = { process: 'all of the program, each page once', rssMiB: (frames.size * 4096) / 2 ** 20, pssMiB: NaN };
  return [...rows, { process: 'all of the program (sum)', ...total }, once].map((row) => ({
    process: row.process, rssMiB: row.rssMiB.toFixed(1), pssMiB: row.pssMiB.toFixed(1),
  }));
}

function xdotool(display, ...args) {
  const done = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${done.stderr}`);
  return done.stdout.trim();
}

function mainWindow(display) {
  return xdotool(display, 'search', '--sync', '--onlyvisible', '--name', 'Quorbel').split('\n')[0];
}

function logIn(display) {
  const window = mainWindow(display);
  xdotool(display, 'windowfocus', '--sync', window);
  xdotool(display, 'type', '--delay', '20', options.nick);
  xdotool(display, 'key', 'Return');
  xdotool(display, 'type', '--delay', '20', options.password);
  xdotool(display, 'key', 'Return');
  return window;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timeOneStart(display, prepareHome, executable) {
  const { home, dataDir } = prepareHome();
  setDesktop(home, { forStartTimes: true });
  const from = logSize(dataDir);
  const started = startProgram(home, display, executable);
  const setup = (await waitForLog(dataDir, readyLine, from)) - started.started;
  const painted = (await settle(display)) - started.started;
  await stop(started);
  prepareHome.release?.(home, dataDir);
  return { setup, painted };
}

// One row per program; the runs of the programs alternate.
async function startTimes(display, prepareHome) {
  const runs = programs.map(() => []);
  for (let run = 0; run < Number(options.starts); run++) {
    for (const [index, executable] of programs.entries()) runs[index].push(await timeOneStart(display, prepareHome, executable));
  }
  const ms = (values) => values.map((value) => Math.round(value)).join(' ');
  return programs.map((executable, index) => {
    const setup = runs[index].map((run) => run.setup);
    const painted = runs[index].map((run) => run.painted);
    return {
      program: path.relative(process.cwd(), executable),
      setupMs: Math.round(median(setup)), setupRuns: ms(setup),
      paintedMs: Math.round(median(painted)), paintedRuns: ms(painted),
    };
  });
}

async function atRest(label, display, xvfb, home, dataDir) {
  setDesktop(home, { forStartTimes: false });
  const from = logSize(dataDir);
  const run = startProgram(home, display);
  await waitForLog(dataDir, readyLine, from);
  await sleep(5000);
  const pids = [...processTree(run.child.pid), xvfb.pid];
  console.log(`\n## ${label}: log-in page, CPU over ${idleSeconds} s idle`);
  console.table(await idleCpu(pids, idleSeconds));
  console.log(`## ${label}: log-in page, memory at rest (after the idle time)`);
  console.table(memoryTable(pids.slice(0, -1)));

  const window = logIn(display);
  await settle(display, 5000);
  const homePids = [...processTree(run.child.pid), xvfb.pid];
  console.log(`## ${label}: home page after log-in, CPU over ${idleSeconds} s idle`);
  console.table(await idleCpu(homePids, idleSeconds));
  console.log(`## ${label}: home page, memory at rest (after the idle time)`);
  console.table(memoryTable(homePids.slice(0, -1)));
  xdotool(display, 'windowunmap', window);
  console.log(`## ${label}: home page, window hidden, CPU over ${idleSeconds} s`);
  console.table(await idleCpu(homePids, idleSeconds));
  await stop(run);
}

// The empty database with the owner company recorded, so that the owner's
// log-in reaches the home page instead of the first-run form.
function emptyDatabaseWithCompany(file) {
  copyFileSync(path.join(path.dirname(program), '../resources/src/db/quorbel-empty-db.sqlite3'), file);
  const done = spawnSync('sqlite3', [file, `INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (1, 'internal', 'Banco di prova', 1);
    INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '1');`]);
  if (done.status !== 0) throw new Error(String(done.stderr));
}

async function main() {
  const { xvfb, display: displayPromise } = startDisplay();
  const display = await displayPromise;
  const workDir = path.resolve(options['work-dir']);
  try {
    console.log(`# ${program} on ${display}`);
    const fresh = () => makeHome(workDir);
    fresh.release = (home) => rmSync(home, { recursive: true, force: true });
    console.log('\n## empty database (a fresh data folder each start): start times, ms');
    console.table(await startTimes(display, fresh));

    if (!options['starts-only']) {
      const empty = makeHome(workDir);
      emptyDatabaseWithCompany(path.join(empty.dataDir, 'quorbel.db'));
      await atRest('empty database', display, xvfb, empty.home, empty.dataDir);
      rmSync(empty.home, { recursive: true, force: true });
    }

    if (options.database) {
      const copy = path.join(workDir, 'quorbel-rest-copy.db');
      copyFileSync(options.database, copy);
      const large = makeHome(workDir, copy);
      try {
        console.log(`\n## ${options.database}: start times, ms`);
        const same = () => large;
        const first = await timeOneStart(display, same, program);
        console.log(`first start, bringing the copy up to date: setup ${Math.round(first.setup)} ms, painted ${Math.round(first.painted)} ms`);
        console.table(await startTimes(display, same));
        if (!options['starts-only']) await atRest(options.database, display, xvfb, large.home, large.dataDir);
      } finally {
        rmSync(large.home, { recursive: true, force: true });
      }
    }
  } finally {
    xvfb.kill('SIGTERM');
  }
}

await main();
