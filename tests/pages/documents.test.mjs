import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { openPage } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { importFile, notice, openAsOwner, recorded, sql, tableRows, waitForDialog } from './registry_support.mjs';

// A lot a document may refer to, and a file that a LAN device named outside
// the archive folder.
const fixtures = `
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
  VALUES (30, '30', 'Mozzarella', 1, 1, 1, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
  VALUES (40, 'a', 1, 'L240312', 30, 'incoming', '', 1, 1, 1);`;

let picked;

usePageFrame({
  async prepare() {
    await sql(frame, fixtures);
    picked = await importFile(frame, 'Certificato <b>analisi.pdf', '%PDF-1.4');
    await openAsOwner(frame, 'documents');
    await page.locator('#docRefType option').nth(1).waitFor({ state: 'attached' });
  },
});

async function answered(answers, action) {
  await frame.host.scriptDialogs(answers);
  return notice(page, action);
}

test('a category is added after the question, and a short code is refused first', async () => {
  await page.fill('#categoryCode', 'C');
  assert.equal(await notice(page, () => page.click('#categoryAddButton')), texts['msg-code-min-2']);
  await page.fill('#categoryCode', ' CE ');
  await page.fill('#categoryName', 'Certificati');
  const asked = (await recorded(frame, 'ask')).length;
  assert.equal(await answered([true], () => page.click('#categoryAddButton')), texts['documents-category-saved']);
  await waitForDialog(frame, 'ask', texts['documents-ask-save-category'], asked);
  await page.locator('#categoriesTable tr', { hasText: 'Certificati' }).waitFor();
  assert.deepEqual(await tableRows(page, 'categoriesTable'), [['CE', 'Certificati', '', '0', 'Sì', '', '']]);
  assert.deepEqual(await page.$$eval('#docCategory option', (all) => all.map((option) => option.textContent)),
    ['—', 'Certificati']);
});

test('a document is filed with the file picked in the dialog and a reference to a lot', async () => {
  await page.click('.tablinks[data-divToShow="documents"]');
  await frame.host.scriptDialogs([picked]);
  await page.click('#docFileButton');
  await page.waitForFunction((path) => document.getElementById('docFileDisplay').value === path, picked);
  const opened = (await frame.host.record()).filter((entry) => entry.dialog === 'open').at(-1);
  assert.equal(opened.title, 'Seleziona il documento');

  await page.fill('#docTitle', '  Analisi acqua ');
  await page.selectOption('#docCategory', { label: 'Certificati' });
  await page.check('#docIsReferenced');
  await page.selectOption('#docRefType', 'lots');
  await page.fill('#docRefItem', 'Mozzarella - L240312');
  assert.equal(await answered([true], () => page.click('#docAddButton')), texts['documents-doc-saved']);
  await page.locator('#documentsTable tr', { hasText: 'Analisi acqua' }).waitFor();
  assert.deepEqual(await tableRows(page, 'documentsTable'),
    [['Analisi acqua', 'Certificati', picked, 'Lotto: Mozzarella - L240312', 'OK', '', '']]);
  assert.equal(await page.locator('#documentsTable b').count(), 0, 'stored names are shown as text');
  assert.equal(await page.inputValue('#docFileDisplay'), '', 'the form is cleared');
  assert.equal(await sql(frame, 'SELECT file_name || "|" || mime_type || "|" || reference_table || reference_id FROM documents'),
    'Certificato <b>analisi.pdf|application/pdf|lots40');
});

test('a click on the path opens the file with the system', async () => {
  await page.click('#documentsTable .document-path');
  const deadline = Date.now() + 5000;
  let opens = [];
  while (opens.length === 0 && Date.now() < deadline) {
    opens = (await frame.host.record()).filter((entry) => 'open' in entry);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // Escaped as a file address, so the system opens exactly this file.
  assert.deepEqual(opens, [{ open: pathToFileURL(picked).href }]);
});

test('a path that a LAN device set outside the archive is not opened', async () => {
  await sql(frame, `INSERT INTO documents (category_id, title, file_name, file_path, created_by)
                    VALUES (1, 'Dal tablet', 'chiave', '${picked}', 1)`);
  await page.evaluate(() => window.openPage('documents', 'documents'));
  await page.locator('#documentsTable tr:nth-child(2)').waitFor();
  const before = (await frame.host.record()).filter((entry) => 'open' in entry).length;
  const shown = await notice(page, () => page.click('#documentsTable tr:first-child .document-path'));
  assert.equal(shown, texts['documents-file-open-error'].replace('{path}', picked));
  assert.equal((await frame.host.record()).filter((entry) => 'open' in entry).length, before);
});

test('a document is withdrawn after the question and leaves the list', async () => {
  const rows = await tableRows(page, 'documentsTable');
  assert.equal(rows.length, 2);
  await frame.host.scriptDialogs([true]);
  const shown = await notice(page, () => page.click('#documentsTable tr:last-child td.icon-cell >> nth=0'));
  assert.equal(shown, texts['documents-doc-deleted']);
  await page.waitForFunction(() => document.querySelectorAll('#documentsTable tr').length === 1);
  assert.equal(await sql(frame, "SELECT active FROM documents WHERE title = 'Analisi acqua'"), '0');
});

test('the archive comes newest first a window at a time, searched in the back end, and a save reads the window again', async () => {
  await sql(frame, `UPDATE documents SET active = 0;
    INSERT INTO document_categories (code, name) VALUES ('AR', 'Archivio');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO documents (category_id, title, file_name, file_path, issuer_name, reference_table, reference_id,
      created_at, created_by, path_set_at_desktop)
    SELECT (SELECT id FROM document_categories WHERE code = 'AR'), printf('Doc %02d', i), 'x.pdf', '/nessuno/x.pdf',
      CASE i WHEN 3 THEN 'Ufficio igiene' END, CASE i WHEN 3 THEN 'lots' END, CASE i WHEN 3 THEN 40 END,
      datetime('2024-01-01', '+' || (i / 2) || ' hours'), 1, 1 FROM n;`);
  await openAsOwner(frame, 'documents');
  await page.click('.tablinks[data-divToShow="documents"]');
  const count = (text) => page.locator('#documentsPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  const titles = async () => (await tableRows(page, 'documentsTable')).map((cells) => cells[0]);
  await count('50 di 60');
  // Filed in the same hour: the later filing first.
  assert.deepEqual((await titles()).slice(0, 3), ['Doc 60', 'Doc 59', 'Doc 58']);
  assert.equal((await titles()).at(-1), 'Doc 11');
  await page.click('#documentsPager .window-more');
  await count('60 di 60');
  assert.equal((await titles()).at(-1), 'Doc 01');

  // By what the row shows, its reference's kind and label; not by its issuer, which it does not show.
  await page.fill('#docSearch', 'igiene');
  await count('0 di 0');
  await page.fill('#docSearch', 'lotto: mozz');
  await count('1 di 1');
  assert.deepEqual(await tableRows(page, 'documentsTable'),
    [['Doc 03', 'Archivio', '/nessuno/x.pdf', 'Lotto: Mozzarella - L240312', 'MANCANTE', '', '']]);
  await page.fill('#docSearch', '');
  await count('50 di 60');

  // Editing a document beyond the first window, then saving it, reads again the rows in view.
  await page.click('#documentsPager .window-more');
  await count('60 di 60');
  await page.locator('#documentsTable tr', { hasText: 'Doc 05' }).locator('.fa-edit').click();
  assert.equal(await page.inputValue('#docTitle'), 'Doc 05');
  await page.fill('#docTitle', 'Doc 05 rivisto');
  assert.equal(await answered([true], () => page.click('#docAddButton')), texts['documents-doc-saved']);
  await page.locator('#documentsTable tr', { hasText: 'Doc 05 rivisto' }).waitFor();
  await count('60 di 60');
  assert.equal(await sql(frame, "SELECT count(*) FROM documents WHERE title = 'Doc 05 rivisto' AND active = 1"), '1');
});

test('the reference choice suggests a few records as the user types, and an edited document keeps its reference', async () => {
  await sql(frame, `INSERT INTO document_categories (code, name) VALUES ('RF', 'Riferiti');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
    SELECT 100 + i, 'm' || i, 1, printf('M%04d', i), 30, 'incoming', '', 1, 1, 1 FROM n;
    INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
      VALUES (300, 'b', 1, 'B0001', 30, 'incoming', '', 1, 4, 1);
    INSERT INTO documents (category_id, title, file_name, file_path, reference_table, reference_id, created_at, created_by, path_set_at_desktop)
      VALUES ((SELECT id FROM document_categories WHERE code = 'RF'), 'Vecchio riferimento', 'v.pdf', '/nessuno/v.pdf',
        'lots', 300, '2099-01-01 10:00:00', 1, 1);`);
  await openAsOwner(frame, 'documents');
  await page.click('.tablinks[data-divToShow="documents"]');
  const suggested = () => page.$$eval('#docRefItems option', (all) => all.map((option) => option.value));
  const suggestedExactly = (values) => page.waitForFunction((wanted) => JSON.stringify(
    Array.from(document.querySelectorAll('#docRefItems option'), (option) => option.value)) === JSON.stringify(wanted), values);

  await page.check('#docIsReferenced');
  await page.selectOption('#docRefType', 'lots');
  await page.waitForFunction(() => document.querySelectorAll('#docRefItems option').length === 30);
  assert.equal((await suggested())[0], 'Mozzarella - M0100', 'the newest active lot first');
  assert.ok(!(await suggested()).includes('Mozzarella - M0002'));
  await page.fill('#docRefItem', 'M0002');
  await suggestedExactly(['Mozzarella - M0002']);

  await page.fill('#docTitle', 'Analisi M0002');
  await page.selectOption('#docCategory', { label: 'Riferiti' });
  await frame.host.scriptDialogs([picked]);
  await page.click('#docFileButton');
  await page.waitForFunction((path) => document.getElementById('docFileDisplay').value === path, picked);
  await page.fill('#docRefItem', 'nessun lotto');
  assert.equal(await notice(page, () => page.click('#docAddButton')), texts['documents-select-reference']);
  await page.fill('#docRefItem', 'Mozzarella - M0002');
  assert.equal(await answered([true], () => page.click('#docAddButton')), texts['documents-doc-saved']);
  await page.locator('#documentsTable tr', { hasText: 'Analisi M0002' }).waitFor();
  assert.equal(await sql(frame, "SELECT reference_table || reference_id FROM documents WHERE title = 'Analisi M0002'"), 'lots102');

  // A blocked lot is no longer offered: the edited document still names it and keeps it.
  const kept = page.locator('#documentsTable tr', { hasText: 'Vecchio riferimento' });
  assert.equal((await kept.locator('td').nth(3).textContent()), 'Lotto: Mozzarella - B0001');
  await kept.locator('.fa-edit').click();
  assert.equal(await page.inputValue('#docRefItem'), 'Mozzarella - B0001');
  assert.ok(await page.isChecked('#docIsReferenced'));
  await page.fill('#docTitle', 'Vecchio riferimento rivisto');
  assert.equal(await answered([true], () => page.click('#docAddButton')), texts['documents-doc-saved']);
  await page.locator('#documentsTable tr', { hasText: 'Vecchio riferimento rivisto' }).waitFor();
  assert.equal(await sql(frame, "SELECT reference_table || reference_id FROM documents WHERE title = 'Vecchio riferimento rivisto'"),
    'lots300');
});

test('a document filed under any record shows that record by name, not by table and id', async () => {
  await sql(frame, `
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (83, 'supplier', 'Caseificio Sole', 1);
UPDATE lots SET status_id = 4 WHERE id = 40;
INSERT INTO documents (category_id, title, file_name, file_path, reference_table, reference_id, created_by) VALUES
  (1, 'Visura camerale', 'v.pdf', '/v.pdf', 'companies', 83, 1),
  (1, 'Lotto bloccato', 'b.pdf', '/b.pdf', 'lots', 40, 1),
  (1, 'Azienda cancellata', 'c.pdf', '/c.pdf', 'companies', 99, 1);`);
  await openPage(page, 'documents');
  const reference = async (title) => {
    const row = page.locator('#documentsTable tr', { hasText: title });
    await row.waitFor({ state: 'attached' });
    return row.locator('td').nth(3).textContent();
  };
  assert.equal(await reference('Visura camerale'), `${texts['documents-ref-companies']}: Caseificio Sole`);
  assert.equal(await reference('Lotto bloccato'), 'Lotto: Mozzarella - L240312');
  assert.equal(await reference('Azienda cancellata'), `${texts['documents-ref-companies']} #99`);
});

test('past a few thousand matches the count is exact, and the next window still comes', async () => {
  await sql(frame, `UPDATE documents SET active = 0;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5060)
    INSERT INTO documents (category_id, title, file_name, file_path, created_at, created_by, path_set_at_desktop)
    SELECT 1, printf('Massa %04d', i), 'm.pdf', '/m.pdf', datetime('2024-01-01', '+' || i || ' minutes'), 1, 1 FROM n;`);
  await openAsOwner(frame, 'documents');
  await page.click('.tablinks[data-divToShow="documents"]');
  const count = (text) => page.locator('#documentsPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await count('50 di 5060');
  assert.ok(await page.isVisible('#documentsPager .window-more'));
  await page.click('#documentsPager .window-more');
  await count('100 di 5060');
  assert.equal((await tableRows(page, 'documentsTable')).at(-1)[0], 'Massa 4961');
  await page.fill('#docSearch', 'Massa 00');
  await count('50 di 99');
  await sql(frame, "UPDATE documents SET active = 0 WHERE title GLOB 'Massa *'");
});
