import assert from 'node:assert/strict';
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
