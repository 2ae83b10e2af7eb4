// Every described list searched in Chromium on a generated file, as a user
// searches it: what the page finds is what its rows show (support/list_search.mjs).
// A list is one entry of LISTS. QUORBEL_LIST_SEARCH_SEED picks other
// samples; QUORBEL_LIST_SEARCH_DB names a file made by
// quorbel_bench_dataset to use instead of making one (the run writes to it).
import { after, before } from 'node:test';
import { openGeneratedFile, testEachList } from './support/list_search.mjs';

const LISTS = [
  { name: 'foods', page: 'lots-in', tab: 'listFoodIN', body: 'allFoodInTableBody', pager: 'allFoodInPager',
    search: 'foodsInSearch', command: 'get_foods', route: '/api/foods', searched: 'row' },
  // Its barcode, name and producer, which the row does not show.
  { name: 'warehouse', page: 'lots-in', tab: 'warehouse', body: 'warehouseTableBody', pager: 'warehousePager',
    search: 'warehouseSearch', command: 'get_warehouse_situation', route: '/api/warehouse', key: 'food_id',
    searched: [0, 1], hidden: (record) => [record.producer_name] },
  // Its name and barcode.
  { name: 'available ingredients', page: 'own-foods', tab: 'newRecipeForm', body: 'ingredientsTableBody',
    pager: 'ingredientsPager', search: 'ingredientsSearch', command: 'get_available_ingredients',
    route: '/api/own-foods/available-ingredients', key: 'food_id', searched: [0, 1] },
  // Its name; the price is a field of the row.
  { name: 'menu prices', page: 'menu', tab: 'dishes', body: 'gastIngredientPricesBody',
    pager: 'gastIngredientPricesPager', search: 'gastIngredientPricesSearch', command: 'get_foods',
    route: '/api/foods', searched: [0] },
  { name: 'rejected lots', page: 'lots-in', tab: 'rejectedLots', body: 'allRejectedLotsTableBody',
    pager: 'allRejectedLotsPager', search: 'rejectedLotsSearch', command: 'get_rejected_lots',
    route: '/api/rejected-lots', searched: [0, 1, 2, 3, 4, 5, 6, 7, 8] },
  { name: 'quality controls', page: 'own-foods', tab: 'productionQualityControlsList', body: 'qcListTableBody',
    pager: 'qcListPager', search: 'qcListSearch', command: 'get_qcs', route: '/api/own-foods/qcs',
    searched: [0, 1, 2, 3, 4] },
  { name: 'temperature readings', page: 'temperature', tab: 'listChecks', body: 'temperaturesTable',
    pager: 'temperaturesPager', search: 'tempSearch', command: 'get_temperatures', route: '/api/temperatures',
    searched: 'row' },
  { name: 'temperature incidents', page: 'temperature', tab: 'listAnomalies', body: 'anomaliesTable',
    pager: 'anomaliesPager', search: 'anomalySearch', command: 'get_temperature_incidents',
    route: '/api/temperature-incidents', searched: 'row' },
];

const SEED = Number(process.env.QUORBEL_LIST_SEARCH_SEED ?? 20261224);
// Rows whose cells are sampled, and the depths each search is read to.
const SAMPLED_ROWS = 4;
const DEPTHS = [50, 150];

let frame;
let lan;
let close;

// One year of the wholesale shape: long accented names, quantities in
// eighths and thirds, thousands of rows in each list.
before(async () => {
  ({ frame, lan, close } = await openGeneratedFile(['7', '2026-06-30', '--shape', 'wholesale', '--years', '1'],
    process.env.QUORBEL_LIST_SEARCH_DB));
}, { timeout: 600000 });

after(() => close?.());

testEachList(LISTS, () => ({ page: frame.page, lan }), { seed: SEED, sampledRows: SAMPLED_ROWS, depths: DEPTHS });
