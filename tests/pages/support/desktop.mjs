// The real desktop program under a private Xvfb display.
import { execFile, spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';
import { ownerNick, ownerPassword, ownerPasswordSql, templateDatabase } from './frame.mjs';
import { buildDir } from './host.mjs';

export function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (data) => resolve(':' + data.toString().trim()));
    xvfb.once('exit', () => reject(new Error('Xvfb ended before naming its display')));
  });
  return { xvfb, display };
}

// The web view's helper processes may still be writing its storage for a
// moment after the program has gone: removing the folder is tried again.
export function removeDataFolder(folder) {
  return rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

export function waitForLine(stream, text) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: stream });
    lines.on('line', (line) => line.includes(text) && resolve(line));
    lines.on('close', () => reject(new Error('output ended before: ' + text)));
  });
}

export async function waitForLog(file, text) {
  for (;;) {
    const log = await readFile(file, 'utf8').catch(() => '');
    if (log.includes(text)) return log;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function run(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.on('data', (data) => (output += data));
    child.on('exit', (code) => (code === 0 ? resolve(output) : reject(new Error(`${command} exited with ${code}`))));
  });
}

// A window paints a little after it is mapped: take shots until the screen
// shows more than a plain background (and the black screen around it).
export async function screenshot(file, env) {
  for (let attempt = 0; attempt < 50; attempt++) {
    await run('import', ['-window', 'root', file], env);
    if (Number(await run('identify', ['-format', '%k', file], env)) > 2) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The program in its own environment (and folder, `cwd`), with the end of its run.
export function startProgram(env, { cwd } = {}) {
  const program = spawn(path.join(buildDir, 'src/quorbel'), [], { env: { ...process.env, ...env }, cwd, stdio: 'ignore' });
  const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
  return { program, exited };
}

export async function stopProgram({ program, exited }) {
  program.kill('SIGTERM');
  return exited;
}

const readyLine = 'Setup completato correttamente! Lingua desktop: ';

// The program on the database its first start made in `dataDir`, with `sql`
// run on that database while the program was down; answered once the
// program is ready again.
export async function startWithRows(env, dataDir, sql) {
  const logFile = path.join(dataDir, 'logs/quorbel-logs.log');
  const first = startProgram(env);
  await waitForLog(logFile, readyLine);
  const end = await stopProgram(first);
  if (end.code !== 0) throw new Error(`the first start ended with ${JSON.stringify(end)}`);
  await promisify(execFile)('sqlite3', [path.join(dataDir, 'quorbel.db'), sql]);
  const started = startProgram(env);
  const log = await readFile(logFile, 'utf8');
  const readyBefore = log.split(readyLine).length - 1;
  for (;;) {
    const now = await readFile(logFile, 'utf8').catch(() => '');
    if (now.split(readyLine).length - 1 > readyBefore) return started;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function xdotool(env, ...args) {
  return run('xdotool', args, env);
}

// The page's whole text, as a user clicking at (x, y) and selecting it all
// would copy it.
export async function pageText(env, x, y) {
  await xdotool(env, 'mousemove', String(x), String(y), 'click', '1');
  await xdotool(env, 'key', 'ctrl+a');
  await xdotool(env, 'key', 'ctrl+c');
  await pause(300);
  return run('python3', [path.join(import.meta.dirname, 'read_clipboard.py')], env);
}

// Logs the owner in. Keys typed before the log-in page is there are lost:
// type into the name field (the middle of the 1024×550 window) until the
// page has gone. The window shows its waiting box before the log-in page comes.
export async function logInAsOwner(env) {
  for (let attempt = 0; attempt < 30; attempt++) {
    await xdotool(env, 'mousemove', '512', '426', 'click', '1');
    for (const text of [ownerNick, ownerPassword]) {
      await xdotool(env, 'key', 'ctrl+a');
      await xdotool(env, 'type', '--delay', '50', text);
      await xdotool(env, 'key', 'Return');
    }
    await pause(2000);
    const shown = await pageText(env, 690, 470);
    if (shown.trim() !== '' && !shown.includes('Accesso a Quorbel') && !shown.includes('Caricamento in corso')) return;
  }
  throw new Error('the log-in page never went');
}

// Where a user clicks, in the window made 1280 × 800, to print each
// printable list: the menu entry (its place in the navigation bar, at
// `menuY`), the tab and the list's print button.
export const PRINTABLE_LISTS = [
  { list: 'suppliers', menu: 1, tab: [316, 148], button: [410, 266] },
  { list: 'customers', menu: 2, tab: [316, 148], button: [406, 266] },
  { list: 'purchases', menu: 4, tab: [332, 148], button: [413, 263] },
  { list: 'rejected-lots', menu: 4, tab: [483, 148], button: [416, 266] },
  { list: 'controls-register', menu: 4, tab: [647, 148], button: [896, 270] },
  { list: 'foods', menu: 4, tab: [829, 148], button: [416, 266] },
  { list: 'storage', menu: 4, tab: [982, 148], button: [540, 266] },
  { list: 'warehouse', menu: 4, tab: [1107, 148], button: [150, 322] },
  { list: 'recipes', menu: 5, tab: [312, 148], button: [410, 254] },
  { list: 'production-history', menu: 5, tab: [604, 148], button: [406, 254] },
  { list: 'quality-controls', menu: 5, tab: [958, 148], button: [410, 254] },
  { list: 'production-warehouse', menu: 5, tab: [1122, 148], button: [760, 254] },
  { list: 'sales', menu: 6, tab: [316, 148], button: [406, 254] },
];
export const menuY = (entry) => 103 + 50 * entry;

// One owner company, one supplier and customer, and `rows` deliveries (each
// one lot of flour, ten a day, with its control) and `rows` sales over the
// same days.
export function deliveriesAndSalesSql(rows) {
  return `
INSERT OR REPLACE INTO configurations (key, value, data_type) VALUES ('company_id', '900', 'integer');
INSERT INTO companies (id, company_type, legal_name, vat_number, created_by) VALUES
  (900, 'internal', 'Gelateria Prova', 'IT01234567897', 1), (901, 'supplier', 'Molino Rossi', NULL, 1),
  (902, 'customer', 'Bar Centrale', NULL, 1);
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (900, 'kgx', 'Chilogrammo', 'kg', 'weight');
INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (900, 'f900', '8001', 'Farina', 900, 1, 901, 'IT', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${rows})
INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date)
  SELECT i, 'DDT-' || i, date('2021-01-01', '+' || (i / 10) || ' days'), 901, date('2021-01-01', '+' || (i / 10) || ' days') FROM n;
INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, inspection_date)
  SELECT id, 'P' || id, 1, received_date FROM delivery_documents;
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
  SELECT id, 'u' || id, 901, 'LOT-' || id, 900, 'incoming', '2030-01-01', 900, 1, 1 FROM delivery_documents;
INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id)
  SELECT id, id, 5, 900 FROM delivery_documents;
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, updated_at, updated_by)
  SELECT id, 'incoming', 5, 900, received_date, id, 'delivery_document', 1, '', 1 FROM delivery_documents;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${rows})
INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id)
  SELECT 902, 'V-' || i, date('2021-01-01', '+' || (i / 10) || ' days'), 1 FROM n;
`;
}

// A fresh data folder (under a new XDG_DATA_HOME named from `prefix`) whose
// database is the template with `sql` run on it and the owner's test password.
export async function seededDataHome(prefix, sql) {
  const dataHome = await mkdtemp(path.join(tmpdir(), prefix));
  const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
  await mkdir(dataDir, { recursive: true });
  const database = path.join(dataDir, 'quorbel.db');
  await copyFile(templateDatabase, database);
  await promisify(execFile)('sqlite3', [database, sql + ownerPasswordSql]);
  return { dataHome, dataDir };
}
