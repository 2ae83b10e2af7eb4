// Opens every page and every tab of the program in headless Chromium through
// the page test host on a large database, as a person would after logging
// in, and prints for each the time to its first data (the first answer of a
// back-end call made by the opening), the time until its calls have all been
// answered, the largest answer it received, and the memory of Chromium's
// renderer processes twice: as found, and after a full garbage collection
// (what the page still holds; the first figure also counts garbage a
// collector has not reached yet), with the page's JavaScript heap and DOM
// node count after that collection. At the end the receiving page and the
// home page are opened twice more: what an earlier opening still holds shows
// there. Given a supplier and one of its lots, the traceability page traces
// that lot forward three times and prints the time from the click to the
// drawn table. Run by
// hand on a copy of the five-year database (the host migrates the file and
// logs in), with a host built in release:
//   cmake --preset release -DQUORBEL_BUILD_TESTS=ON
//   cmake --build --preset release --target quorbel_page_host
//   QUORBEL_BUILD_DIR=build/release node bench/pages_bench.mjs <database copy> [supplier name] [its lot number]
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

// The memory of Chromium's renderer processes below this one, in MiB: the
// resident memory of all of them summed (shared pages counted once per
// process, and the spare renderers Chromium keeps counted too), and the
// resident and proportional (shared pages divided among their users) memory
// of the page's own renderer, the one with the most private memory.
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
  const kib = (text, field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  const memory = { sum: 0, page: { rss: 0, pss: 0, private: 0 } };
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    const command = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (!command.includes('--type=renderer')) continue;
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
    const renderer = { rss: kib(rollup, 'Rss') / 1024, pss: kib(rollup, 'Pss') / 1024,
      private: (kib(rollup, 'Private_Clean') + kib(rollup, 'Private_Dirty')) / 1024 };
    memory.sum += renderer.rss;
    if (renderer.private > memory.page.private) memory.page = renderer;
  }
  return memory;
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
    page.on('requestfinished', (request) => {
      ended(request);
      const call = this.calls.get(request);
      if (call) request.sizes().then((sizes) => { call.bytes = sizes.responseBodySize; }).catch(() => {});
    });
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
        largest: calls.reduce((worst, call) => ((call.bytes ?? 0) > worst.bytes ? { name: call.name, bytes: call.bytes } : worst),
          { name: '', bytes: 0 }),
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

// What the page holds once garbage is collected: the renderers' resident
// memory, the JavaScript heap in use and the DOM nodes alive.
async function heldAfterCollection(cdp, browserPid) {
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const dom = await cdp.send('Memory.getDOMCounters');
  return { mib: await rendererMib(browserPid), heapMib: heap.usedSize / 1048576, nodes: dom.nodes };
}

async function measure(watch, cdp, browserPid, label, open) {
  watch.restart();
  await open();
  const state = await watch.settle();
  const mib = await rendererMib(browserPid);
  const held = await heldAfterCollection(cdp, browserPid);
  const first = state.firstData === null ? 'no call' : `${state.firstData.toFixed(0)} ms`;
  const largest = state.largest.bytes ? `${state.largest.name} ${(state.largest.bytes / 1024).toFixed(0)} KiB` : '-';
  const mb = (value) => value.toFixed(0).padStart(4);
  console.log(`${label.padEnd(40)} first ${first.padStart(7)}  all ${state.allData.toFixed(0).padStart(5)} ms ` +
    `${String(state.calls).padStart(2)} calls  renderers ${mb(mib.sum)} → ${mb(held.mib.sum)}  ` +
    `page renderer rss ${mb(mib.page.rss)} → ${mb(held.mib.page.rss)} pss ${mb(held.mib.page.pss)}  ` +
    `heap ${held.heapMib.toFixed(0).padStart(3)}  nodes ${String(held.nodes).padStart(6)}  ` +
    `(slowest ${state.slowest.name} ${state.slowest.ms.toFixed(0)} ms; largest ${largest})` +
    `${state.timedOut ? '   STILL WAITING: ' + state.pending.join(', ') : ''}`);
  return { label, firstData: state.firstData, allData: state.allData, mib, held };
}

// The forward trace as a user makes it: supplier and lot chosen, TRACCIA
// clicked; timed until the table is drawn and the sign of work is gone.
async function traceInPage(page, supplier, lot) {
  const times = [];
  for (let run = 0; run < 3; ++run) {
    await page.fill('#producers', supplier);
    await page.dispatchEvent('#producers', 'change');
    await page.fill('#foodLots', lot);
    await page.locator(`#listOfFoodLots option[value="${lot}"]`).waitFor({ state: 'attached' });
    await page.evaluate(() => document.querySelector('#forwardTable').replaceChildren());
    const start = performance.now();
    await page.click('#traceButton');
    await page.locator('#forwardTable tbody tr').first().waitFor();
    await page.locator('#forwardBusy').waitFor({ state: 'hidden' });
    times.push(performance.now() - start);
  }
  const rows = await page.locator('#forwardTable tbody tr:not(.trace-sales)').count();
  times.sort((a, b) => a - b);
  console.log(`${`traceability / trace ${lot}`.padEnd(40)} ${rows} lots, click to table median ` +
    `${times[1].toFixed(0)} ms (runs ${times.map((time) => time.toFixed(0)).join(', ')} ms)`);
}

async function main() {
  const [database, tracedSupplier, tracedLot] = process.argv.slice(2);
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
  const cdp = await context.newCDPSession(page);
  const results = [];
  try {
    await page.goto(host.origin + '/');
    await page.locator('#login_button').waitFor();
    await page.fill('#login_user_name', owner.nick);
    await page.fill('#login_user_password', owner.password);
    // A page's measure starts when it is asked for and ends once its start is
    // over and its calls are answered.
    const opened = (name) => page.locator(`#app[data-opened-page="${name}"]`).waitFor({ state: 'attached' });
    const open = async (name) => {
      await page.evaluate((name) => window.openPage(name), name);
      await opened(name);
    };
    results.push(await measure(watch, cdp, browserPid, 'log-in to home', async () => {
      await page.press('#login_user_password', 'Enter');
      await opened('home');
    }));
    for (const name of pages) {
      results.push(await measure(watch, cdp, browserPid, name, () => open(name)));
      if (name === 'traceability' && tracedLot) await traceInPage(page, tracedSupplier, tracedLot);
      const tabs = await page.$$eval('.sectionContainer .tab .tablinks',
        (buttons) => buttons.map((button) => button.getAttribute('data-divToShow')));
      for (const tab of tabs.slice(1)) {
        results.push(await measure(watch, cdp, browserPid, `${name} / ${tab}`,
          () => page.click(`.sectionContainer .tab .tablinks[data-divToShow="${tab}"]`)));
      }
    }
    // What earlier openings still hold: the largest page opened again twice,
    // each time followed by the home page.
    for (const round of [1, 2]) {
      for (const name of ['lots-in', 'home']) {
        results.push(await measure(watch, cdp, browserPid, `${name} again (${round})`, () => open(name)));
      }
    }
  } finally {
    await browser.close();
    await host.stop();
  }
  // Tabs that show what their page already read make no call of their own.
  const called = results.filter((result) => result.firstData !== null);
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const largestOf = (figure) => Math.max(...results.map(figure)).toFixed(0);
  const slowest = called.reduce((worst, result) => (result.allData > worst.allData ? result : worst));
  console.log(`\n${results.length} pages and tabs, ${called.length} with calls of their own: median first data ` +
    `${median(called.map((result) => result.firstData)).toFixed(0)} ms, median all data ` +
    `${median(called.map((result) => result.allData)).toFixed(0)} ms, slowest ${slowest.label} ` +
    `${slowest.allData.toFixed(0)} ms, largest renderer ${largestOf((result) => result.mib.sum)} MiB as found, ` +
    `${largestOf((result) => result.held.mib.sum)} after collection (all renderers, resident); the page's renderer ` +
    `${largestOf((result) => result.mib.page.rss)} as found, ${largestOf((result) => result.held.mib.page.rss)} after ` +
    `collection (resident), ${largestOf((result) => result.held.mib.page.pss)} (proportional)`);
}

await main();
