import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { messageText } from './support/frame.mjs';
import { importFile, notice, openAsOwner, recorded, sql, tableRows } from './registry_support.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

// Within the 50 characters of the name field; run as markup, it would show a dialog.
const hostileName = '<img src=x onerror=alert(1)>';
// A valid Italian VAT number: "IT" and eleven digits with the right check digit.
const validVat = 'IT01234567897';

usePageFrame();

beforeEach(async () => {
  await sql(frame, 'DELETE FROM lots; DELETE FROM companies;');
  await openAsOwner(frame, 'producers');
  await page.locator('#numOfProducers').filter({ hasText: 'aziende registrate' }).waitFor();
});

async function fill(fields) {
  for (const [id, value] of Object.entries(fields)) await page.fill('#' + id, value);
}

function saveWithYes() {
  return notice(page, async () => {
    await frame.host.scriptDialogs([true]);
    await page.click('#saveButton');
  });
}

function listRows() {
  return tableRows(page, 'allProducersTableBody');
}

async function openList() {
  await page.click('[data-divToShow="listProducer"]');
}

test('a supplier is recorded from the form, listed as text, then edited', async () => {
  assert.equal(await page.textContent('#numOfProducers'), '0 aziende registrate');
  await page.selectOption('#producerType', 'manufacturer');
  await fill({ producerVAT: validVat, producerName: hostileName, producerCity: 'san donà di piave',
    producerEmail: ' INFO@Molino.IT ' });
  assert.equal(await saveWithYes(), texts['producers-data-saved']);
  assert.equal((await recorded(frame, 'ask')).at(-1), texts['msg-save-confirm']);
  await page.locator('#numOfProducers').filter({ hasText: '1 aziende registrate' }).waitFor();

  await openList();
  const [row] = await listRows();
  // Every word of a name starts upper-case, markup or not.
  assert.deepEqual(row.slice(1, 12), ['Produttore', validVat, '<img Src=x Onerror=alert(1)>', '', '', 'San Donà Di Piave', '', '', 'info@molino.it', '', '']);
  assert.equal(await page.locator('#allProducersTableBody img').count(), 0);
  const stored = JSON.parse(await sql(frame, "SELECT json_object('tax', tax_code, 'phone', phone) FROM companies"));
  assert.deepEqual(stored, { tax: validVat, phone: '' });

  await page.click('#allProducersTableBody td[data-action="edit"]');
  assert.equal(await page.inputValue('#producerVAT'), validVat);
  assert.equal(await page.isVisible('#cancelEditProducer'), true);
  assert.equal(await page.isVisible('#importJsonButton'), false);
  await fill({ producerPhone: '0421 000' });
  assert.equal(await saveWithYes(), texts['producers-data-saved']);
  assert.equal(await sql(frame, 'SELECT COUNT(*) || phone FROM companies'), '10421 000');
  assert.equal(await page.isVisible('#importJsonButton'), true);
});

test('the form refuses what the rules refuse, before any question', async () => {
  await sql(frame, `INSERT INTO companies (company_type, legal_name, vat_number, created_by) VALUES ('supplier', 'Nota', '${validVat}', 1)`);
  await openAsOwner(frame, 'producers');
  await page.locator('#numOfProducers').filter({ hasText: '1 aziende' }).waitFor();
  const cases = [
    [{ producerVAT: '', producerName: 'Molino' }, 'customers-vat-name-required'],
    [{ producerVAT: '01234567897', producerName: 'Molino' }, 'customers-vat-not-correct'],
    [{ producerVAT: 'IT-0123456789.7', producerName: 'Molino' }, 'producers-vat-already'],
  ];
  const asked = (await recorded(frame, 'ask')).length;
  for (const [fields, key] of cases) {
    await fill(fields);
    await page.click('#saveButton');
    await page.locator('#message p').filter({ hasText: texts[key] }).waitFor();
  }
  assert.equal((await recorded(frame, 'ask')).length, asked);

  // Sixteen characters are a tax code, which no VAT check applies to.
  await fill({ producerVAT: 'RSSMRA80A01H501U', producerName: 'Mario Rossi' });
  assert.equal(await saveWithYes(), texts['producers-data-saved']);
});

test('a company that a lot names is not deleted, and the page says why', async () => {
  await sql(frame, "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('supplier', 'Usata', 1), ('carrier', 'Libera', 1);"
    + "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by) "
    + "SELECT 'u', id, 'L1', 1, 'in', '', 1, 1, 1 FROM companies WHERE legal_name = 'Usata'");
  await openAsOwner(frame, 'producers');
  await page.locator('#numOfProducers').filter({ hasText: '2 aziende' }).waitFor();
  await openList();

  await frame.host.scriptDialogs([true]);
  await page.locator('#allProducersTableBody tr', { hasText: 'Usata' }).locator('td[data-action="remove"]').click();
  await page.locator('#message p').waitFor();
  assert.match(await messageText(page), /Impossibile eliminare questa azienda: risulta utilizzata in lotti/);
  assert.equal((await recorded(frame, 'ask')).at(-1), texts['producers-ask-delete'].replace('{name}', 'Usata'));
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM companies'), '2');

  await frame.host.scriptDialogs([true]);
  await page.locator('#allProducersTableBody tr', { hasText: 'Libera' }).locator('td[data-action="remove"]').click();
  await page.locator('#message p').filter({ hasText: texts['customers-king-dead'] }).waitFor();
  await page.locator('#allProducersTableBody tr').nth(1).waitFor({ state: 'detached' });
  assert.deepEqual((await listRows()).map((row) => row[3]), ['Usata']);
});

test('a JSON import takes each type from the file and reports what it skipped', async () => {
  const file = await importFile(frame, 'aziende.json', JSON.stringify([
    { tipo: 'supplier', piva: 'IT11111111111', nome: 'Alfa', citta: 'Roma' },
    { tipo: 'carrier', piva: 'IT222', nome: 'Beta', citta: 'Pisa' },
    { tipo: 'manufacturer', piva: 'IT11111111111', nome: 'Gamma', citta: 'Bari' },
  ]));
  await frame.host.scriptDialogs([file]);
  await page.click('#importJsonButton');
  await page.locator('#jsonMappingTable').waitFor();
  assert.deepEqual(await page.$$eval('#jsonMappingTable tbody td:first-child', (cells) => cells.map((cell) => cell.textContent)).then((names) => names.slice(0, 4)),
    ['company_type*', 'vat_number*', 'legal_name*', 'address']);
  await page.selectOption('#map_company_type', 'tipo');
  await page.selectOption('#map_vat_number', 'piva');
  await page.selectOption('#map_legal_name', 'nome');
  await page.selectOption('#map_city', 'citta');
  await frame.host.scriptDialogs([true]);
  await page.click('#applyAndImport');
  await page.locator('#importReport').waitFor();
  assert.equal(await page.inputValue('#importReport'),
    "Importati 1 RECORD con successo.\nErrori su alcuni RECORD (saltati):\n"
    + "VAT non valido per 'Beta': deve essere di almeno 11 caratteri alfanumerici.\n"
    + "VAT duplicato per 'Gamma': IT11111111111.");
  assert.equal(await messageText(page), texts['customers-operation-completed']);
  assert.equal(await sql(frame, "SELECT company_type || '/' || city || '/' || IFNULL(pec, 'null') FROM companies"), 'supplier/Roma/null');
  await page.locator('#numOfProducers').filter({ hasText: '1 aziende' }).waitFor();
  await page.click('#OKImport');
  assert.equal(await page.locator('#importJsonSection *').count(), 0);
});
