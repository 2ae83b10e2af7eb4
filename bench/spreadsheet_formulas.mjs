// Counts the cells LibreOffice Calc runs as formulas when it opens a CSV
// export, for each separator its import dialog offers (tab, comma,
// semicolon, space and "other", here "|"), with and without its "Trim
// spaces" option. The export holds texts a user could store, each in a
// column of its own row, written by the program's own exporter; a sound
// export counts 0 everywhere.
//
//   node bench/spreadsheet_formulas.mjs [exporter.js]
//
// `exporter.js` is a csv.js to measure instead of frontend/scripts/csv.js
// (an older one, taken with `git show REV:frontend/scripts/csv.js`, beside
// frontend/scripts so that its imports resolve). Needs soffice
// (libreoffice-calc) on the PATH; takes a few seconds per conversion.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const exporter = process.argv[2] ?? new URL('../frontend/scripts/csv.js', import.meta.url).pathname;
const { csvText } = await import(pathToFileURL(path.resolve(exporter)).href);

const TEXTS = [
  '=1+1', ' =1+1', '  "=1+1', 'x =1+1', 'x=1+1', 'a|=1+1', 'a;=1+1', 'a,=1+1', 'a\t=1+1', 'riga\n=1+1',
  '+39 045 1234567', '-18 °C', '@mario', "'=1+1", "x '=1+1", '"=1+1"', 'x "=1+1"', '=HYPERLINK("http://x.example")',
  'a==1+1', '(=1+1)', '0/=1+1', '\uFF1D1+1', 'Via Roma 1 - piano 2', 'mario@molo.it', 'Molino, Rossi',
];

// The separator field of the CSV filter's options: the characters' codes.
const SEPARATORS = { tab: '9', comma: '44', semicolon: '59', space: '32', 'other |': '124' };

// Options: separators, text delimiter ", UTF-8, from line 1, standard
// columns, default language, quoted fields not forced to text, special
// numbers detected, then (for import unused) 2 fields, and trimming.
function filterOptions(separator, trim) {
  return `CSV:${separator},34,76,1,,0,false,true,false,false,${trim}`;
}

async function formulasAfterImport(folder, csvFile, separator, trim) {
  const out = path.join(folder, `out-${separator}-${trim}`);
  await run('soffice', [`-env:UserInstallation=${pathToFileURL(path.join(folder, 'profile')).href}`, '--headless',
    `--infilter=${filterOptions(separator, trim)}`, '--convert-to', 'fods', '--outdir', out, csvFile]);
  const converted = await readFile(path.join(out, 'export.fods'), 'utf8');
  return [...converted.matchAll(/table:formula="([^"]*)"/g)].map((match) => match[1]);
}

const folder = await mkdtemp(path.join(tmpdir(), 'quorbel-formulas-'));
try {
  const csvFile = path.join(folder, 'export.csv');
  await writeFile(csvFile, csvText(['id', 'text'], TEXTS.map((text, id) => ({ id, text }))));
  console.log(`${TEXTS.length} texts exported by ${exporter}`);
  for (const [name, separator] of Object.entries(SEPARATORS)) {
    for (const trim of [false, true]) {
      const formulas = await formulasAfterImport(folder, csvFile, separator, trim);
      console.log(`${name.padEnd(9)} trim ${String(trim).padEnd(5)} formulas ${formulas.length}`
        + (formulas.length ? `: ${formulas.join('  ')}` : ''));
    }
  }
} finally {
  await rm(folder, { recursive: true, force: true });
}
