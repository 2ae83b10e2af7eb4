import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { request } from 'node:https';
import path from 'node:path';
import { test } from 'node:test';
import { call, clearMessage, createUser, logInAsOwner, openPage, ownerNick } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

// The arguments of every start the page sent.
const startRequests = [];

usePageFrame({
  async prepare() {
    // The page always asks for the default port; the run takes a free one, so
    // that parallel runs never meet on it.
    await page.route('**/__shell/invoke', async (route) => {
      const body = route.request().postDataJSON();
      if (body.name !== 'lan_server_start') return route.fallback();
      startRequests.push(body.args);
      return route.continue({ postData: JSON.stringify({ ...body, args: { port: 0 } }) });
    });
    await logInAsOwner(frame);
    await createUser(page, {
      nick_name: 'tablet', first_name: 'Anna', last_name: 'Neri', role: 'cook', password_hash: 'segreta-123',
    });
    await openPage(page, 'configurations');
    await page.locator('#lanTokenUser option').nth(1).waitFor({ state: 'attached' });
    await page.click('#lanServerTab');
  },
  async cleanUp() {
    await call(page, 'lan_server_stop').catch(() => {});
  },
});

function statusBlock() {
  return page.evaluate(() => ({
    badge: document.getElementById('lanStatusBadge').textContent,
    url: document.getElementById('lanUrl').textContent,
    start: getComputedStyle(document.getElementById('lanStartButton')).display !== 'none',
    stop: getComputedStyle(document.getElementById('lanStopButton')).display !== 'none',
  }));
}

async function waitForBadge(text) {
  await page.locator('#lanStatusBadge').filter({ hasText: new RegExp(`^${text}$`) }).waitFor();
}

function tokenRows() {
  return page.$$eval('#lanTokensTableBody tr', (rows) => rows.map((row) =>
    Array.from(row.cells, (cell) => (cell.dataset.action ? `${cell.dataset.action}:${cell.dataset.id}` : cell.textContent))));
}

// GET of a route of the running server with the token as Bearer, trusting
// only the server's own certificate; answers the status code.
async function statusWithToken(url, token) {
  const ca = await readFile(path.join(frame.host.dataDir, 'lan_server', 'cert.pem'));
  return new Promise((resolve, reject) => {
    const sent = request(new URL('/api/i18n/locale', url), { ca, headers: { authorization: `Bearer ${token}` } }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    sent.on('error', reject);
    sent.end();
  });
}

async function makeToken({ user, days, name }) {
  await page.selectOption('#lanTokenUser', { label: user });
  await page.fill('#lanTokenDays', days);
  await page.fill('#lanTokenName', name);
  const listed = (await tokenRows()).length;
  await page.click('#lanTokenCreateButton');
  await page.waitForFunction((count) => document.querySelectorAll('#lanTokensTableBody tr').length === count + 1, listed);
}

test('the server is started and stopped from the section, and its events update the block without a click', async () => {
  assert.deepEqual(await statusBlock(), { badge: 'SPENTO', url: '', start: true, stop: false });
  assert.equal(await page.isChecked('#lanAutostart'), false);

  await page.click('#lanTokenCreateButton');
  await page.locator('#message p').filter({ hasText: texts['configurations-lan-need-server'] }).waitFor();
  assert.deepEqual(await call(page, 'lan_access_tokens_list'), [], 'no token is made while the server is off');

  await page.click('#lanStartButton');
  await waitForBadge('ATTIVO');
  const block = await statusBlock();
  assert.match(block.url, /^https:\/\/127\.0\.0\.1:\d+$/);
  assert.deepEqual(block, { badge: 'ATTIVO', url: block.url, start: false, stop: true });
  assert.deepEqual(startRequests, [{}]);
  assert.deepEqual(await call(page, 'lan_server_status'), { running: { url: block.url } });

  await call(page, 'lan_server_stop');
  await waitForBadge('SPENTO');
  assert.deepEqual(await statusBlock(), { badge: 'SPENTO', url: '', start: true, stop: false });
  await page.click('#lanStartButton');
  await waitForBadge('ATTIVO');
});

test('the autostart box stores one or zero', async () => {
  const stored = async () => (await call(page, 'get_configurations')).find((row) => row.key === 'lan_server_autostart')?.value;
  for (const [expected, checked] of [['1', true], ['0', false]]) {
    await page.setChecked('#lanAutostart', checked);
    // The page stores the box after the click; page.waitForFunction does not await a promise, so poll from here.
    for (let tries = 0; tries < 200 && (await stored()) !== expected; tries++) await page.waitForTimeout(50);
    assert.equal(await stored(), expected);
  }
});

test('a new token is shown once as link and QR code, is listed, opens the server and is refused once revoked', async () => {
  const url = await page.textContent('#lanUrl');
  await clearMessage(page);
  await makeToken({ user: 'Anna Neri (cook)', days: '', name: '  <b>Tablet</b> cucina ' });

  const link = await page.textContent('#lanNewTokenUrl');
  const [, token] = new RegExp(`^${url.replaceAll('.', '\\.')}/#access_token=([0-9a-f]{32})$`).exec(link) ?? [];
  assert.ok(token, `link ${link}`);
  const expectedQr = await call(page, 'lan_qr', { url: link });
  const shownQr = await page.$eval('#lanQr', (area) => {
    const svg = area.firstElementChild;
    return { namespace: svg.namespaceURI, count: area.children.length, width: svg.getAttribute('width'),
      d: svg.querySelector('path').getAttribute('d') };
  });
  assert.deepEqual(shownQr, {
    namespace: 'http://www.w3.org/2000/svg', count: 1, width: /<svg [^>]*width="(\d+)"/.exec(expectedQr)[1],
    d: /<path [^>]*d="([^"]*)"/.exec(expectedQr)[1],
  });

  const [row] = await tokenRows();
  const [{ id }] = await call(page, 'lan_access_tokens_list');
  assert.deepEqual(row.slice(0, 2), ['tablet', '<b>Tablet</b> cucina']);
  assert.match(row[2], /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
  const expiry = new Date(row[3].replace(' ', 'T'));
  assert.ok(Math.abs(expiry - Date.now() - 30 * 86400e3) < 60e3, `30 days: ${row[3]}`);
  assert.deepEqual(row.slice(4), ['ATTIVO', `revoke:${id}`]);
  assert.equal(await statusWithToken(url, token), 200);

  await frame.host.scriptDialogs([true]);
  await page.click(`#lanTokensTableBody td[data-id="${id}"]`);
  await page.locator('#lanTokensTableBody td', { hasText: 'REVOCATO' }).waitFor();
  const question = (await frame.host.record()).filter((entry) => entry.dialog === 'ask').at(-1);
  assert.equal(question.text, texts['configurations-token-revoke-confirm']);
  assert.equal(await statusWithToken(url, token), 401);
  assert.equal((await page.textContent('#lanNewTokenUrl')), link, 'the link stays until the page is left');
  assert.equal(await page.locator('#message p').count(), 0, 'no error was shown');
});

test('a negative number of days is refused, a blank name lists as empty', async () => {
  const before = (await call(page, 'lan_access_tokens_list')).length;
  await page.selectOption('#lanTokenUser', { label: 'Owner Owner (owner)' });
  await page.fill('#lanTokenDays', '-5');
  await page.click('#lanTokenCreateButton');
  await page.locator('#message p').filter({
    hasText: texts['configurations-token-gen-error'].replace('{msg}', 'La durata del token in giorni non può essere negativa'),
  }).waitFor();
  assert.equal((await call(page, 'lan_access_tokens_list')).length, before, 'no token that never expires was made');

  await makeToken({ user: 'Owner Owner (owner)', days: '2', name: '   ' });
  // Tokens made within one second may list in either order.
  const listed = (await call(page, 'lan_access_tokens_list')).reduce((newest, token) => (token.id > newest.id ? token : newest));
  assert.equal(listed.name, null);
  assert.notEqual(listed.expires_at, null);
  const row = (await tokenRows()).find((cells) => cells.at(-1) === `revoke:${listed.id}`);
  assert.deepEqual([row[0], row[1], row[4]], [ownerNick, '', 'ATTIVO']);
});
