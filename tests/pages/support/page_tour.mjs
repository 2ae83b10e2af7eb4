// A tour of every page of the navigation bar and every tab of each, as a
// person would click through them; each stop waits until the calls the page
// sent on the way have been answered, so what it shows is what it will show.
import { logInAsOwner } from './frame.mjs';

// The restaurant sector shows every page.
export async function logInToEveryPage(frame) {
  await logInAsOwner(frame, { legal_name: 'Ristorante Prova', company_category: '3' });
  await frame.page.locator('#app[data-opened-page="home"]').waitFor();
}

// Counts the bridge calls still waiting for their answer.
function trackCalls(page) {
  let open = 0;
  const isCall = (request) => request.url().includes('/__shell/invoke');
  page.on('request', (request) => isCall(request) && open++);
  const closed = (request) => isCall(request) && open--;
  page.on('requestfinished', closed);
  page.on('requestfailed', closed);
  return () => open;
}

async function settle(page, openCalls) {
  for (const end = Date.now() + 20000; openCalls() > 0 && Date.now() < end;) await page.waitForTimeout(20);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function openFromMenu(page, name) {
  // The mark of the page left behind would otherwise answer for this one (home opens home again).
  await page.evaluate(() => delete document.getElementById('app').dataset.openedPage);
  await page.click(`#navbar button[data-page="${name}"]`);
  await page.locator(`#app[data-opened-page="${name}"]`).waitFor({ timeout: 10000 });
}

// Calls `visit(stop)` on every page (stop "name") and on every visible tab
// of it (stop "name / tab label"), in the order of the bar.
export async function tourEveryPage(page, visit) {
  const openCalls = trackCalls(page);
  const pages = await page.$$eval('#navbar button[data-page]', (buttons) => buttons
    .filter((button) => button.offsetParent !== null).map((button) => button.dataset.page));
  for (const name of pages) {
    await openFromMenu(page, name);
    await settle(page, openCalls);
    await visit(name);
    const tabs = page.locator('#app .tablinks:visible');
    for (let index = 0; index < (await tabs.count()); index++) {
      const tab = tabs.nth(index);
      const label = (await tab.textContent()).trim();
      await tab.click();
      await settle(page, openCalls);
      await visit(`${name} / ${label}`);
    }
  }
  return pages;
}
