// Times the long lists at the desktop door as a page meets them: each command
// called through the page test host's bridge (the same page bridge,
// dispatcher and answer text as the desktop window) and read whole. For each
// it prints the answer's size, the median time of the call, the host's peak
// resident memory during the calls and how far it rose above where it stood
// before a call, the resident memory after them and, for a whole list, 10 s
// after its last answer beside where it stood before its first call. The
// registries are searched with a common, a rare, an absent and a
// one-character text of the file's shape (QUORBEL_BENCH_SHAPE=kitchen or
// wholesale for the generator's shape of that name, plain otherwise); given a
// lot, its forward trace
// is timed too. Run by hand on a copy of a large database, with a host built
// in release:
//   cmake --preset release -DQUORBEL_BUILD_TESTS=ON
//   cmake --build --preset release --target quorbel_page_host
//   QUORBEL_BUILD_DIR=build/release node bench/bridge_lists_bench.mjs <database copy> [runs, default 3] [lot to trace]
import { readFile, writeFile } from 'node:fs/promises';
import { owner, startHost } from './page_host.mjs';

const SEARCH_TEXTS = {
  plain: ['Latte', 'Materia prima 1556', 'Zafferano', 'a'],
  kitchen: ['Farina', 'Crème fraîche a km 0', 'Zafferano', 'a'],
  wholesale: ['Gruyère', 'cod. art. 01556', 'Zafferano', 'a'],
};
const searchTexts = SEARCH_TEXTS[process.env.QUORBEL_BENCH_SHAPE] ?? SEARCH_TEXTS.plain;
const searched = [
  ['get_foods', { limit: 50 }],
  ['get_warehouse_situation', { limit: 50 }],
  ['get_available_ingredients', { limit: 50 }],
];

const cases = [
  ['get_deliveries', {}],
  ['get_sales', {}],
  ['get_production_history', {}],
  ['get_lot_storage', {}],
  ['get_internal_lots', {}],
  ['get_qcs', {}],
  ['get_audit_logs', {}],
  ['get_deliveries', { limit: 50 }],
  ['get_sales', { limit: 50 }],
  ['get_production_history', { limit: 50 }],
  ['get_lot_storage', { limit: 50, awaiting: true }],
  ['get_qcs', { limit: 50 }],
  ['get_foods', { limit: 50 }],
  ['get_foods', { limit: 50, offset: 2000, exceptProducerId: 1 }],
  ['get_foods', { limit: 50, search: 'Latte' }],
  ['get_warehouse_situation', { limit: 50 }],
  ['get_warehouse_situation', { limit: 50, offset: 2000 }],
  ['get_warehouse_situation', { limit: 50, search: 'Latte' }],
  ['get_available_ingredients', { limit: 50 }],
  ['get_available_ingredients', { limit: 50, offset: 2900 }],
  ['get_available_ingredients', { limit: 50, search: 'Latte' }],
  ...searched.flatMap(([name, args]) => searchTexts.map((search) => [name, { ...args, search }])),
];

async function memoryMib(pid, field) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)[1]) / 1024;
}

async function invoke(host, name, args) {
  const reply = await fetch(`${host.origin}/__shell/invoke`, {
    method: 'POST',
    headers: { 'x-quorbel-secret': host.secret, 'content-type': 'application/json' },
    body: JSON.stringify({ label: 'main', name, args }),
  });
  const body = Buffer.from(await reply.arrayBuffer());
  if (!body.subarray(0, 11).equals(Buffer.from('{"ok":true,'))) throw new Error(`${name}: ${body.subarray(0, 300)}`);
  return body.length;
}

async function main() {
  const [database, runsText, tracedLot] = process.argv.slice(2);
  if (!database) {
    console.error('usage: node bench/bridge_lists_bench.mjs <database copy> [runs] [lot to trace]');
    process.exit(2);
  }
  const runs = Math.max(1, Number(runsText ?? 3));
  if (tracedLot) cases.push(['trace_forward', { lotId: Number(tracedLot) }]);
  const host = await startHost(database);
  try {
    await invoke(host, 'login', { nick: owner.nick, password: owner.password });
    console.log(`host at start ${(await memoryMib(host.pid, 'VmRSS')).toFixed(0)} MiB`);
    for (const [name, args] of cases) {
      const start = await memoryMib(host.pid, 'VmRSS');
      const times = [];
      let bytes = 0;
      let growth = 0;
      let peak = 0;
      for (let run = 0; run <= runs; ++run) {
        const before = await memoryMib(host.pid, 'VmRSS');
        // Makes the kernel's peak resident size start again from the present one.
        await writeFile(`/proc/${host.pid}/clear_refs`, '5');
        const start = performance.now();
        bytes = await invoke(host, name, args);
        const elapsed = performance.now() - start;
        // The first call warms SQLite's cache and the file's pages; it is not counted.
        if (run === 0) continue;
        times.push(elapsed);
        const highest = await memoryMib(host.pid, 'VmHWM');
        peak = Math.max(peak, highest);
        growth = Math.max(growth, highest - before);
      }
      times.sort((a, b) => a - b);
      console.log(`${(name + ' ' + JSON.stringify(args)).padEnd(52)} ${(bytes / 2 ** 20).toFixed(1).padStart(7)} MiB  ` +
        `median ${times[Math.floor(times.length / 2)].toFixed(0).padStart(6)} ms  ` +
        `peak ${peak.toFixed(0).padStart(6)} MiB (growth ${growth.toFixed(0).padStart(5)} MiB)  RSS after ${(await memoryMib(host.pid, 'VmRSS')).toFixed(0)} MiB`);
      if (Object.keys(args).length === 0) {
        await new Promise((resolve) => setTimeout(resolve, 10_000));
        const settled = await memoryMib(host.pid, 'VmRSS');
        console.log(`${''.padEnd(52)} RSS 10 s after ${settled.toFixed(0)} MiB (${(settled - start).toFixed(0)} MiB beside ${start.toFixed(0)} before)`);
      }
    }
  } finally {
    await host.stop();
  }
}

await main();
