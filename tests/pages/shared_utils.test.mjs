// The pure helpers of the shared page modules, run without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

// Node reads a plain .js file as CommonJS unless its package says otherwise:
// the page scripts are imported from a copy marked as ES modules.
const scripts = mkdtempSync(join(tmpdir(), "quorbel-page-scripts-"));
cpSync(new URL("../../frontend/scripts/", import.meta.url), scripts, { recursive: true });
writeFileSync(join(scripts, "package.json"), JSON.stringify({ type: "module" }));
const load = (name) => import(pathToFileURL(join(scripts, name)).href);
const modules = await Promise.all(["fields.js", "formats.js", "page-visit.js", "vat-number.js"].map(load));
rmSync(scripts, { recursive: true, force: true });
const helpers = Object.assign({}, ...modules);
const utils = (name) => helpers[name];

test("formatNumberIT: two decimals, decimal comma, no grouping, half away from zero", () => {
  const cases = [
    [1234.5, "1234,50"],
    [1234567.891, "1234567,89"],
    [0, "0,00"],
    [1000000, "1000000,00"],
    ["12.3", "12,30"],
    [2.345, "2,35"],
    [-2.345, "-2,35"],
    ["", ""],
    [null, ""],
    [undefined, ""],
  ];
  for (const [input, expected] of cases) assert.equal(utils("formatNumberIT")(input), expected, `input ${input}`);
});

// The table the back end's search is held to as well (list_search_test): a
// quantity found by a search is the quantity the row shows, ties included.
test("formatQuantity writes every number of the shared table as the search reads it", () => {
  const cases = JSON.parse(readFileSync(new URL("../support/shown_numbers.json", import.meta.url), "utf8"));
  const page = globalThis.document;
  try {
    for (const language of ["it", "en", "de"]) {
      globalThis.document = { documentElement: { lang: language } };
      for (const shown of cases) {
        assert.equal(utils("formatQuantity")(shown.value), shown[language], `${language} ${shown.value}`);
      }
    }
  } finally {
    globalThis.document = page;
  }
});

// The cells of every kind a list describes, as the back end's search reads
// them (list_description_test): a date, a time, a quantity with its unit and
// a percentage found by a search are what the page draws.
test("the pages write every cell of the shared table as the search reads it", () => {
  const cases = JSON.parse(readFileSync(new URL("../support/shown_cells.json", import.meta.url), "utf8"));
  const quantity = (value) => utils("formatQuantity")(value);
  const shownBy = {
    date: ({ value }) => utils("formatDate")(value),
    date_time: ({ value }) => utils("formatDateTime")(value),
    quantity: ({ value }) => quantity(value),
    quantity_with_unit: ({ value, unit }) => (unit === "" ? quantity(value) : `${quantity(value)} ${unit}`),
    quantity_with_joined_unit: ({ value, unit }) => `${quantity(value)}${unit}`,
    percentage: ({ value }) => `${quantity(value)}%`,
  };
  const page = globalThis.document;
  try {
    for (const language of ["it", "en", "de"]) {
      globalThis.document = { documentElement: { lang: language } };
      for (const cell of cases) {
        assert.equal(shownBy[cell.kind](cell), cell[language], `${language} ${cell.kind} ${cell.value}`);
      }
    }
  } finally {
    globalThis.document = page;
  }
});

test("isValidVatNumber: country rules, separators and case", () => {
  const cases = [
    ["IT00743110157", true],
    ["it 007.431-10157", true],
    ["IT00743110158", false],
    ["00743110157", false],
    ["DE136695976", true],
    ["DE136695977", false],
    ["FR40303265045", true],
    ["FR41303265045", false],
    ["FRAB303265045", false],
    ["ES12345678Z", true],
    ["ES12345678A", false],
    ["ESX1234567L", true],
    ["ESA58818501", true],
    ["ESA5881850A", false],
    ["ESP1234567D", true],
    ["ESP12345674", false],
    ["GB980780684", true],
    ["GB980780684123", true],
    ["GB9807806841", false],
    ["EN980780684", true],
    ["GB980780685", false],
    ["NL123456789B01", false],
    [12345678901, false],
  ];
  for (const [input, expected] of cases) assert.equal(utils("isValidVatNumber")(input), expected, `vat ${input}`);
});

test("decimal-comma field text", () => {
  const cases = [["12,5,", "12,5"], ["1.5", "1,5"], ["-3", "-3"], ["3-", "3"], ["a1b2", "12"], ["1,2,3", "1,23"]];
  for (const [typed, expected] of cases) assert.equal(utils("decimalCommaText")(typed), expected, `typed ${typed}`);
});

test("small text and date helpers", () => {
  assert.equal(utils("capitalizeFirstLetters")("ciao mondo\tèlite bello"), "Ciao Mondo\tèlite Bello");
  assert.equal(utils("addZero")(5), "05");
  assert.equal(utils("addZero")(10), 10);
  assert.equal(utils("estraiNumeri")("IT 012-34a5"), "012345");
  assert.equal(utils("dateFromYMDToDMY")("2025-01-05"), "5/1/2025");
  assert.equal(utils("dateFromYMDToDMY")("not a date"), "Invalid Date");
  assert.match(utils("getTodayYMD")(), /^\d{4}-\d{2}-\d{2}$/);
  assert.match(utils("getTodayYMDHM")(), /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/);
});

test("onlyNumberKey refuses printable non-digits", () => {
  const accepts = utils("onlyNumberKey");
  assert.equal(accepts({ which: 53 }), true);
  assert.equal(accepts({ which: 0, keyCode: 8 }), true);
  assert.equal(accepts({ which: 65 }), false);
  assert.equal(accepts({ which: 44 }), false);
});

// Lets every callback already due run: timers set with no delay and the
// promise jobs they leave.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test("a page's teardown drops what its opening asked for, listens to and waits on", async () => {
  const target = new EventTarget();
  const heard = [];
  const openPage = (name, asked) => utils("pageInit")(() => {
    utils("whileOnDisplay")(asked).then((answer) => heard.push(`${name} answered ${answer}`));
    utils("listenOnVisit")(target, "ping", () => heard.push(`${name} heard`));
    utils("pauseThen")(() => heard.push(`${name} paused`), 0)();
    utils("onLeave")(() => heard.push(`${name} left`));
  })();
  let answerFirst;
  const leaveFirst = await openPage("first", new Promise((resolve) => { answerFirst = resolve; }));
  target.dispatchEvent(new Event("ping"));
  leaveFirst();
  answerFirst("late");
  await settle();
  target.dispatchEvent(new Event("ping"));
  // A page whose start never handed back its teardown is ended by the next opening.
  await openPage("second", Promise.resolve("now"));
  await settle();
  await openPage("third", new Promise(() => {}));
  target.dispatchEvent(new Event("ping"));
  assert.deepEqual(heard, ["first heard", "first left", "second answered now", "second paused", "second left",
    "third heard"]);
});

