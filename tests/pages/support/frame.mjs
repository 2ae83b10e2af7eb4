// Steps of the front-end frame shared by the page tests: the run's host and
// browser, log-in as a person would, and the texts of the installed locales.
import { execFile } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, openBrowser, startHost, within } from './host.mjs';

const run = promisify(execFile);

export const ownerNick = process.env.QUORBEL_OWNER_NICK ?? 'owner';
// The owner's starting password, which the first log-in must replace.
export const builtInPassword = process.env.QUORBEL_OWNER_PASSWORD ?? 'quorbel';
// The password every run gives the owner beforehand, so that the tests' log-ins
// lead past that first change; `ownerPasswordSql` stores its Argon2id hash.
export const ownerPassword = 'proprietario-di-prova';
export const ownerPasswordSql = 'UPDATE users SET password_hash = '
  + "'$argon2id$v=19$m=19456,t=2,p=1$cXVvcmJlbC10ZXN0LXNhbA$+i2uz4mAdywf4raRnbs9+57eZRBDsNRE4eYDOFDJSpI' "
  + `WHERE nick_name = '${ownerNick}';`;
// The empty-database template the program starts from.
export const templateDatabase = path.join(buildDir, 'resources/src/db/quorbel-empty-db.sqlite3');

const localesDir = new URL('../../../resources/locales/', import.meta.url);

export async function localeTexts(code) {
  return JSON.parse(await readFile(new URL(`${code}.json`, localesDir), 'utf8'));
}

async function sqlOnFile(file, statement) {
  const { stdout } = await run('sqlite3', ['-cmd', '.timeout 5000', file, statement]);
  return stdout.trim();
}

// Foreign keys stay off here, so a row may name rows of tables no page fills yet.
export function sql(frame, statement) {
  return sqlOnFile(path.join(frame.host.dataDir, 'quorbel.db'), statement);
}

// A browser that does not close within this is left to end with the test
// file's process, so that the host is stopped all the same.
const BROWSER_CLOSE_MS = 30000;

// A database given takes the owner's password before the host opens it: a
// host that has just opened a large file is making its search texts, and a
// write from beside it could wait longer than its time-out for them.
export async function startFrame(options = {}) {
  if (options.database) await sqlOnFile(options.database, ownerPasswordSql);
  const host = await startHost(options);
  let opened;
  try {
    if (!options.database) await sql({ host }, ownerPasswordSql);
    opened = await openBrowser(host);
  } catch (error) {
    await host.stop();
    throw error;
  }
  const { browser, context, page } = opened;
  return {
    host,
    browser,
    context,
    page,
    async stop() {
      try {
        await within(browser.close(), BROWSER_CLOSE_MS);
      } finally {
        await host.stop();
      }
    },
  };
}

// The main page, started afresh and showing its log-in form, its start over
// (the name field focused, Enter wired).
export async function openMainPage(frame) {
  await frame.page.goto(frame.host.origin + '/');
  await frame.page.locator('#app[data-opened-page="login"]').waitFor({ state: 'attached' });
}

// Opens a page and waits until its start is over: a click before that can be
// undone by the start (it opens the page's first tab at its end).
export async function openPage(page, name, tab) {
  await evaluateWithin(page, `opening ${name}`, ([pageName, tabName]) => {
    delete document.getElementById('app').dataset.openedPage;
    window.openPage(pageName, tabName);
  }, [name, tab]);
  await page.locator(`#app[data-opened-page="${name}"]`).waitFor({ state: 'attached' });
}

export async function logIn(page, nick, password) {
  await page.fill('#login_user_name', nick);
  await page.fill('#login_user_password', password);
  await page.press('#login_user_password', 'Enter');
}

// A script run in the page that gets no answer fails the test that ran it,
// rather than holding that test, and each after it, to its own time-out:
// a command the host never answers, a page that no longer runs its scripts.
const PAGE_LIMIT_MS = 120000;

export async function evaluateWithin(page, what, script, arg) {
  const late = Symbol('late');
  const answer = await within(page.evaluate(script, arg), PAGE_LIMIT_MS, late);
  if (answer === late) throw new Error(`no answer to ${what} within ${PAGE_LIMIT_MS / 1000} s`);
  return answer;
}

export function call(page, command, args = {}) {
  return evaluateWithin(page, command, ({ command, args }) => window.shell.invoke(command, args), { command, args });
}

// The commands the page sends to the back end from now on, by name, in order.
export function watchCommands(page) {
  const names = [];
  page.on('request', (request) => {
    if (request.url().includes('/__shell/invoke')) names.push(request.postDataJSON().name);
  });
  const count = (name) => names.filter((sent) => sent === name).length;
  return {
    forget: () => names.splice(0),
    count,
    async sent(name, timeoutMs = 30000) {
      for (const end = Date.now() + timeoutMs; count(name) === 0; await page.waitForTimeout(50)) {
        if (Date.now() > end) throw new Error(`no ${name} sent`);
      }
    },
  };
}

// A user made as the owner makes one: the owner logs in through the bridge
// first, while the page's own log-in form stays as it is.
export async function createUser(page, user) {
  await call(page, 'login', { nick: ownerNick, password: ownerPassword });
  return call(page, 'insert_user', {
    user: {
      id: 0,
      email: '',
      phone: '',
      active: 1,
      last_login_at: '',
      failed_login_attempts: 0,
      created_at: '',
      ...user,
    },
  });
}

// The company that runs the program; until it is recorded, the owner's log-in
// leads to the first-run form.
export function recordOwnerCompany(page, fields = {}) {
  return call(page, 'insert_owner_company', {
    company: {
      id: 0,
      company_type: 'internal',
      legal_name: 'Gelateria Prova',
      vat_number: 'IT01234567897',
      created_by: 1,
      created_at: '',
      company_category: '4',
      ...fields,
    },
  });
}

// The log-in form of a fresh start with the owner company recorded (its
// fields as given, the others the defaults above).
export async function openMainPageWithOwnerCompany(frame, company = {}) {
  await openMainPage(frame);
  await recordOwnerCompany(frame.page, company);
}

// The owner logged in through the form, with the owner company recorded so
// that the log-in leads past the first-run form to the home page.
export async function logInAsOwner(frame, company = {}) {
  await openMainPageWithOwnerCompany(frame, company);
  await logIn(frame.page, ownerNick, ownerPassword);
  await frame.page.locator('#page_title').filter({ hasNotText: /^$/ }).waitFor();
}

// Empties the frame's message area, as the page loader does at each page change.
export function clearMessage(page) {
  return page.evaluate(async () => (await import('/scripts/message.js')).message.loadMessage(''));
}

export function messageText(page) {
  return page.locator('#message p').textContent();
}

export async function screenshot(page, name) {
  const artefacts = path.join(buildDir, 'test-artifacts');
  await mkdir(artefacts, { recursive: true });
  await page.screenshot({ path: path.join(artefacts, name), animations: 'disabled' });
}
