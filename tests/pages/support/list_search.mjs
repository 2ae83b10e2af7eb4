// The search of a windowed list checked against what its page shows: the
// rows the page draws for an empty search, read to the end, are the oracle;
// for seeded samples of their cells' texts the page must then show exactly
// the rows whose searched cells contain the search (lower-cased), in the
// list's order, at every depth it is read to, with the exact count, and the
// list's LAN route must answer the same rows.
//
// A list is one entry of a table (see list_search.test.mjs):
//   name      how failures name it;
//   page, tab the page and its tab (`data-divToShow`) the list is on;
//   prepare(page)  sets the filters the entry is read with, if any, once
//             the tab is open (the list reads again on its own);
//   body, pager, search   the ids of its table body (or of the element that
//             holds its cards), its pager and its box;
//   rows      where the rows it draws are not the `tr` of a body of an id
//             (a table body without one, a choice's options): their CSS
//             selector; a row that is no table row shows one cell, its
//             text;
//   item, cell, label     for a list of cards rather than a table: the
//             selector of one record's card, of the parts of it read as its
//             cells, and of the label a part's text is read without;
//   pending   the selector of parts the page fills a moment after it
//             draws them (a bar and its figure): the cells are read once
//             none is left;
//   command   the desktop command its windows come from; `asks(args)`
//             whether a call of it is this list's, where two lists of the
//             page share the command;
//   route     its LAN route, if it has one, asked with the filters the page
//             sent; `key` the field that tells one of its records from
//             another (default "id"), or a function of the record;
//   searched  the indices of the cells its search looks at, "row" for
//             every cell the row shows (the table filter), or a selector of
//             the cells it looks at within a card; `hidden(record)` the texts
//             of fields it searches though the row does not show them.
//
// A table's record is a block of rows: a row with cells spanning several
// rows draws one with those rows, as the table filter takes them, and its
// cells are those of all of them.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { call, evaluateWithin, openPage, ownerNick, ownerPassword, startFrame } from './frame.mjs';
import { buildDir, within } from './host.mjs';

// A small seeded generator (mulberry32): the same seed gives the same samples.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let mixed = Math.imul(state ^ (state >>> 15), 1 | state);
    mixed = (mixed + Math.imul(mixed ^ (mixed >>> 7), 61 | mixed)) ^ mixed;
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296;
  };
}

// In the page: the records the list draws, each with its cells' texts (a
// field's value for a cell that holds one) and, for cards, the texts of the
// cells its search looks at; the row that spans the table for an empty list
// is none.
function readDrawn({ body, rows, item, cell, label, searched }) {
  const textOf = (element) => {
    const field = element.querySelector('input, select, textarea');
    if (field) return field.value;
    if (!label || !element.querySelector(label)) return element.textContent;
    const shown = element.cloneNode(true);
    for (const part of shown.querySelectorAll(label)) part.remove();
    return shown.textContent;
  };
  if (rows) {
    return Array.from(document.querySelectorAll(rows))
      .filter((row) => !(row.cells?.length === 1 && row.cells[0].colSpan > 1))
      .map((row) => ({ cells: row.cells ? Array.from(row.cells, textOf) : [row.textContent] }));
  }
  const container = document.getElementById(body);
  if (item) {
    return Array.from(container.querySelectorAll(item), (card) => ({
      cells: Array.from(card.querySelectorAll(cell), textOf),
      searched: Array.from(card.querySelectorAll(searched), textOf),
    }));
  }
  const blocks = [];
  let spanned = 0;
  for (const row of container.rows) {
    if (row.cells.length === 1 && row.cells[0].colSpan > 1) continue;
    const cells = Array.from(row.cells, textOf);
    if (spanned > 0) {
      blocks.at(-1).cells.push(...cells);
      spanned -= 1;
    } else {
      blocks.push({ cells });
      spanned = Math.max(...Array.from(row.cells, (one) => one.rowSpan)) - 1;
    }
  }
  return blocks;
}

function drawnWhere(list) {
  const { body, rows, item, cell, label, searched } = list;
  return { body, rows, item, cell, label,
    searched: typeof searched === 'string' && searched !== 'row' ? searched : null };
}

function drawnRecords(page, list) {
  return evaluateWithin(page, `the rows of the ${list.name}`, readDrawn, drawnWhere(list));
}

// The rows the list draws, each as its cells' texts.
async function drawnRows(page, list) {
  return (await drawnRecords(page, list)).map((record) => record.cells);
}

// The first answer to a call that `action` leads the page to make and
// `asked(name, args)` takes. Only a call made once the action has begun
// counts: one the page made before (for filters it has since changed) may
// be answered later, and would be taken for it. The wait is Playwright's
// bounded one, so that a call never answered fails the test rather than
// holding it to the test's own time-out.
async function answerTo(page, action, asked) {
  const made = new Set();
  const track = (request) => {
    if (!request.url().endsWith('/__shell/invoke')) return;
    const { name, args } = request.postDataJSON() ?? {};
    if (asked(name, args)) made.add(request);
  };
  page.on('request', track);
  try {
    const [answered] = await Promise.all([page.waitForResponse((response) => made.has(response.request())), action()]);
    return answered;
  } finally {
    page.off('request', track);
  }
}

// Runs `action` and answers the answer to `list.command` for `search` from
// `offset` it leads to, once the page has drawn it (its rows and its count).
async function drawnAnswer(page, list, action, { search, offset }) {
  const response = await answerTo(page, action, (name, args) => name === list.command && args?.search === search
    && args?.offset === offset && !args?.printPart && (list.asks?.(args) ?? true));
  const { value } = await response.json();
  const drawn = offset + value.rows.length;
  await page.waitForFunction(`(${readDrawn})(${JSON.stringify(drawnWhere(list))}).length === ${drawn}
    && document.querySelector('#${list.pager} .window-count')?.textContent === '${drawn} di ${value.total}'`);
  return { ...value, args: response.request().postDataJSON().args };
}

// The list's page opened on its tab, its first window drawn.
export async function openList(page, list) {
  await openPage(page, list.page);
  await page.click(`.tablinks[data-divToShow="${list.tab}"]`);
  await page.locator(`#${list.pager} .window-count`).filter({ hasText: / di / }).waitFor();
  if (list.prepare) await list.prepare(page);
}

// Types `search` and reads the rows the page draws, window after window
// ("Altri"), down to `depth` rows or the last match; answers the rows drawn,
// the count shown and the records they came from. The box is first given
// another text, so that typing the text it holds still asks again; the
// pause in typing sends only the last. The texts go in as the box's input
// events, at once: a page holding a few thousand drawn rows takes seconds
// to scroll back to its box and lay out each keystroke, which would split
// the two texts into two searches.
export async function searchOnPage(page, list, search, depth = Infinity) {
  let answer = await drawnAnswer(page, list, () => evaluateWithin(page, `typing "${search}"`, ({ id, texts }) => {
    const box = document.getElementById(id);
    for (const text of texts) {
      box.value = text;
      box.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, { id: list.search, texts: [`${search}~`, search] }), { search, offset: 0 });
  let records = answer.rows;
  while (records.length < Math.min(depth, answer.total)) {
    const offset = records.length;
    answer = await drawnAnswer(page, list, () => page.click(`#${list.pager} .window-more`), { search, offset });
    records = records.concat(answer.rows);
  }
  const query = Object.fromEntries(Object.entries(answer.args).filter(([name]) => name !== 'offset' && name !== 'limit'));
  if (list.pending) {
    await page.waitForFunction(({ body, pending }) => !document.getElementById(body).querySelector(pending),
      { body: list.body, pending: list.pending });
  }
  return { rows: await drawnRows(page, list), total: answer.total, records, query };
}

// The whole list as the page shows it for an empty search: each row's
// cells and the texts its search looks at.
export async function readWholeList(page, list) {
  const { records } = await searchOnPage(page, list, '');
  const drawn = await drawnRecords(page, list);
  assert.equal(drawn.length, records.length, `${list.name}: one row a record`);
  return drawn.map((row, at) => {
    const hidden = list.hidden?.(records[at]) ?? [];
    const searched = [...searchedCells(list, row), ...hidden].map((text) => text.toLowerCase());
    return { cells: row.cells, hidden, searched };
  });
}

function searchedCells(list, { cells, searched }) {
  if (list.searched === 'row') return cells;
  if (Array.isArray(list.searched)) return list.searched.map((at) => cells[at]);
  return searched;
}

// What a user might type, taken from one cell as the page shows it: the
// cell whole, one of its dates, times, numbers as shown (a rounding tie
// included), percentages or words (a unit alone, a badge), a piece spanning
// two of its parts, one of its lines, and a random stretch of it.
export function samplesOfCell(text, random) {
  const samples = new Set();
  const trimmed = text.trim();
  if (trimmed === '') return [];
  samples.add(trimmed);
  const parts = trimmed.match(/\d{2}\/\d{2}\/\d{4}|\d{2}:\d{2}|-?\d+(?:[,.]\d+)?%?|[\p{L}]+/gu) ?? [];
  if (parts.length > 0) samples.add(parts[Math.floor(random() * parts.length)]);
  const lines = trimmed.split('\n');
  if (lines.length > 1) samples.add(lines[Math.floor(random() * lines.length)].trim());
  const blank = trimmed.indexOf(' ');
  if (blank > 0) samples.add(trimmed.slice(Math.max(0, blank - 2), blank + 3));
  const start = Math.floor(random() * trimmed.length);
  samples.add(trimmed.slice(start, start + 1 + Math.floor(random() * 6)));
  // A search box holds one line.
  return [...samples].filter((sample) => sample.trim() === sample && sample !== '' && !sample.includes('\n'));
}

// `count` rows picked by `random`, each with every cell it shows (not only
// those searched: a text found only in a cell the search does not look at
// keeps nothing) and every field it searches unshown, and the samples of
// each.
export function sampleSearches(rows, count, random) {
  const searches = new Set();
  for (let n = 0; n < Math.min(count, rows.length); n++) {
    const row = rows[Math.floor(random() * rows.length)];
    for (const text of [...row.cells, ...row.hidden]) for (const sample of samplesOfCell(text, random)) searches.add(sample);
  }
  return [...searches];
}

// The rows a search keeps: those of which a searched text contains it.
export function keptRows(rows, search) {
  const folded = search.toLowerCase();
  return rows.filter((row) => row.searched.some((text) => text.includes(folded))).map((row) => row.cells);
}

// The LAN door of the run: the server started on a free port, a token of
// the owner, and GET of a route with a query, trusting only the server's
// own certificate.
export async function openLanDoor(page, dataDir) {
  const url = await call(page, 'lan_server_start', { port: 0 });
  const { token } = await call(page, 'lan_access_token_create', { userId: 1, daysValid: 30, name: 'list search' });
  const ca = await readFile(path.join(dataDir, 'lan_server', 'cert.pem'));
  return (route, query) => new Promise((resolve, reject) => {
    const target = new URL(route, url);
    for (const [name, value] of Object.entries(query)) target.searchParams.set(name, String(value));
    const sent = request(target, { ca, headers: { authorization: `Bearer ${token}` } }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => (response.statusCode === 200 ? resolve(JSON.parse(body))
        : reject(new Error(`${target}: ${response.statusCode} ${body}`))));
    });
    // A route that never answers fails the search at once, not at the
    // test's own time-out.
    sent.setTimeout(30000, () => sent.destroy(new Error(`${target}: no answer in 30 s`)));
    sent.on('error', reject);
    sent.end();
  });
}

// The window of the route for the same search, filters (as the page sent
// them, those it left null apart) and depth: the same records, in the same
// order, with the same count.
async function checkRoute(lan, list, found) {
  const filters = Object.entries(found.query).filter(([, value]) => value !== null);
  const answer = await lan(list.route, { ...Object.fromEntries(filters), offset: 0, limit: Math.max(found.records.length, 1) });
  const { search } = found.query;
  const key = typeof list.key === 'function' ? list.key : (record) => record[list.key ?? 'id'];
  assert.deepEqual(answer.rows.map(key), found.records.map(key),
    `${list.name}: the route finds the rows the page shows for "${search}"`);
  assert.equal(answer.total, found.total, `${list.name}: the route counts "${search}" as the page does`);
}

// Every sample searched on the page, read down to each of `depths`: the
// rows drawn are the kept rows' first ones, in order, and the count is
// theirs (depths are whole windows of 50 rows).
export async function checkSearches(page, list, rows, searches, { depths, lan }) {
  for (const search of searches) {
    const kept = keptRows(rows, search);
    for (const depth of depths) {
      const message = `${list.name}: "${search}" read to ${depth} rows`;
      const found = await searchOnPage(page, list, search, depth).catch((error) => {
        throw new Error(`${message}: ${error.message}`);
      });
      assert.equal(found.total, kept.length, `${message}: the count`);
      assert.deepEqual(found.rows, kept.slice(0, found.rows.length), `${message}: the rows`);
      assert.equal(found.rows.length, Math.min(kept.length, depth), `${message}: how many`);
      if (lan && list.route) await checkRoute(lan, list, found);
      if (found.rows.length === kept.length) break;
    }
  }
}

// `count` of `searches`, picked by `random`.
function someOf(searches, count, random) {
  const left = [...searches];
  const picked = [];
  while (picked.length < count && left.length > 0) picked.push(...left.splice(Math.floor(random() * left.length), 1));
  return picked;
}

// The whole check of one list: its rows read whole as the page draws them,
// then seeded samples of their texts (at most `most` of them) searched at
// each of `depths`, told first to `tell` (a test's diagnostic). `reopen`
// opens the page again before the searches, so that they run with only the
// rows they draw.
export async function checkListSearches(page, list, { seed, sampledRows, depths, lan, tell, reopen = false,
  most = Infinity }) {
  const random = seededRandom(seed);
  await openList(page, list);
  const rows = await readWholeList(page, list);
  if (reopen) await openList(page, list);
  const searches = someOf(sampleSearches(rows, sampledRows, random), most, random);
  tell(`${rows.length} rows, ${searches.length} searches: ${JSON.stringify(searches)}`);
  await checkSearches(page, list, rows, searches, { depths, lan });
}

// A test of each list of `lists` (`checkListSearches` with `options`), on
// the page and the LAN door that `opened()` answers once the file is open.
export function testEachList(lists, opened, options) {
  for (const list of lists) {
    test(`the ${list.name} search finds exactly the rows that show the text`, { timeout: 600000 }, async (t) => {
      const { page, lan } = opened();
      // Written at once, not with the test's report: a file that stalls
      // shows which list it stalled on while it runs.
      const began = Date.now();
      process.stderr.write(`list search: ${list.name} begins\n`);
      try {
        await checkListSearches(page, list, { ...options, lan, tell: (text) => t.diagnostic(text) });
      } finally {
        process.stderr.write(`list search: ${list.name} ends after ${Math.round((Date.now() - began) / 1000)} s\n`);
      }
    });
  }
}

// The making of the file is stopped after this, so that the opening, with
// the host's start and the log-in, ends within the hook's ten minutes and
// leaves nothing running behind it when it fails.
const GENERATE_LIMIT_MS = 240000;

// The run's file: `given` (a file made by quorbel_bench_dataset, which the
// run writes to) or one made with `generatorArgs` after its path; the page
// host opened on it, the owner logged in, the LAN door open. `close()`
// stops them and removes a file made for the run.
export async function openGeneratedFile(generatorArgs, given) {
  const madeFolder = given ? null : await mkdtemp(path.join(tmpdir(), 'quorbel-list-search-'));
  const file = given || path.join(madeFolder, 'generated.sqlite3');
  const removeMade = () => (madeFolder ? rm(madeFolder, { recursive: true, force: true }) : undefined);
  let frame;
  try {
    if (!given) {
      await promisify(execFile)(path.join(buildDir, 'bench/quorbel_bench_dataset'), [file, ...generatorArgs],
        { timeout: GENERATE_LIMIT_MS });
    }
    frame = await startFrame({ database: file });
  } catch (error) {
    await removeMade();
    throw error;
  }
  // The LAN server is given a while to stop; a host that does not answer
  // is then stopped all the same, so that the file ends.
  const close = async () => {
    await within(call(frame.page, 'lan_server_stop').catch(() => {}), 30000);
    await frame.stop();
    await removeMade();
  };
  try {
    await frame.page.goto(frame.host.origin + '/');
    await frame.page.locator('#login_button').waitFor();
    await call(frame.page, 'login', { nick: ownerNick, password: ownerPassword });
    return { frame, lan: await openLanDoor(frame.page, frame.host.dataDir), close };
  } catch (error) {
    await close();
    throw error;
  }
}

// A pick list that suggests a few rows as the user types (suggestions.js),
// checked as a list is: its whole list is the oracle, each sample's
// suggestions are some of the rows whose shown text contains it, as many as
// the page asks for or all of them, a row shown exactly as typed among them,
// and the LAN route suggests the same. A pick list is one entry:
//   name, page, tab   as a list's;
//   input, options    the ids of its box and of the datalist it fills;
//   idAttribute       the attribute in which an option carries its row's id;
//   command, route    its rows at both doors; `args` the arguments the page
//                     adds to the search; `key` the field of a row's id;
//   shown(record)     what a suggestion shows of its row;
//   choose(page)      what the user does first for the page to suggest
//                     (ticks a box, picks a kind), if anything.

// Types `search` and answers the suggestions the page draws for it, once
// drawn: each option's text and id, with the records and the arguments
// they came from.
export async function suggestOnPage(page, picker, search) {
  const box = `#${picker.input}`;
  const response = await answerTo(page, async () => {
    await page.fill(box, `${search}~`);
    await page.fill(box, search);
  }, (name, args) => name === picker.command && args?.search === search);
  const { value: records } = await response.json();
  const texts = records.map(picker.shown);
  await page.waitForFunction(({ list, texts }) => {
    const values = Array.from(document.getElementById(list).options, (option) => option.value);
    return JSON.stringify(values) === JSON.stringify(texts);
  }, { list: picker.options, texts });
  const options = await page.$$eval(`#${picker.options} option`, (drawn, attribute) => drawn
    .map((option) => ({ text: option.value, id: Number(option.getAttribute(attribute)) })), picker.idAttribute);
  return { options, records, args: response.request().postDataJSON().args };
}

// Rows of one read of a whole pick list: what the back end gives one call.
const PICKS_READ = 200;

// The page opened where the pick list suggests, and its whole list, read
// through the command a window after another in its order without a
// search, each row its id and shown text: what the page suggests first is
// its head.
export async function readWholePicks(page, picker) {
  await openPage(page, picker.page);
  await page.click(`.tablinks[data-divToShow="${picker.tab}"]`);
  await picker.choose?.(page);
  const first = await suggestOnPage(page, picker, '');
  const key = picker.key ?? 'id';
  const rows = [];
  let part;
  do {
    part = await call(page, picker.command, { ...picker.args, search: '', offset: rows.length, limit: PICKS_READ });
    rows.push(...part.map((record) => ({ id: record[key], cells: [picker.shown(record)], hidden: [] })));
  } while (part.length === PICKS_READ);
  for (const row of rows) row.searched = row.cells.map((text) => text.toLowerCase());
  assert.deepEqual(first.options, rows.slice(0, first.options.length).map(({ id, cells }) => ({ id, text: cells[0] })),
    `${picker.name}: the page suggests the list's head`);
  assert.equal(first.options.length, Math.min(first.args.limit, rows.length), `${picker.name}: how many it suggests`);
  return rows;
}

// Every sample typed: what the page suggests, and the route for the same.
export async function checkSuggestions(page, picker, rows, searches, { lan }) {
  const byId = new Map(rows.map((row) => [row.id, row]));
  for (const search of searches) {
    const message = `${picker.name}: "${search}"`;
    const kept = keptRows(rows, search);
    const { options, records, args } = await suggestOnPage(page, picker, search);
    for (const option of options) {
      assert.equal(byId.get(option.id)?.cells[0], option.text, `${message}: suggests ${option.text} as listed`);
      assert.ok(option.text.toLowerCase().includes(search.toLowerCase()), `${message}: ${option.text} shows it`);
    }
    assert.equal(options.length, Math.min(args.limit, kept.length), `${message}: how many`);
    if (kept.length <= args.limit) {
      assert.deepEqual(options.map(({ text }) => text).sort(), kept.map(([text]) => text).sort(), `${message}: the rows`);
    }
    const exact = rows.filter(({ cells }) => cells[0] === search);
    if (exact.length <= args.limit) {
      for (const row of exact) assert.ok(options.some(({ id }) => id === row.id), `${message}: the row typed in full`);
    }
    const key = picker.key ?? 'id';
    const routed = await lan(picker.route, { ...picker.args, search, limit: args.limit });
    assert.deepEqual(routed.map((record) => record[key]), records.map((record) => record[key]),
      `${message}: the route suggests what the page does`);
  }
}
