import assert from 'node:assert/strict';
import { test } from 'node:test';
import { call, openMainPageWithOwnerCompany, openPage, ownerNick, ownerPassword } from './support/frame.mjs';
import { notice, recorded, sql, tableRows, waitForDialog, waitForRecorded, whilePrinting } from './registry_support.mjs';
import { delivery, line } from './support/deliveries.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';

// Three deliveries received through the back end: DDT-1 (flour A-1 whole,
// sugar A-2 partly accepted, salt X-1 refused, which stays among the refused
// goods only), DDT-2 (oil B-1, which went
// into production batch PB1 making lot L-300) and DDT-3 (milk C-1).
usePageFrame({
  async prepare() {
    await openMainPageWithOwnerCompany(frame);
    await sql(frame, "INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'k', 'Chilogrammo', 'kg', 'weight');"
      + "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (100, 'supplier', 'Molino <b>Rossi</b>', 1),"
      + " (101, 'manufacturer', 'Pastificio', 1);"
      + "INSERT INTO issue_categories (id, code, name, created_by) VALUES (200, 'QUA', 'Qualità', 1);"
      + "INSERT INTO issue_types (id, issue_category_id, code, name, created_by) VALUES (300, 200, 'ROT', 'Confezione rotta', 1)");
    await call(page, 'login', { nick: ownerNick, password: ownerPassword });
    for (const data of [
      delivery('DDT-1', '2029-01-10', 'P1', [line('8001', 'Farina', 'A-1', 10, 10),
        line('8002', 'Zucchero', 'A-2', 8, 5, 'partially_accepted', 'Sacchi rotti'),
        line('8003', 'Sale', 'X-1', 4, 0, 'rejected', 'Umido')]),
      delivery('DDT-2', '2029-01-12', 'P2', [line('8004', 'Olio', 'B-1', 6, 6)]),
      delivery('DDT-3', '2029-01-14', 'P3', [line('8005', 'Latte', 'C-1', 3, 3)]),
    ]) await call(page, 'receive_delivery', { data });
    await sql(frame, "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)"
      + " SELECT 300, 'u300', 100, 'L-300', food_id, 'internal', '2030-01-01', 100, 1, 1 FROM lots WHERE number = 'B-1';"
      + "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES (50, 'PB1', 300, '2029-01-13');"
      + "INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) SELECT 50, id, 1 FROM lots WHERE number = 'B-1'");
    await openPage(page, 'lots-in');
    await page.locator('#allLotInTableBody tr', { hasText: 'A-1' }).waitFor({ state: 'attached' });
  },
});

// The count under the delivery list, once it reads `text` ("shown di total").
const windowCount = (text) => page.locator('#allLotInPager .window-count', { hasText: new RegExp(`^${text}$`) }).waitFor();
const lotRow = (lot) => page.locator('#allLotInTableBody tr', { hasText: lot });

async function openTab(section) {
  await page.click(`.tablinks[data-divToShow="${section}"]`);
}

test('received deliveries are listed by delivery, filtered, printed and opened for editing', async () => {
  await openTab('listLotIN');
  // Newest delivery first; a delivery's four cells span its lines; the refused line has no row.
  assert.deepEqual((await tableRows(page, 'allLotInTableBody')).map((cells) => cells.slice(0, cells.length - 3)), [
    ['14/01/2029', 'Owner Owner', '14/01/2029', 'DDT-3', 'C-1', '30/06/2030', 'Latte', '3,00 kg', '3,00 kg', 'Pastificio', 'Molino <b>Rossi</b>'],
    ['12/01/2029', 'Owner Owner', '12/01/2029', 'DDT-2', 'B-1', '30/06/2030', 'Olio', '6,00 kg', '6,00 kg', 'Pastificio', 'Molino <b>Rossi</b>'],
    ['10/01/2029', 'Owner Owner', '10/01/2029', 'DDT-1', 'A-1', '30/06/2030', 'Farina', '10,00 kg', '10,00 kg', 'Pastificio', 'Molino <b>Rossi</b>'],
    ['A-2', '30/06/2030', 'Zucchero', '8,00 kg', '5,00 kg', 'Pastificio', 'Molino <b>Rossi</b>'],
  ]);
  assert.equal(await page.locator('#allLotInTableBody b').count(), 0, 'stored names go in as text');
  assert.equal(await page.getAttribute('#allLotInTableBody tr:nth-child(3) td[rowspan]', 'rowspan'), '2');
  assert.deepEqual(await page.$$eval('#allLotInTableBody tr.lot-partially-accepted', (rows) => rows.map((row) => row.cells[0].textContent)), ['A-2']);

  // A match on one line shows its whole delivery.
  await page.fill('#lotInSearch', 'ZUCCHERO');
  await windowCount('1 di 1');
  assert.deepEqual((await tableRows(page, 'allLotInTableBody')).map((cells) => cells.find((text) => /^[A-Z]-\d$/.test(text))), ['A-1', 'A-2']);
  await page.fill('#lotInSearch', '');
  await windowCount('3 di 3');

  const prints = (await frame.host.record()).filter((entry) => entry.print).length;
  await page.click('#lotInPrintButton');
  const printed = await waitForRecorded(frame, (entry) => entry.print, prints);
  assert.equal(printed.at(-1).options.orientation, 'landscape');

  await page.evaluate(() => document.addEventListener('receiving:edit-delivery', (event) => { window.editedDelivery = event.detail; }, { once: true }));
  await lotRow('B-1').locator('.fa-edit').click();
  const documentId = await sql(frame, "SELECT id FROM delivery_documents WHERE document_number = 'DDT-2'");
  assert.equal(await page.evaluate(() => window.editedDelivery.delivery.document.id), Number(documentId));
  // The entry tab opens with the delivery once it has read its operator.
  await page.locator('#cancelEditLotIN').waitFor();
  assert.equal(await page.inputValue('#ddtNumber'), 'DDT-2');
});

// Waits until the register shows the controls of exactly these protocols.
function registerShows(protocols) {
  return page.waitForFunction((protocols) => {
    const heads = [...document.querySelectorAll('#checksCards .check-card-head')];
    return heads.map((head) => head.querySelector('span')?.textContent).join() === protocols.map((p) => `Protocollo: ${p}`).join();
  }, protocols);
}

test('the rejected lots and the register of controls list every delivery\'s control', async () => {
  await openTab('rejectedLots');
  await page.locator('#allRejectedLotsPager .window-count', { hasText: /^2 di 2$/ }).waitFor();
  // Newest first: of goods refused at once, the last recorded leads.
  assert.deepEqual((await tableRows(page, 'allRejectedLotsTableBody')).map((cells) => cells.slice(0, 9)),
    [['10/01/2029', '', 'DDT-1', 'X-1', '8003', 'Sale', '4,00', '4,00', 'Umido'],
      ['10/01/2029', '', 'DDT-1', 'A-2', '8002', 'Zucchero', '8,00', '3,00', 'Sacchi rotti']]);
  await page.fill('#rejectedLotsSearch', 'sacchi');
  await page.locator('#allRejectedLotsPager .window-count', { hasText: /^1 di 1$/ }).waitFor();
  assert.deepEqual((await tableRows(page, 'allRejectedLotsTableBody')).map((cells) => cells[3]), ['A-2']);
  await page.fill('#rejectedLotsSearch', '');

  await openTab('listChecks');
  const count = (text) => page.locator('#checksCount', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await registerShows(['P3', 'P2', 'P1']);
  await count('3 controlli');
  await page.selectOption('#checksOutcome', 'nonconformi');
  await registerShows(['P1']);
  await count('1 controllo');
  const card = page.locator('#checksCards .check-card');
  assert.deepEqual(await card.locator('.check-lot-title').allTextContents(), [
    'CONTROLLO LOTTO A-1 — Accettato', 'CONTROLLO LOTTO A-2 — Parzialmente accettato']);
  assert.match(await card.locator('.check-lot--partial').textContent(), /Non conforme: 3,00.*Sacchi rotti/);

  // Printing prints the lines of the filtered controls only.
  await whilePrinting(page, () => page.click('#checksPrintButton'), async () => {
    assert.deepEqual((await tableRows(page, 'checksPrintTableBody')).map((cells) => cells[5]), ['A-1', 'A-2']);
  });

  await page.selectOption('#checksOutcome', 'conformi');
  await registerShows(['P3', 'P2']);
  // The register searches the protocol it names, which the delivery list does not show.
  await page.fill('#checksSearch', 'p3');
  await registerShows(['P3']);
  await page.fill('#checksSearch', '');
  await registerShows(['P3', 'P2']);
  await page.fill('#checksDateFrom', '2029-01-12');
  await page.fill('#checksDateTo', '2029-01-12');
  await page.dispatchEvent('#checksDateTo', 'change');
  await registerShows(['P2']);
  await count('1 controllo');
  await page.fill('#checksSearch', 'nessuno');
  await registerShows([]);
  await count('0 controlli');
  assert.equal(await page.textContent('#checksCards'), 'NESSUN CONTROLLO TROVATO');
});

test('a lot is removed from its delivery unless production used it', async () => {
  await openTab('listLotIN');
  await frame.host.scriptDialogs([true]);
  const refused = await notice(page, () => lotRow('B-1').locator('.fa-trash').click());
  assert.ok(refused.startsWith(texts['lotsin-error-generic'].replace('{msg}', '')), refused);
  assert.equal(await lotRow('B-1').count(), 1);

  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => lotRow('A-2').locator('.fa-trash').click()), 'Carico relativo al lotto eliminato correttamente.');
  await lotRow('A-2').waitFor({ state: 'detached' });
  assert.equal(await sql(frame, "SELECT COUNT(*) FROM lots WHERE number = 'A-2'"), '0');
  // Its refused goods went with it.
  await openTab('rejectedLots');
  assert.deepEqual((await tableRows(page, 'allRejectedLotsTableBody')).map((cells) => cells[3]), ['X-1']);
});

test('a received lot is blocked with the lots made from it, then reactivated', async () => {
  await openTab('listLotIN');
  await lotRow('B-1').locator('.lot-action-btn').click();
  await page.locator('#lotActionModal.open').waitFor();
  assert.equal(await page.textContent('#lotActionSelectedLot'), 'Lotto in ingresso: B-1');
  await page.selectOption('#lotActionConsequence', 'recalled');
  assert.equal(await page.isVisible('#lotActionRecallWarn'), true);
  await page.selectOption('#lotActionConsequence', 'blocked');
  assert.equal(await page.isVisible('#lotActionRecallWarn'), false);
  assert.equal(await notice(page, () => page.click('#lotActionConfirmBtn')), texts['recalls-enter-reason']);

  await page.fill('#lotActionReason', ' Analisi in corso ');
  await page.fill('#lotActionNotes', '   ');
  await page.click('#lotActionConfirmBtn');
  await page.locator('#lotDescendantsModal.open').waitFor();
  assert.equal(await page.textContent('#lotDescendantsYesBtn'), 'Applica "BLOCCA" anche a questo lotto interno');
  assert.deepEqual(await tableRows(page, 'lotDescendantsTableBody'), [['L-300', 'Olio']]);
  await page.click('#lotDescendantsClose');
  assert.equal(await page.inputValue('#lotActionReason'), ' Analisi in corso ', 'a cancelled chain keeps the dialog');
  // Escape cancels the question on top, and only it.
  await page.click('#lotActionConfirmBtn');
  await page.locator('#lotDescendantsModal.open').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('#lotDescendantsModal').waitFor({ state: 'hidden' });
  assert.equal(await page.isVisible('#lotActionModal'), true);
  assert.ok(await page.evaluate(() => document.getElementById('lotActionModal').contains(document.activeElement)),
    'the focus is back in the dialog below');
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM lot_status_history'), '0');

  await page.click('#lotActionConfirmBtn');
  await page.locator('#lotDescendantsModal.open').waitFor();
  const done = await notice(page, () => page.click('#lotDescendantsYesBtn'));
  assert.ok(done.length > 0 && !done.startsWith('Errore'), done);
  await lotRow('B-1').locator('.fa-rotate-left').waitFor();
  assert.equal(await page.isVisible('#lotActionModal'), false);
  assert.equal(await sql(frame, "SELECT group_concat(s.code) FROM lots l JOIN lot_status s ON s.id = l.status_id WHERE l.number IN ('B-1', 'L-300')"),
    'blocked,blocked');
  assert.equal(await sql(frame, 'SELECT DISTINCT reason FROM lot_status_history'), 'Analisi in corso');

  await frame.host.scriptDialogs(['Analisi ok', true]);
  const prompts = (await recorded(frame, 'prompt')).length;
  const reopened = await notice(page, () => lotRow('B-1').locator('.lot-action-btn').click());
  await waitForDialog(frame, 'prompt', 'Motivo della riattivazione del lotto B-1:', prompts);
  assert.ok(!reopened.startsWith('Errore'), reopened);
  await lotRow('B-1').locator('.fa-triangle-exclamation').waitFor();
  assert.equal(await sql(frame, "SELECT group_concat(s.code) FROM lots l JOIN lot_status s ON s.id = l.status_id WHERE l.number IN ('B-1', 'L-300')"),
    'active,active');
});

test('a long list comes a window at a time, searched in the back end and read again when the entry tab saves', async () => {
  await openTab('listLotIN');
  await page.evaluate(async (deliveries) => {
    for (const data of deliveries) await window.shell.invoke('receive_delivery', { data });
    document.dispatchEvent(new CustomEvent('receiving:delivery-saved'));
  }, Array.from({ length: 60 }, (_, index) => delivery(`M-${index}`, '2029-02-01', `PM${index}`,
    [line('9000', 'Miele', `M-${index}`, 1, 1)])));
  await windowCount('50 di 63');
  const rows = () => page.locator('#allLotInTableBody tr').count();
  const lots = async () => (await tableRows(page, 'allLotInTableBody')).map((cells) => cells[4]);
  assert.equal(await rows(), 50);
  // Newest first; deliveries of one day, the last received first.
  assert.deepEqual((await lots()).slice(0, 2), ['M-59', 'M-58']);
  await page.click('#allLotInPager .window-more');
  await windowCount('63 di 63');
  // The next window follows on: the older deliveries of before (A-2 removed) close the list.
  assert.deepEqual((await lots()).slice(-3), ['C-1', 'B-1', 'A-1']);
  assert.equal(await rows(), 63);
  assert.equal(await page.isVisible('#allLotInPager .window-more'), false);

  // The search runs over every delivery, not only those in view.
  await page.fill('#lotInSearch', 'm-7');
  await windowCount('1 di 1');
  assert.deepEqual(await lots(), ['M-7']);
  await page.fill('#lotInSearch', 'miele');
  await windowCount('50 di 60');

  // Printing prints every delivery of the search, not only the window; once
  // the print is over, the list shows the window the user had again.
  await whilePrinting(page, () => page.click('#lotInPrintButton'), async () => {
    assert.equal(await rows(), 60);
    // The print tells how far it has got and offers to stop.
    assert.equal(await page.textContent('#allLotInPager .window-count'), '60 di 60');
    assert.equal(await page.textContent('#allLotInPager .window-printing'), 'Stampa in corso…');
    assert.equal(await page.isVisible('#allLotInPager .window-print-stop'), true);
  });
  await windowCount('50 di 60');
  assert.equal(await rows(), 50);

  // A print the system could not make is said, and the list is shown again.
  const failed = notice(page, () => whilePrinting(page, () => page.click('#lotInPrintButton'), async () => {},
    { failure: 'Stampante non trovata' }));
  assert.equal(await failed, texts['print-failed'].replace('{msg}', 'Stampante non trovata'));
  await windowCount('50 di 60');
  await page.click('#allLotInPager .window-more');
  await windowCount('60 di 60');
  await page.fill('#lotInSearch', '');
  await windowCount('50 di 63');
});

test('a delivery whose lines brought no stock is neither listed nor counted', async () => {
  await call(page, 'receive_delivery', { data: delivery('DDT-9', '2029-02-01', 'P9',
    [line('8009', 'Uova', 'D-9', 2, 0, 'rejected', 'Rotte')]) });
  await openTab('listLotIN');
  await page.fill('#lotInSearch', 'DDT-9');
  await windowCount('0 di 0');
  await page.fill('#lotInSearch', '');
});
