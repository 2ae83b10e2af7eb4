// The lists of the receiving page searched in Chromium on a generated file,
// as a user searches them: what the page finds is what its rows show
// (support/list_search.mjs). A list is one entry of LISTS.
// QUORBEL_LIST_SEARCH_SEED picks other samples; QUORBEL_LIST_SEARCH_DB names
// a file made by quorbel_bench_dataset to use instead of making one (the run
// writes to it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { call, openPage } from './support/frame.mjs';
import { openGeneratedFile, testEachList } from './support/list_search.mjs';

// The last day of the generated month, and a day within it the register is
// read from.
const LAST_DAY = '2026-06-30';
const REGISTER_FROM = '2026-06-15';

// Legal names by company id, read once the file is open.
let companies = new Map();

// Runs `change` (of a list's filters) and waits for the list's call that
// follows it, the one whose arguments `settled` accepts.
async function changeFilters(page, command, settled, change) {
  const asked = page.waitForResponse((response) => {
    if (!response.url().endsWith('/__shell/invoke')) return false;
    const { name, args } = response.request().postDataJSON() ?? {};
    return name === command && settled(args ?? {});
  });
  await change();
  await asked;
}

const deliveryKey = (delivery) => delivery.document.id;
// A group is told by its lots.
const groupKey = (group) => group.rows.map((row) => row.lot_id).join(',');

const deliveries = { page: 'lots-in', tab: 'listLotIN', body: 'allLotInTableBody', pager: 'allLotInPager',
  search: 'lotInSearch', command: 'get_deliveries', asks: (args) => !args.controlsRegister, route: '/api/deliveries',
  key: deliveryKey, searched: 'row' };

// The register searches the protocol, the control's date, the operator, the
// document's sender and number, and every line's lot, food and GTIN: the
// card shows the sender and the document number only on paper, and each
// line's lot within its title.
const register = { page: 'lots-in', tab: 'listChecks', body: 'checksCards', pager: 'checksPager',
  search: 'checksSearch', item: '.check-card', cell: '.check-field, .check-lot-title, .check-note', label: 'b',
  command: 'get_deliveries', asks: (args) => args.controlsRegister === true, route: '/api/deliveries',
  key: deliveryKey,
  searched: '.check-card-head > .check-field, .check-lot > .check-row:nth-child(2) > .check-field:nth-child(-n+2)',
  hidden: (delivery) => [companies.get(delivery.document.sender_id) ?? '', delivery.document.document_number ?? '',
    ...delivery.items.map((item) => item.lot_number ?? '')] };

// Every cell of a group's row, its share placed (a bar filled a moment
// after it is drawn) included.
const storage = { page: 'lots-in', tab: 'storage', body: 'storageTableBody', pager: 'storagePager',
  search: 'storageSearch', pending: '.progress:not([data-state])', command: 'get_lot_storage',
  route: '/api/lot-storage', key: groupKey, searched: 'row' };

// Its barcode, name and producer, which the row does not show.
const warehouse = { page: 'lots-in', tab: 'warehouse', body: 'warehouseTableBody', pager: 'warehousePager',
  search: 'warehouseSearch', command: 'get_warehouse_situation', route: '/api/warehouse', key: 'food_id',
  searched: [0, 1], hidden: (record) => [record.producer_name] };

// The first window of the warehouse, unfiltered.
function warehouseFoods(page) {
  return call(page, 'get_warehouse_situation', { search: '', producer: '', supplier: '', offset: 0, limit: 200 });
}

// The producer most foods of the warehouse's first window have.
async function busiestProducer(page) {
  const foods = new Map();
  for (const { producer_name: name } of (await warehouseFoods(page)).rows) foods.set(name, (foods.get(name) ?? 0) + 1);
  return [...foods].sort((one, other) => other[1] - one[1])[0][0];
}

// The supplier of the first movement of the warehouse's first food.
async function firstSupplier(page) {
  const [food] = (await warehouseFoods(page)).rows;
  const [movement] = await call(page, 'get_warehouse_detail', { gtin: food.gtin });
  return movement.supplier_name;
}

// The warehouse narrowed by the name of one company in `field`, which the
// page sends as `filter`.
function warehouseOf(company, field, filter) {
  return async (page) => {
    const name = await company(page);
    await changeFilters(page, 'get_warehouse_situation', (args) => args[filter] === name, () => page.fill(field, name));
  };
}

const LISTS = [
  { name: 'deliveries', ...deliveries },
  { name: 'register of controls', ...register },
  { name: 'register of controls not compliant from a day', ...register,
    prepare: (page) => changeFilters(page, 'get_deliveries',
      (args) => args.controlsRegister === true && args.dateFrom === REGISTER_FROM && args.compliance === 'not_compliant',
      async () => {
        await page.fill('#checksDateFrom', REGISTER_FROM);
        await page.selectOption('#checksOutcome', 'nonconformi');
      }) },
  { name: 'lot storage', ...storage },
  { name: 'lots to allocate', ...storage,
    prepare: (page) => changeFilters(page, 'get_lot_storage', (args) => args.awaiting === true,
      () => page.check('#storageAwaitingOnly')) },
  { name: 'warehouse of one producer', ...warehouse,
    prepare: warehouseOf(busiestProducer, '#warehouseFilterProducer', 'producer') },
  { name: 'warehouse of one supplier', ...warehouse,
    prepare: warehouseOf(firstSupplier, '#warehouseFilterSupplier', 'supplier') },
];

const SEED = Number(process.env.QUORBEL_LIST_SEARCH_SEED ?? 20261225);
// Rows whose cells are sampled, the most searches of a list (a seeded choice
// among the samples, which keeps the file's time within a few minutes), and
// the depths each search is read to.
const SAMPLED_ROWS = 4;
const MOST_SEARCHES = 40;
const DEPTHS = [50, 150];

let frame;
let lan;
let close;

// One month of the wholesale shape: long accented names, quantities in
// eighths and thirds, a few thousand deliveries' lines and lot groups, which
// the oracle reads whole through the page.
before(async () => {
  ({ frame, lan, close } = await openGeneratedFile(['11', LAST_DAY, '--shape', 'wholesale', '--days', '30'],
    process.env.QUORBEL_LIST_SEARCH_DB));
  companies = new Map((await call(frame.page, 'get_companies')).map((company) => [company.id, company.legal_name]));
}, { timeout: 600000 });

after(() => close?.());

// Opened again after its whole read, a page searches with only the rows a
// search draws.
testEachList(LISTS, () => ({ page: frame.page, lan }),
  { seed: SEED, sampledRows: SAMPLED_ROWS, depths: DEPTHS, reopen: true, most: MOST_SEARCHES });

// Every record of a LAN route's list, window after window.
async function everyRecord(route) {
  const records = [];
  for (;;) {
    const { rows, total } = await lan(route, { search: '', offset: records.length, limit: 200 });
    records.push(...rows);
    if (rows.length === 0 || records.length >= total) return { records, total };
  }
}

// The menu's production history has no search box: it is read by scrolling
// alone. Scrolled to its end it shows every batch once, in the order and
// number its LAN route lists them.
test('the menu production history scrolled to its end shows every batch once', { timeout: 600000 }, async () => {
  const { page } = frame;
  await openPage(page, 'menu');
  await page.click('.tablinks[data-divToShow="production"]');
  const count = page.locator('#gastProdHistoryPager .window-count');
  await count.filter({ hasText: / di / }).waitFor();
  const total = Number((await count.textContent()).split(' di ')[1]);
  await page.evaluate(() => document.getElementById('gastProdHistoryPager').scrollIntoView({ block: 'end' }));
  await count.filter({ hasText: new RegExp(`^${total} di ${total}$`) }).waitFor();
  const shown = await page.$$eval('#gastProdHistoryBody tr', (rows) => rows.map((row) => row.cells[0].textContent));
  const listed = await everyRecord('/api/own-foods/productions');
  assert.equal(listed.total, total, 'the route counts the batches the page counts');
  assert.deepEqual(shown, listed.records.map((batch) => batch.batch_code));
});
