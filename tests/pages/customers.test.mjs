import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { beforeEach, test } from 'node:test';
import { messageText } from './support/frame.mjs';
import { importFile, openAsOwner, recorded, sql, tableRows, waitForDialog } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

usePageFrame();

beforeEach(async () => {
  await sql(frame, 'DELETE FROM companies;');
  await openAsOwner(frame, 'customers');
  await page.locator('#customerVAT').waitFor();
});

async function offerFile(name, contents, button) {
  const file = await importFile(frame, name, contents);
  await frame.host.scriptDialogs([file]);
  await page.click(button);
}

test('a customer without a VAT number is recorded once with the placeholder', async () => {
  await page.fill('#customerVAT', '00000000000');
  await page.fill('#customerName', ' bar centrale ');
  await frame.host.scriptDialogs([true]);
  await page.click('#saveButton');
  await page.locator('#message p').filter({ hasText: texts['customers-saved'] }).waitFor();
  assert.equal(await sql(frame, "SELECT company_type || '/' || legal_name FROM companies"), 'customer/bar centrale');

  await page.fill('#customerVAT', '00000000000');
  await page.fill('#customerName', 'Bar Sport');
  await page.click('#saveButton');
  await page.locator('#message p').filter({ hasText: texts['customers-vat-already'] }).waitFor();
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM companies'), '1');
});

test('a CSV import maps the columns, skips short and known VAT numbers and reports them', async () => {
  await sql(frame, "INSERT INTO companies (company_type, legal_name, vat_number, created_by) VALUES ('supplier', 'Già nota', 'IT99999999999', 1)");
  const csv = '"piva","ragione sociale","citta","nazione"\r\n'
    + 'IT12345678901,Trattoria Uno,Verona,IT\r\n'
    + 'IT123,Corta,Padova\r\n'
    + 'IT99999999999,Doppione,Vicenza,IT\r\n';
  await offerFile('clienti.csv', csv, '#importCsvButton');
  await page.locator('#csvMappingTable').waitFor();
  assert.deepEqual(await page.$$eval('#map_vat_number option', (options) => options.map((option) => option.value)),
    ['piva', 'ragione sociale', 'citta', 'nazione']);
  assert.equal(await page.inputValue('#map_pec'), '');
  await page.selectOption('#map_legal_name', 'ragione sociale');
  await page.selectOption('#map_city', 'citta');
  await page.selectOption('#map_country', 'nazione');
  await frame.host.scriptDialogs([true]);
  await page.click('#applyAndImport');
  await page.locator('#importReport').waitFor();
  assert.equal(await page.inputValue('#importReport'),
    "Importati 1 RECORD con successo.\nErrori su alcuni RECORD (saltati):\n"
    + "VAT non valido per 'Corta': deve essere di almeno 11 caratteri alfanumerici.\n"
    + "VAT duplicato per 'Doppione': IT99999999999.");
  assert.equal(await messageText(page), texts['customers-operation-completed']);
  const stored = await sql(frame, "SELECT company_type || '/' || city || '/' || country || '/' || IFNULL(pec, 'null') || '/' || created_by FROM companies WHERE legal_name = 'Trattoria Uno'");
  assert.equal(stored, 'customer/Verona/IT/null/1');
  await page.click('[data-divToShow="listCustomer"]');
  assert.deepEqual((await tableRows(page, 'allCustomersTableBody')).map((row) => row[2]), ['Trattoria Uno']);
});

test('files that cannot be imported are refused with an alert and nothing is sent', async () => {
  const cases = [
    ['vuoto.csv', 'piva,nome\n', '#importCsvButton', texts['customers-alert-csv-empty']],
    ['oggetto.json', '{"piva": "IT12345678901"}', '#importJsonButton', texts['customers-alert-json-invalid']],
    ['vuoto.json', '[]', '#importJsonButton', texts['customers-alert-json-invalid']],
    ['latin1.csv', Buffer.from('piva,nome\nIT12345678901,Caff\xe8\n', 'latin1'), '#importCsvButton',
      texts['companies-import-not-utf8']],
    ['enorme.csv', 'piva,nome\n' + 'IT12345678901,x\n'.repeat(140000), '#importCsvButton',
      texts['companies-import-too-large']],
    ['rotto.json', '[{"piva": ', '#importJsonButton',
      (text) => text.startsWith(texts['customers-alert-json-read-error'].replace('{msg}', ''))],
  ];
  for (const [name, contents, button, alert] of cases) {
    const shown = (await recorded(frame, 'message')).length;
    await offerFile(name, contents, button);
    await waitForDialog(frame, 'message', alert, shown);
  }
  assert.equal(await page.locator('#importJsonSection *').count(), 0);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM companies'), '0');
});

test('companies exported to CSV and imported again keep every text as it was stored', async () => {
  const tricky = ['+39 045 1234567', '-18 °C in cella', '@mario', '=1+1', ' =1+1', 'x =1+1', 'a|=1+1', "'=già",
    "l'osteria", 'Molino, Rossi', 'Caffè "Il Molo"', 'riga uno\nriga =due', '  spazi  ', 'Via Roma 1 - piano 2',
    'a;=b', '\t-1', 'mario@molo.it', '0/+4 °C', '＝1', 'fine,'];
  const columns = ['vat_number', 'legal_name', 'address', 'postal_code', 'city', 'province', 'country', 'email', 'pec',
    'phone', 'notes'];
  const quoted = (text) => `'${text.replace(/'/g, "''")}'`;
  // Each text in every column once, turned round so that no two rows are alike.
  const rows = tricky.map((_, row) => columns.map((column, at) => {
    const text = tricky[(row + at) % tricky.length];
    return column === 'vat_number' ? `${text} ${String(row).padStart(11, '0')}` : text;
  }));
  await sql(frame, rows.map((values) => `INSERT INTO companies (company_type, ${columns.join(', ')}, created_by) `
    + `VALUES ('customer', ${values.map(quoted).join(', ')}, 1);`).join(''));
  const stored = async () => JSON.parse(await sql(frame, `SELECT json_group_array(json_array(${columns.join(', ')})) `
    + 'FROM (SELECT * FROM companies ORDER BY vat_number)'));
  const before = await stored();
  assert.equal(before.length, tricky.length);

  await openAsOwner(frame, 'customers');
  await page.locator('#customerVAT').waitFor();
  const file = await importFile(frame, 'clienti.csv', '');
  const shown = (await recorded(frame, 'message')).length;
  await frame.host.scriptDialogs([file]);
  await page.click('[data-divToShow="listCustomer"]');
  await page.click('#csv_export_btn');
  await waitForDialog(frame, 'message', texts['customers-alert-export-csv-ok'], shown);
  assert.match(await readFile(file, 'utf8'), /^id,vat_number,legal_name,/);

  await sql(frame, 'DELETE FROM companies;');
  await page.click('[data-divToShow="newCustomer"]');
  await offerFile('clienti.csv', await readFile(file), '#importCsvButton');
  await page.locator('#csvMappingTable').waitFor();
  for (const column of columns) await page.selectOption(`#map_${column}`, column);
  await frame.host.scriptDialogs([true]);
  await page.click('#applyAndImport');
  await page.locator('#importReport').waitFor();
  assert.equal(await page.inputValue('#importReport'), `Importati ${tricky.length} RECORD con successo.`);
  assert.deepEqual(await stored(), before);
});
