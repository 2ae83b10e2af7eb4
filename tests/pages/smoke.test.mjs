import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { test } from 'node:test';
import { frame, page, usePageFrame } from './support/page_frame.mjs';

usePageFrame({
  async prepare() {
    await page.goto(frame.host.origin + '/');
  },
});

test('the main page loads and the command bridge answers', async () => {
  assert.equal(await page.title(), 'Quorbel | Tracciabilità Alimentare');
  await page.waitForFunction(() => document.body.classList.contains('linux'));
  assert.equal(await page.evaluate(() => window.shell.invoke('get_platform')), 'linux');
});

test('an unknown command rejects with the exact text', async () => {
  const rejection = await page.evaluate(() => window.shell.invoke('no_such_command').catch((error) => error));
  assert.equal(rejection, 'Command no_such_command not found');
});

test('the host answers nothing without the run secret', async () => {
  for (const [target, init] of [
    ['/index.html', {}],
    ['/__shell/invoke', { method: 'POST', body: '{"label":"main","name":"get_platform"}' }],
    ['/__test/record', { headers: { 'x-quorbel-secret': 'not-the-secret' } }],
  ]) {
    const response = await fetch(frame.host.origin + target, init);
    assert.equal(response.status, 403, target);
    assert.equal(await response.text(), '', target);
  }
});

test('a window outside the permission table calls commands but no plug-in operation', async () => {
  const other = await frame.context.newPage();
  await other.goto(frame.host.origin + '/index.html?label=other');
  const outcome = await other.evaluate(async () => ({
    platform: await window.shell.invoke('get_platform'),
    refused: await window.shell.fs.exists('/tmp').catch((error) => error),
  }));
  assert.deepEqual(outcome, { platform: 'linux', refused: 'fs.exists not allowed on window "other"' });
  await other.close();
});

test('paths and addresses outside the scopes are refused and nothing is opened', async () => {
  const outcome = await page.evaluate(async () => ({
    path: await window.shell.fs.readTextFile('/etc/hostname').catch((error) => error),
    url: await window.shell.opener.openUrl('file:///etc/hostname').catch((error) => error),
    mail: await window.shell.opener.openUrl('mailto:qualita@example.com'),
  }));
  assert.deepEqual(outcome, {
    path: 'forbidden path: /etc/hostname',
    url: 'Not allowed to open url file:///etc/hostname',
    mail: null,
  });
  const opened = (await frame.host.record()).filter((entry) => 'open' in entry);
  assert.deepEqual(opened, [{ open: 'mailto:qualita@example.com' }]);
});

test('a print window gets its "init" data even when its page listens late', async () => {
  const popup = frame.context.waitForEvent('page');
  await page.evaluate(async () => {
    const child = await window.shell.window.create('stampa-anomalia', { url: 'index.html', title: 'Stampa', width: 1000, height: 800 });
    await child.emit('init', { anomalia: 7 });
  });
  const child = await popup;
  const payload = await child.evaluate(
    () => new Promise((resolve) => window.shell.event.listen('init', (event) => resolve(event.payload))),
  );
  assert.deepEqual(payload, { anomalia: 7 });
});

test('dialogs answer as the test scripted and a picked folder admits its files', async () => {
  const folder = frame.host.dataDir + '-picked';
  await mkdir(folder);
  await frame.host.scriptDialogs([true, folder]);
  const outcome = await page.evaluate(async (folder) => {
    const sure = await window.confirm('Esportare?');
    const picked = await window.shell.dialog.open({ directory: true });
    const target = await window.shell.path.join(picked, 'export.csv');
    await window.shell.fs.writeTextFile(target, 'a;b\n');
    return { sure, picked, text: await window.shell.fs.readTextFile(target), folder };
  }, folder);
  assert.deepEqual(outcome, { sure: true, picked: folder, text: 'a;b\n', folder });
  const dialogs = (await frame.host.record()).filter((entry) => 'dialog' in entry).map((entry) => [entry.dialog, entry.text]);
  assert.deepEqual(dialogs, [['ask', 'Esportare?'], ['open-directory', '']]);
});
