// What an inspector reads on a printed PDF, checked from the file itself:
// the words with their boxes (pdftotext -bbox) and the table lines drawn on
// each sheet (pdftoppm, in grey).
import { execFile } from 'node:child_process';
import { readFile, rm } from 'node:fs/promises';
import { promisify } from 'node:util';

const run = promisify(execFile);
// Dots per inch of the sheets' pictures, and how dark a dot of a line is.
const DPI = 100;
const DARK = 160;

function unescaped(text) {
  return text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
}

// The words of each sheet, each with its box in points.
export async function wordsOf(file) {
  const xml = (await run('pdftotext', ['-bbox', file, '-'], { maxBuffer: 1 << 28 })).stdout;
  return xml.split('<page ').slice(1).map((page) => Array.from(
    page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
    ([, left, top, right, bottom, text]) => ({ left: +left, top: +top, right: +right, bottom: +bottom, text: unescaped(text) })));
}

// Words drawn over one another on a line: a text that ran out of its cell.
export function overlappingWords(words) {
  const found = [];
  for (let one = 0; one < words.length; one++) {
    for (let other = one + 1; other < words.length; other++) {
      const [a, b] = [words[one], words[other]];
      const sameLine = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5 * Math.min(a.bottom - a.top, b.bottom - b.top);
      if (sameLine && Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5) found.push(`${a.text} / ${b.text}`);
    }
  }
  return found;
}

// A word ending or starting with a mark that holds figures together ("17/12/",
// "/2026", "1.250," "-3"): a date, number or code cut at a line's end.
const CUT_PIECE = /\d[/.,:-]$|^[/.,:]\d/;
export function cutPieces(words) {
  return words.map(({ text }) => text).filter((text) => CUT_PIECE.test(text));
}

// The sheet's picture as rows of grey dots.
async function pictureOf(file, page) {
  const stem = `${file}-sheet-${page}`;
  await run('pdftoppm', ['-f', String(page), '-l', String(page), '-r', String(DPI), '-gray', '-singlefile', file, stem]);
  const data = await readFile(stem + '.pgm');
  await rm(stem + '.pgm');
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.toString('latin1', 0, 50));
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = data.subarray(header[0].length);
  return { width, height, dark: (x, y) => pixels[y * width + x] < DARK };
}

// The table lines drawn on a sheet, in points: the rules across (their
// heights) and the lines between columns (each with the stretch it runs).
async function linesOf(file, page) {
  const { width, height, dark } = await pictureOf(file, page);
  const point = (dots) => (dots * 72) / DPI;
  const rules = [];
  for (let y = 0; y < height; y++) {
    let run = 0;
    let longest = 0;
    for (let x = 0; x < width; x++) {
      run = dark(x, y) ? run + 1 : 0;
      longest = Math.max(longest, run);
    }
    if (longest > width / 4) rules.push(point(y));
  }
  const columns = [];
  for (let x = 0; x < width; x++) {
    let from = 0;
    for (let y = 0; y <= height; y++) {
      if (y < height && dark(x, y)) continue;
      if (y - from > DPI / 3) columns.push({ x: point(x), top: point(from), bottom: point(y) });
      from = y + 1;
    }
  }
  return { rules, columns };
}

// Whether a table row runs over the sheet's top or bottom edge: a line
// between columns goes on above the first rule or below the last one.
function rowCutAtEdge({ rules, columns }) {
  if (rules.length === 0) return null;
  // A few points are the rules' own thickness.
  if (columns.some(({ bottom }) => bottom > rules.at(-1) + 3)) return 'bottom';
  if (columns.some(({ top }) => top < rules[0] - 3)) return 'top';
  return null;
}

// Words that cross a line between columns: a text run out of its cell.
function wordsOverLines(words, { columns }) {
  return words.filter((word) => columns.some(({ x, top, bottom }) => word.left < x - 1 && word.right > x + 1
    && word.top >= top - 1 && word.bottom <= bottom + 1)).map(({ text }) => text);
}

// A text without its spaces: the printout's header and footer lines are
// spaced out letter by letter, and come out of the PDF in pieces.
export const squeezed = (text) => text.replace(/\s+/g, '');

// Every fault of a printed table: `heading` is a column heading that every
// sheet repeats, `whole` headings printed as one word each, `footer` what
// the printout's last line names.
export async function printFaults(file, { heading, whole = [], footer }) {
  const sheets = await wordsOf(file);
  const faults = [];
  for (const [at, words] of sheets.entries()) {
    const sheet = `sheet ${at + 1}`;
    const texts = words.map(({ text }) => text);
    if (heading && !texts.includes(heading)) faults.push(`${sheet}: no heading ${heading}`);
    for (const pair of overlappingWords(words)) faults.push(`${sheet}: overlapping ${pair}`);
    for (const piece of cutPieces(words)) faults.push(`${sheet}: cut ${piece}`);
    if (at === 0) for (const word of whole.filter((text) => !texts.includes(text))) faults.push(`${sheet}: ${word} cut`);
    const lines = await linesOf(file, at + 1);
    const edge = rowCutAtEdge(lines);
    if (edge) faults.push(`${sheet}: a row cut at the ${edge}`);
    for (const text of wordsOverLines(words, lines)) faults.push(`${sheet}: ${text} over a column's line`);
  }
  const last = squeezed(sheets.at(-1).map(({ text }) => text).join(''));
  if (footer && !last.includes(squeezed(footer))) faults.push(`no footer ${footer} on the last sheet`);
  return faults;
}
