// The accessibility engine (axe-core, a pinned dev dependency) run inside the
// page on display, and the wait for a page whose loads have all answered.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Serious and critical findings are the ones that lock a worker out of a
// task: an unnamed control, unreadable text, a key that does nothing.
const blockingImpacts = new Set(['serious', 'critical']);
// Milder rules kept all the same: a heading that skips a level hides where a
// section starts, and an empty column head reads as a missing one.
const enforcedRules = new Set(['heading-order', 'empty-table-header']);

export async function axeFindings(page) {
  // Evaluated by the browser's own protocol: the pages' Content-Security-Policy
  // rightly refuses a script tag with inline code.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations
    .filter((violation) => blockingImpacts.has(violation.impact) || enforcedRules.has(violation.id))
    .flatMap((violation) => violation.nodes.map((node) => ({
      rule: violation.id,
      impact: violation.impact,
      target: node.target.join(' '),
      summary: node.failureSummary,
    })));
}

// Counts the command calls in flight, so that a test can wait until a page
// has drawn what its loads answered.
export function trackCommands(page) {
  const pending = new Set();
  const isCommand = (request) => request.url().includes('/__shell/invoke');
  page.on('request', (request) => { if (isCommand(request)) pending.add(request); });
  page.on('requestfinished', (request) => pending.delete(request));
  page.on('requestfailed', (request) => pending.delete(request));
  return {
    async settled() {
      for (let quiet = 0; quiet < 3;) {
        await page.waitForTimeout(100);
        quiet = pending.size === 0 ? quiet + 1 : 0;
      }
      await page.evaluate(async () => {
        await document.fonts.ready;
        const ending = document.getAnimations().filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity);
        await Promise.all(ending.map((animation) => animation.finished.catch(() => {})));
      });
    },
  };
}
