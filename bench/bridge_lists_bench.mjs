// Times the long lists at the desktop door as a page meets them: each command
// called through the page test host's bridge (the same page bridge,
// dispatcher and answer text as the desktop window) and read whole. For each
// it prints the answer's size, the median time of the call, the host's peak
// resident memory during the calls and how far it rose above where it stood
// before a call, the resident memory after them, and, once all are done, where its resident memory stands 10 s after the last answer. Run by
// hand on a copy of the five-year database, with a host built in release:
//   cmake --preset release -DQUORBEL_BUILD_TESTS=ON
//   cmake --build --preset release --target quorbel_page_host
//   QUORBEL_BUILD_DIR=build/release node bench/bridge_lists_bench.mjs <database copy> [runs, default 3]
import { readFile, writeFile } from 'node:fs/promises';
import { owner, startHost } from './page_host.mjs';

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
  const [database, runsText] = process.argv.slice(2);
  if (!database) {
    console.error('usage: node bench/bridge_lists_bench.mjs <database copy> [runs]');
    process.exit(2);
  }
  const runs = Math.max(1, Number(runsText ?? 3));
  const host = await startHost(database);
  try {
    await invoke(host, 'login', { nick: owner.nick, password: owner.password });
    console.log(`host at start ${(await memoryMib(host.pid, 'VmRSS')).toFixed(0)} MiB`);
    for (const [name, args] of cases) {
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
    }
    await new Promise((resolve) => setTimeout(resolve, 10_000));
    console.log(`host 10 s after the last answer ${(await memoryMib(host.pid, 'VmRSS')).toFixed(0)} MiB`);
  } finally {
    await host.stop();
  }
}

await main();
