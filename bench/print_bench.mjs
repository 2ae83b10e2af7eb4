// The print of the largest set of each printable list, in the program's real
// window (WebKitGTK under a private Xvfb display) on a copy of a large
// database (run by hand, release build):
//
//   QUORBEL_BUILD_DIR=build/release node bench/print_bench.mjs --database five-year.db [--work-dir /tmp]
//        [--month 11/2026] [--only LIST] [--give-up SECONDS]
//
// Each print goes, without a dialog, to one PDF file (QUORBEL_PRINT_TO_FOLDER),
// printed in parts that are joined into it at the end. For each list it
// prints the time from the click on the print button to the whole file, the
// parts, the time from the last part's file to the whole one (the join), the
// file's sheets and size, and the resident memory of
// the web process before the click and at its peak during the print (sampled
// every 50 ms). A list is printed whole, or as the search typed into it on
// opening narrows it (a month of sales and of controls). The lists go from
// the smallest print to the largest; a print not done after --give-up
// seconds (default 900) is reported so and ends the run.
// Needs Xvfb, xdotool, pdfinfo (poppler-utils) and sqlite3.
import { execFile } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, stat } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs, promisify } from 'node:util';
import { ownerPasswordSql } from '../tests/pages/support/frame.mjs';
import { logInAsOwner, menuY, PRINTABLE_LISTS, removeDataFolder, startDisplay, startProgram, stopProgram, waitForLog,
  xdotool } from '../tests/pages/support/desktop.mjs';

const { values: options } = parseArgs({
  options: {
    database: { type: 'string' },
    'work-dir': { type: 'string', default: '/tmp' },
    // The months the narrowed prints hold, as the lists show them.
    month: { type: 'string', default: '11/2026' },
    only: { type: 'string' },
    'give-up': { type: 'string', default: '900' },
  },
});
if (!options.database) throw new Error('--database FILE is needed');

const run = promisify(execFile);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const readyLine = 'Setup completato correttamente! Lingua desktop: ';

// The prints measured: where the search field is when the tab does not put
// the focus on it, and what is typed there.
const CASES = [
  { list: 'foods' },
  { list: 'warehouse' },
  { list: 'controls-register', search: options.month },
  { list: 'sales', search: options.month, searchField: [250, 258] },
  { list: 'production-history' },
  { list: 'purchases' },
  { list: 'storage' },
].filter((print) => !options.only || print.list === options.only);
const giveUpMs = Number(options['give-up']) * 1000;

// The program's processes, its own first, found through the parent links.
async function processTree(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const status = await readFile(`/proc/${entry}/status`, 'utf8').catch(() => '');
    const parent = /^PPid:\s+(\d+)/m.exec(status);
    if (parent) parents.set(Number(entry), { parent: Number(parent[1]), name: /^Name:\s+(.*)$/m.exec(status)[1] });
  }
  const descends = (pid) => pid === root || (parents.has(pid) && pid > 1 && descends(parents.get(pid).parent));
  return [...parents].filter(([pid]) => descends(pid)).map(([pid, { name }]) => ({ pid, name }));
}

async function residentMib(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  const kib = /^VmRSS:\s+(\d+)/m.exec(status);
  return kib ? Number(kib[1]) / 1024 : 0;
}

// The web process: the program's WebKitWebProcess that holds the most.
async function webProcess(root) {
  const web = (await processTree(root)).filter(({ name }) => name.startsWith('WebKitWebProces'));
  const sized = await Promise.all(web.map(async ({ pid }) => ({ pid, rss: await residentMib(pid) })));
  return sized.sort((one, other) => other.rss - one.rss)[0]?.pid;
}

// The parts written so far to the hidden folder beside "main.pdf".
async function partsWritten(printDir) {
  const folder = (await readdir(printDir)).find((name) => name.startsWith('.main.pdf-'));
  return folder ? (await readdir(path.join(printDir, folder)).catch(() => [])).length : 0;
}

// A large list prints in parts to a hidden folder beside "main.pdf", each
// begun once the one before is written, and they are joined into "main.pdf",
// which appears whole in one step. Answers the time to it, the parts seen,
// the time from the last part's file to it, its sheets and size; null when
// not done by --give-up.
async function finishedPrint(printDir, started) {
  const file = path.join(printDir, 'main.pdf');
  let parts = 0;
  let lastPartAt = started;
  while (performance.now() < started + giveUpMs) {
    const size = await stat(file).then((info) => info.size, () => -1);
    if (size > 0) {
      const at = performance.now();
      const info = (await run('pdfinfo', [file])).stdout;
      return { ms: at - started, parts, joinMs: at - lastPartAt, sheets: Number(/Pages:\s+(\d+)/.exec(info)[1]), mib: size / 1048576 };
    }
    const written = await partsWritten(printDir);
    if (written > parts) [parts, lastPartAt] = [written, performance.now()];
    await pause(50);
  }
  return null;
}

async function printOnce(env, programPid, printDir, print) {
  const click = ([x, y]) => xdotool(env, 'mousemove', String(x), String(y), 'click', '1');
  await click([30, menuY(print.menu)]);
  await pause(5000);
  await xdotool(env, 'key', 'Escape');
  await click(print.tab);
  await pause(5000);
  if (print.search) {
    if (print.searchField) await click(print.searchField);
    await xdotool(env, 'type', '--delay', '50', print.search);
    await pause(10000);
  }
  const web = await webProcess(programPid);
  const before = await residentMib(web);
  let peak = before;
  let printing = true;
  const sampling = (async () => {
    while (printing) {
      peak = Math.max(peak, await residentMib(web));
      await pause(50);
    }
  })();
  const started = performance.now();
  await click(print.button);
  const written = await finishedPrint(printDir, started);
  printing = false;
  await sampling;
  for (const file of await readdir(printDir)) await rm(path.join(printDir, file), { force: true, recursive: true });
  return written && { ...written, before, peak };
}

const home = await mkdtemp(path.join(options['work-dir'], 'quorbel-print-bench-'));
const dataDir = path.join(home, 'it.dalvenor.quorbel');
const printDir = path.join(home, 'prints');
await mkdir(dataDir, { recursive: true });
await mkdir(printDir);
await copyFile(options.database, path.join(dataDir, 'quorbel.db'));
await run('sqlite3', [path.join(dataDir, 'quorbel.db'), ownerPasswordSql]);
const { xvfb, display } = startDisplay();
let started;
try {
  const env = { DISPLAY: await display, XDG_DATA_HOME: home, LANG: 'it_IT.UTF-8', QUORBEL_PRINT_TO_FOLDER: printDir };
  started = startProgram(env, { cwd: home });
  await waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine);
  await logInAsOwner(env);
  const main = (await xdotool(env, 'search', '--name', '^Quorbel - ')).trim().split('\n')[0];
  await xdotool(env, 'windowsize', main, '1280', '800');
  await pause(1000);
  console.log('list                 search    print ms  parts  join ms  sheets  PDF MiB  web RSS before  peak MiB');
  for (const print of CASES) {
    const shape = PRINTABLE_LISTS.find((candidate) => candidate.list === print.list);
    const result = await printOnce(env, started.program.pid, printDir, { ...shape, ...print });
    if (!result) {
      console.log(`${print.list.padEnd(20)} not done after ${options['give-up']} s`);
      break;
    }
    console.log([print.list.padEnd(20), (print.search ?? '').padEnd(8), result.ms.toFixed(0).padStart(9),
      String(result.parts).padStart(6), result.joinMs.toFixed(0).padStart(8), String(result.sheets).padStart(7), result.mib.toFixed(1).padStart(8), result.before.toFixed(0).padStart(15),
      result.peak.toFixed(0).padStart(9)].join(' '));
  }
  await stopProgram(started);
} finally {
  started?.program.kill('SIGKILL');
  xvfb.kill('SIGTERM');
  await removeDataFolder(home);
}
