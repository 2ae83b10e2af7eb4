// The searches of the lists of what the business records (sales, recalls and
// the controls a recall may start from, the documents' archive, the
// production history) and of the pick lists of its own lots and of a
// document's references, checked as support/list_search.mjs checks a list:
// what the page finds is what its rows show. QUORBEL_LIST_SEARCH_SEED picks other
// samples; QUORBEL_LIST_SEARCH_RECORDS_DB names a file made by
// quorbel_bench_dataset to use instead of making one (the run writes to it).
import { after, before, test } from 'node:test';
import { call } from './support/frame.mjs';
import { checkSuggestions, openGeneratedFile, readWholePicks, sampleSearches, seededRandom, testEachList } from './support/list_search.mjs';

// Every one of these lists filters its rows by their whole shown text.
const LISTS = [
  // A sale's items show one a line in one cell.
  { name: 'sales', page: 'sales', tab: 'listOfSales', body: 'listOfSalesTableBody', pager: 'listOfSalesFooter',
    search: 'tableSearch', command: 'get_sales', route: '/api/sales', searched: 'row' },
  { name: 'recalls', page: 'recalls', tab: 'recallsList', rows: '#recallsTable tbody tr', pager: 'recallsFooter',
    search: 'recallsSearch', command: 'get_recalls', route: '/api/recalls', searched: 'row' },
  // The controls that did not accept a lot, each an option of the choice
  // (its first option asks for a choice and is none of them).
  { name: 'recall control choice', page: 'recalls', tab: 'newRecall', rows: '#recallQc option:not([value=""])',
    pager: 'recallQcPager', search: 'recallQcSearch', command: 'get_qcs', route: '/api/own-foods/qcs',
    searched: 'row' },
  { name: 'documents', page: 'documents', tab: 'documents', body: 'documentsTable', pager: 'documentsPager',
    search: 'docSearch', command: 'get_documents', route: '/api/documents', searched: 'row' },
  { name: 'production history', page: 'own-foods', tab: 'productionHistory', body: 'historyTableBody',
    pager: 'historyFooter', search: 'historySearch', command: 'get_production_history',
    route: '/api/own-foods/productions', key: 'batch_id', searched: 'row' },
];

// The pick lists that suggest as the user types: the lots of own production
// to trace back, and the records of each kind a document may refer to (the
// generated file has no open temperature incident, and the program saves
// every incident resolved: that one is checked empty).
const REFERENCE_KINDS = ['delivery_control_issues', 'lots', 'temperature_incidents'];
const PICKERS = [
  { name: 'internal lots', page: 'traceability', tab: 'retraceAbility', input: 'yourFoodLots',
    options: 'listOfYourFoodLots', idAttribute: 'data-lot-id', command: 'get_internal_lots',
    route: '/api/traceability/internal-lots', key: 'lot_id', shown: (lot) => lot.lot_number },
  ...REFERENCE_KINDS.map((kind) => ({
    name: `document references (${kind})`, page: 'documents', tab: 'documents', input: 'docRefItem',
    options: 'docRefItems', idAttribute: 'data-reference-id', command: 'get_document_reference_options',
    route: '/api/documents/reference-options', args: { referenceTable: kind }, shown: (option) => option.label,
    async choose(page) {
      await page.check('#docIsReferenced');
      await page.selectOption('#docRefType', kind);
    },
  })),
];

const SEED = Number(process.env.QUORBEL_LIST_SEARCH_SEED ?? 20261225);
// Rows whose cells are sampled, and the depths each search is read to.
const SAMPLED_ROWS = 4;
const DEPTHS = [50, 150];
// The recalls the run starts, one of each consequence, from the newest
// controls that did not accept a lot: a month of the business has none.
const CONSEQUENCES = ['quarantined', 'recalled', 'blocked'];

let frame;
let lan;
let close;

// Each from one of the newest controls that refused a lot, that lot; none
// on a file that has recalls already.
async function startRecalls(page) {
  if ((await call(page, 'get_recalls', { search: '', offset: 0, limit: 1 })).total > 0) return;
  const { rows } = await call(page, 'get_qcs', { notAccepted: true, search: '', offset: 0, limit: CONSEQUENCES.length });
  for (const [at, control] of rows.entries()) {
    const lot = control.lots.find((candidate) => candidate.outcome !== 'accepted');
    await call(page, 'create_recall', { data: {
      qc_lot_id: lot.id, lot_id: lot.lot_id, consequence: CONSEQUENCES[at],
      reason: `Esito "non conforme" del controllo ${control.protocol_number}`, notes: null, authority_notified: at % 2 === 0,
    } });
  }
}

// A month of the wholesale shape: long accented names, quantities in
// eighths and thirds; a month's sales are thousands.
before(async () => {
  ({ frame, lan, close } = await openGeneratedFile(['11', '2026-06-30', '--shape', 'wholesale', '--days', '30'],
    process.env.QUORBEL_LIST_SEARCH_RECORDS_DB));
  await startRecalls(frame.page);
}, { timeout: 600000 });

after(() => close?.());

testEachList(LISTS, () => ({ page: frame.page, lan }), { seed: SEED, sampledRows: SAMPLED_ROWS, depths: DEPTHS });

for (const picker of PICKERS) {
  test(`the ${picker.name} suggestions are rows that show the text`, { timeout: 600000 }, async (t) => {
    const random = seededRandom(SEED);
    const rows = await readWholePicks(frame.page, picker);
    const searches = sampleSearches(rows, SAMPLED_ROWS, random);
    t.diagnostic(`${rows.length} rows, ${searches.length} searches: ${JSON.stringify(searches)}`);
    await checkSuggestions(frame.page, picker, rows, searches, { lan });
  });
}
