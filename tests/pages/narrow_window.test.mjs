// The usual window of a shop PC, 1280 x 800, in Italian and in German, whose
// headings run longest: no page and no tab makes the frame scroll sideways
// (which takes the navigation bar along and hides the last columns and their
// actions), a wide table scrolls inside its own box, and the row actions of
// every list are on display without scrolling.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, sql } from './support/frame.mjs';
import { delivery, deliveryPartiesSql, line } from './support/deliveries.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { logInToEveryPage, tourEveryPage } from './support/page_tour.mjs';

usePageFrame({
  async prepare() {
    await page.setViewportSize({ width: 1280, height: 800 });
    await logInToEveryPage(frame);
    await sql(frame, deliveryPartiesSql);
    await call(page, 'receive_delivery', { data: delivery('DDT-2029-000123', '2029-01-10', 'P-2029-000123',
      [line('8001234567890', 'Farina di grano tenero tipo 00', 'LOTTO-2029-000001')]) });
  },
  async cleanUp() {
    await call(page, 'set_locale', { locale: 'it' });
  },
});

// The row actions (the icons that end a row) lying beyond the right edge of
// the box that shows their table, or of the window.
function hiddenActions() {
  return page.evaluate(() => {
    const clipping = (element) => {
      for (let box = element.parentElement; box; box = box.parentElement) {
        if (/(auto|scroll|hidden)/.test(getComputedStyle(box).overflowX)) return box.getBoundingClientRect().right;
      }
      return document.documentElement.clientWidth;
    };
    const icons = [...document.querySelectorAll('#app td .fa-edit, #app td .fa-trash, #app td .fa-pencil')]
      .filter((icon) => icon.getClientRects().length > 0);
    return icons.filter((icon) => icon.getBoundingClientRect().right > Math.min(clipping(icon.closest('table')),
      document.documentElement.clientWidth) + 1).map((icon) => icon.closest('table').id || icon.className);
  });
}

test('no page or tab scrolls the frame sideways or hides its row actions at 1280 x 800', async () => {
  const wide = [];
  for (const locale of ['it', 'de']) {
    await call(page, 'set_locale', { locale });
    await page.waitForFunction((wanted) => document.documentElement.lang === wanted, locale);
    await tourEveryPage(page, async (stop) => {
      const { scrollWidth, clientWidth } = await page.evaluate(() => {
        const { scrollWidth, clientWidth } = document.scrollingElement;
        return { scrollWidth, clientWidth };
      });
      if (scrollWidth > clientWidth) wide.push(`${locale} ${stop}: ${scrollWidth - clientWidth} px`);
      const hidden = [...new Set(await hiddenActions())];
      if (hidden.length > 0) wide.push(`${locale} ${stop}: actions of ${hidden.join(', ')} out of sight`);
    });
  }
  assert.deepEqual(wide, []);
});
