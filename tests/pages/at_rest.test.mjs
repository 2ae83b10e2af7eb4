// At rest the pages keep nothing moving: the log-in logo turns once (not at
// all for users who ask for less motion), and the chart library is loaded by
// the one page that draws charts, not by the log-in page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { logInAsOwner, openMainPage } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

usePageFrame();

const runningAnimations = () => page.evaluate(() => document.getAnimations()
  .filter((animation) => animation.playState === 'running')
  .map((animation) => `${animation.animationName ?? animation.constructor.name} on ${animation.effect?.target?.className}`));

const chartLibraryLoaded = () => page.evaluate(() => 'Chart' in window
  || Array.from(document.scripts).some((script) => script.src.endsWith('/chart.js')));

for (const reducedMotion of ['no-preference', 'reduce']) {
  test(`the log-in page comes to rest (motion: ${reducedMotion}) without the chart library`, async () => {
    await page.emulateMedia({ reducedMotion });
    try {
      await openMainPage(frame);
      const logo = page.locator('#logo_container .image');
      await logo.waitFor();
      const animation = await logo.evaluate((image) => {
        const style = getComputedStyle(image);
        return { name: style.animationName, duration: style.animationDuration, count: style.animationIterationCount };
      });
      assert.equal(animation.name, 'login-logo-turn');
      assert.equal(animation.count, '1');
      assert.equal(animation.duration === '0s', reducedMotion === 'reduce', animation.duration);
      await page.waitForFunction(() => document.getAnimations().every((running) => running.playState !== 'running'),
        null, { timeout: 5000 });
      assert.equal(await chartLibraryLoaded(), false);
    } finally {
      await page.emulateMedia({ reducedMotion: null });
    }
  });
}

test('the home page loads the chart library, draws its charts and comes to rest', async () => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  try {
    await logInAsOwner(frame);
    await page.waitForFunction(() => window.Chart
      && ['chartSales', 'chartDeliveries', 'chartProductions'].every((id) => window.Chart.getChart(document.getElementById(id))));
    assert.equal(await page.evaluate(() => window.Chart.getChart(document.getElementById('chartSales')).options.animation), false);
    assert.deepEqual(await runningAnimations(), []);
    // A second visit of the page reuses the library already loaded.
    await page.evaluate(() => window.openPage('home'));
    await page.waitForFunction(() => window.Chart?.getChart(document.getElementById('chartSales')));
    assert.equal(await page.evaluate(() => Array.from(document.scripts).filter((script) => script.src.endsWith('/chart.js')).length), 1);
  } finally {
    await page.emulateMedia({ reducedMotion: null });
  }
});
