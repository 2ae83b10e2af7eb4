// Opens every page and every tab of the program in headless Chromium through
// the page test host on a large database, as a person would after logging
// in, and prints for each the time to its first data (the first answer of a
// back-end call made by the opening), the time until its calls have all been
// answered, and the resident memory of Chromium's renderer processes. Run by
// hand on a copy of the five-year database (the host migrates the file and
// logs in), with a host built in release:
//   cmake --preset release -DQUORBEL_BUILD_TESTS=ON
//   cmake --build --preset release --target quorbel_page_host
//   QUORBEL_BUILD_DIR=build/release node bench/pages_bench.mjs <database copy>
import { readdir, readFile } from 'node:fs/promises';
import { chromium } from 'playwright-core';
import { owner, startHost } from './page_host.mjs';

const chromiumPath = process.env.QUORBEL_CHROMIUM ?? '/usr/bin/chromium';
// A page whose calls are still unanswered after this long is reported as such.
const longestWaitMs = 120_000;
// Calls are taken as all answered once none has been pending for this long.
const quietMs = 400;
const pages = ['home', 'lots-in', 'own-foods', 'sales', 'traceability', 'recalls', 'temperature', 'assets',
  'documents', 'menu', 'producers', 'customers', 'configurations'];

// The resident memory, in MiB, of every Chromium renderer process below this one.
async function rendererMib(browserPid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.length > 1) parents.set(Number(entry), Number(fields[1]));
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === browserPid) return true;
    return false;
  };
  let total = 0;
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    const command = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (!command.includes('--type=renderer')) continue;
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    const match = /VmRSS:\s+(\d+) kB/.exec(status);
    if (match) total += Number(match[1]) / 1024;
  }
  return total;
}

// The page's back-end calls (the bridge's requests to the host), as they
// are made and answered.
class CallWatch {
  constructor(page) {
    this.calls = new Map();
    const isCall = (request) => request.url().endsWith('/__shell/invoke');
    page.on('request', (request) => {
      if (isCall(request)) this.calls.set(request, { name: JSON.parse(request.postData() ?? '{}').name, start: Date.now(), end: null });
    });
    const ended = (request) => {
      const call = this.calls.get(request);
      if (call) call.end = Date.now();
    };
    page.on('requestfinished', ended);
    page.on('requestfailed', ended);
  }

  restart() {
    this.calls.clear();
    this.openedAt = Date.now();
  }

  async settle() {
    for (;;) {
      const now = Date.now();
      const calls = [...this.calls.values()];
      const pending = calls.filter((call) => call.end === null);
      const lastEnd = Math.max(this.openedAt, ...calls.map((call) => call.end ?? 0));
      const answered = calls.filter((call) => call.end !== null).map((call) => call.end);
      const state = {
        calls: calls.length,
        pending: pending.map((call) => call.name),
        firstData: answered.length ? Math.min(...answered) - this.openedAt : null,
        allData: lastEnd - this.openedAt,
        slowest: calls.reduce((worst, call) =>
          (call.end ?? now) - call.start > worst.ms ? { name: call.name, ms: (call.end ?? now) - call.start } : worst,
        { name: '', ms: 0 }),
      };
      if (pending.length === 0 && now - lastEnd >= quietMs) return state;
      if (now - this.openedAt > longestWaitMs) return { ...state, timedOut: true };
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
}

async function measure(watch, browserPid, label, open) {
  watch.restart();
  await open();
  const state = await watch.settle();
  const mib = await rendererMib(browserPid);
  const first = state.firstData === null ? '   no call' : `${state.firstData.toFixed(0).padStart(7)} ms`;
  console.log(`${label.padEnd(44)} first data ${first}   all ${state.allData.toFixed(0).padStart(7)} ms   ` +
    `${String(state.calls).padStart(3)} calls (slowest ${state.slowest.name} ${state.slowest.ms.toFixed(0)} ms)   ` +
    `renderer ${mib.toFixed(0).padStart(5)} MiB${state.timedOut ? '   STILL WAITING: ' + state.pending.join(', ') : ''}`);
  return { label, firstData: state.firstData, allData: state.allData, mib };
}

async function main() {
  const database = process.argv[2];
  if (!database) {
    console.error('usage: node bench/pages_bench.mjs <database copy>');
    process.exit(2);
  }
  const host = await startHost(database);
  const browser = await chromium.launch({ executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'] });
  // Chromium runs under this process: its renderers are found below it.
  const browserPid = process.pid;
  const context = await browser.newContext({ extraHTTPHeaders: { 'x-quorbel-secret': host.secret } });
  const page = await context.newPage();
  const watch = new CallWatch(page);
  const results = [];
  try {
    await page.goto(host.origin + '/');
    await page.locator('#login_button').waitFor();
    await page.fill('#login_user_name', owner.nick);
    await page.fill('#login_user_password', owner.password);
    results.push(await measure(watch, browserPid, 'log-in to home', () => page.press('#login_user_password', 'Enter')));
    for (const name of pages) {
      results.push(await measure(watch, browserPid, name, () => page.evaluate((name) => window.openPage(name), name)));
      const tabs = await page.$$eval('.sectionContainer .tab .tablinks',
        (buttons) => buttons.map((button) => button.getAttribute('data-divToShow')));
      for (const tab of tabs.slice(1)) {
        results.push(await measure(watch, browserPid, `${name} / ${tab}`,
          () => page.click(`.sectionContainer .tab .tablinks[data-divToShow="${tab}"]`)));
      }
    }
  } finally {
    await browser.close();
    await host.stop();
  }
  // Tabs that show what their page already read make no call of their own.
  const called = results.filter((result) => result.firstData !== null);
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const slowest = called.reduce((worst, result) => (result.allData > worst.allData ? result : worst));
  console.log(`\n${results.length} pages and tabs, ${called.length} with calls of their own: median first data ` +
    `${median(called.map((result) => result.firstData)).toFixed(0)} ms, median all data ` +
    `${median(called.map((result) => result.allData)).toFixed(0)} ms, slowest ${slowest.label} ` +
    `${slowest.allData.toFixed(0)} ms, largest renderer ${Math.max(...results.map((result) => result.mib)).toFixed(0)} MiB`);
}

await main();
