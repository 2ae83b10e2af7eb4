// The usual window of a shop PC, 1280 x 800: no page and no tab makes the
// frame scroll sideways (which takes the navigation bar along and hides the
// last columns and their actions); a wide table scrolls inside its own box.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { logInToEveryPage, tourEveryPage } from './support/page_tour.mjs';

usePageFrame({
  async prepare() {
    await page.setViewportSize({ width: 1280, height: 800 });
    await logInToEveryPage(frame);
  },
});

test('no page or tab scrolls the frame sideways at 1280 x 800', async () => {
  const wide = [];
  await tourEveryPage(page, async (stop) => {
    const { scrollWidth, clientWidth } = await page.evaluate(() => {
      const { scrollWidth, clientWidth } = document.scrollingElement;
      return { scrollWidth, clientWidth };
    });
    if (scrollWidth > clientWidth) wide.push(`${stop}: ${scrollWidth - clientWidth} px`);
  });
  assert.deepEqual(wide, []);
});
