import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  call, clearMessage, logInAsOwner, messageText, openPage, ownerNick, ownerPassword, ownerPasswordSql, sql,
} from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

// Within the 35 characters of the name field; run as markup, it would show a dialog.
const hostileName = '<img src=x onerror=alert(1)>';

usePageFrame({
  async prepare() {
    await logInAsOwner(frame);
    await openPage(page, 'configurations');
    await page.locator('#usersTableBody tr').first().waitFor({ state: 'attached' });
    await page.click('[data-divToShow="systemUsers"]');
  },
});

async function fillUser(fields) {
  for (const [id, value] of Object.entries(fields)) await page.fill('#' + id, value);
}

function rows() {
  return page.$$eval('#usersTableBody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 8).map((cell) => cell.textContent)));
}

async function rowOf(nick) {
  return (await rows()).find((cells) => cells[3] === nick);
}

// Saves the form, answering the confirmation with yes, and waits for its own notice.
async function saveWithYes() {
  await frame.host.scriptDialogs([true]);
  await clearMessage(page);
  await page.click('#userAddButton');
  await page.locator('#message p').waitFor();
  return messageText(page);
}

async function asks() {
  return (await frame.host.record()).filter((entry) => entry.dialog === 'ask').map((entry) => entry.text);
}

test('opening the users tab titles the page and focuses the nick name', async () => {
  assert.equal(await page.textContent('#page_title'), texts.utenti);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'userNickName');
  const owner = await rowOf(ownerNick);
  assert.equal(owner[4], 'owner');
});

test('a new user is created, and a stored name holding markup shows as text', async () => {
  await fillUser({
    userNickName: 'chef',
    userName: hostileName,
    userSurname: 'Verdi',
    userRole: 'cuoco',
    userEmail: 'chef@example.com',
    userPassword1: 'password1',
    userPassword2: 'password1',
  });
  assert.equal(await saveWithYes(), 'Utente inserito correttamente');
  assert.deepEqual((await asks()).at(-1), texts['configurations-save-confirm']);
  await page.locator('#usersTableBody tr').nth(1).waitFor();
  const chef = await rowOf('chef');
  assert.deepEqual(chef.slice(1), ['Verdi', hostileName, 'chef', 'cuoco', 'chef@example.com', '', '']);
  assert.equal(await page.locator('#usersTableBody img').count(), 0);
  assert.deepEqual((await frame.host.record()).filter((entry) => entry.dialog === 'message'), []);
  assert.equal(await page.inputValue('#userNickName'), '');
});

test('the form refuses what the rules refuse, before any question', async () => {
  const valid = {
    userNickName: 'banco',
    userName: 'Luca',
    userSurname: 'Bassi',
    userRole: 'banco',
    userPassword1: 'password1',
    userPassword2: 'password1',
  };
  const cases = [
    [{ userNickName: ' ab ' }, 'configurations-nick-invalid', 'userNickName'],
    [{ userNickName: 'CHEF' }, 'configurations-nick-used', 'userNickName'],
    [{ userRole: ' Owner ' }, 'configurations-single-owner', 'userRole'],
    [{ userPassword1: 'pass123', userPassword2: 'pass123' }, 'configurations-password-min', 'userPassword1'],
    [{ userPassword2: 'password2' }, 'configurations-password-mismatch', 'userPassword2'],
  ];
  const questionsBefore = (await asks()).length;
  const rowsBefore = (await rows()).length;
  for (const [change, key, marked] of cases) {
    await fillUser({ ...valid, ...change });
    await page.click('#userAddButton');
    await page.locator('#message p').filter({ hasText: texts[key] }).waitFor();
    assert.equal(await page.locator('#' + marked).evaluate((input) => input.classList.contains('input_red_bkground')), true, key);
  }
  assert.equal((await asks()).length, questionsBefore);
  assert.equal((await rows()).length, rowsBefore);
});

test('editing a user locks the nick name, keeps the password when left empty, and saves', async () => {
  await page.locator('#usersTableBody tr', { hasText: 'chef' }).locator('td[data-action="edit"]').click();
  assert.equal(await page.locator('#userNickName').isDisabled(), true);
  assert.equal(await page.locator('#userRole').isDisabled(), false);
  assert.equal(await page.locator('#userCancelButton').isVisible(), true);
  await page.fill('#userName', 'Carla');
  await page.fill('#userPhone', '0511234567');
  assert.equal(await saveWithYes(), 'Dati utente aggiornati correttamente');
  await page.locator('#usersTableBody td', { hasText: '0511234567' }).waitFor();
  assert.deepEqual((await rowOf('chef')).slice(1, 7), ['Verdi', 'Carla', 'chef', 'cuoco', 'chef@example.com', '0511234567']);
  assert.equal(await page.locator('#userCancelButton').isVisible(), false);
  assert.equal((await call(page, 'login', { nick: 'chef', password: 'password1' })).first_name, 'Carla');
  // The page goes on as the owner, who alone manages users.
  await call(page, 'login', { nick: ownerNick, password: ownerPassword });

  await page.locator('#usersTableBody tr', { hasText: ownerNick }).locator('td[data-action="edit"]').click();
  assert.equal(await page.locator('#userRole').isDisabled(), true);
  await page.click('#userCancelButton');
  assert.equal(await page.locator('#userNickName').isDisabled(), false);
});

test('the owner cannot be removed; another user is removed from the list', async () => {
  await page.locator('#usersTableBody tr', { hasText: ownerNick }).locator('td[data-action="remove"]').click();
  await page.locator('#message p').filter({ hasText: texts['configurations-cannot-remove-user'] }).waitFor();

  await frame.host.scriptDialogs([true]);
  await page.locator('#usersTableBody tr', { hasText: 'chef' }).locator('td[data-action="remove"]').click();
  await page.locator('#message p').filter({ hasText: texts['configurations-user-removed'] }).waitFor();
  assert.equal((await asks()).at(-1), texts['configurations-delete-user-confirm'].replace('{name}', 'Carla'));
  // The message comes before the list is read again.
  await page.locator('#usersTableBody tr', { hasText: 'chef' }).waitFor({ state: 'detached' });
  assert.equal(await rowOf('chef'), undefined);
});

test('changing one\'s own password asks the current one', async () => {
  await call(page, 'login', { nick: ownerNick, password: ownerPassword });
  await openPage(page, 'configurations');
  await page.click('[data-divToShow="systemUsers"]');
  await page.locator('#usersTableBody tr', { hasText: ownerNick }).locator('td[data-action="edit"]').click();
  await page.locator('#userPasswordCurrent').waitFor();
  try {
    await fillUser({ userPassword1: 'nuova-password', userPassword2: 'nuova-password', userPasswordCurrent: 'sbagliata' });
    assert.equal(await saveWithYes(), texts['msg-unexpected-error-plain']);
    await assert.rejects(call(page, 'login', { nick: ownerNick, password: 'nuova-password' }), /Invalid credentials/);
    await fillUser({ userPasswordCurrent: ownerPassword });
    assert.equal(await saveWithYes(), 'Dati utente aggiornati correttamente');
    assert.equal(await page.locator('#userPasswordCurrent').isVisible(), false);
    assert.equal((await call(page, 'login', { nick: ownerNick, password: 'nuova-password' })).nick_name, ownerNick);
  } finally {
    await sql(frame, ownerPasswordSql);
  }
});
