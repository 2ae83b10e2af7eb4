// Every opening of a page starts afresh: a record opened for editing on an
// earlier visit is never the one a later save overwrites, and what a page
// listens to outside its fragment is heard once, however often it was opened.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createUser, openPage, watchCommands } from './support/frame.mjs';
import { frame, page, texts, usePageFrame } from './support/page_frame.mjs';
import { confirmed, notice, openAsOwner, producedLotRows, sql } from './registry_support.mjs';

// A customer, own bread lots L1 and L2 with stock, and an issue type.
const rows = `
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
  (20, 'owner', 'Forno Nostro', 1), (21, 'customer', 'Bar Centrale', 1), (22, 'customer', 'Hotel Riva', 1);
INSERT OR REPLACE INTO configurations (key, value) VALUES ('company_id', '20');
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
  (30, '8001', 'Pane', 1, 2, 20, 'IT', 1);
${producedLotRows([
  { id: 40, number: 'L1', food: 30, batch: 'B1', day: '2026-03-01', quantity: 10 },
  { id: 41, number: 'L2', food: 30, batch: 'B2', day: '2026-03-02', quantity: 10 },
])}
INSERT INTO issue_categories (id, code, name, created_by) VALUES (1, 'QUA', 'Qualità', 1);
INSERT INTO issue_types (id, issue_category_id, code, name, created_by) VALUES (7, 1, 'MUF', 'Muffa', 1);`;

usePageFrame({
  async prepare() {
    await sql(frame, rows);
    await openAsOwner(frame, 'home');
    await page.locator('#dashDate').filter({ hasNotText: /^$/ }).waitFor();
  },
});

async function visit(pageName, ready = () => {}) {
  await openPage(page, pageName);
  await ready();
}

// Opens the page, opens a stored record for editing, leaves for the home page
// and comes back.
async function leaveWhileEditing(pageName, openForEditing, ready = () => {}) {
  await visit(pageName, ready);
  await openForEditing();
  await visit('home');
  await visit(pageName, ready);
}

// The commands the pages call from now on, by name, in order.
let commands = null;
function countCommands() {
  commands ??= watchCommands(page);
  commands.forget();
}

const called = (command) => commands.count(command);

const ownFoodsReady = () => page.waitForFunction((title) =>
  document.getElementById('page_title').textContent === title, texts['nuova-ricetta']);

async function recordControl(lot, accepted) {
  await page.click('.tablinks[data-divToShow="productionQualityControl"]');
  await page.fill('#qcFoods', 'Pane');
  await page.locator('#qcLotsList option').first().waitFor({ state: 'attached' });
  await page.fill('#qcLots', lot);
  await page.click('#qcAddLotBtn');
  await page.fill('#qcLotsTableBody .qc-accepted', String(accepted));
  return confirmed(frame, () => page.click('#qcSaveBtn'), texts['ownfood-ask-save-check']);
}

const controlRows = `SELECT group_concat(q.id || ':' || l.lot_id || ':' || l.accepted_quantity, ' ')
  FROM quality_controls q JOIN quality_control_lots l ON l.quality_control_id = q.id`;

test('a quality control opened for editing on an earlier visit is left alone by the next new control', async () => {
  await visit('own-foods', ownFoodsReady);
  assert.match(await recordControl('L1', 10), /registrato con successo/);
  const first = await sql(frame, controlRows);
  await leaveWhileEditing('own-foods', async () => {
    await page.click('.tablinks[data-divToShow="productionQualityControlsList"]');
    await page.click('#qcListTableBody .fa-edit');
    await page.locator('#qcLotsTableBody tr').first().waitFor();
  }, ownFoodsReady);
  assert.match(await recordControl('L2', 10), /registrato con successo/);
  assert.equal(await sql(frame, 'SELECT COUNT(*) FROM quality_controls'), '2');
  assert.ok((await sql(frame, controlRows)).startsWith(first + ' '));
});

const salesReady = () => page.locator('#listOfFoods option').first().waitFor({ state: 'attached' });

async function composeSale(customer, lot, quantity) {
  await page.selectOption('#saleChannels', '1');
  await page.fill('#invoiceDate', '2026-03-10');
  await page.fill('#invoiceNumber', 'DDT-' + lot);
  await page.fill('#customers', customer);
  await page.fill('#foods', 'Pane');
  await page.locator('#listOfFoodLots option').first().waitFor({ state: 'attached' });
  await page.fill('#foodLots', lot);
  await page.fill('#foodQT', String(quantity));
  await page.click('#addFoodToSale');
}

const saleRows = `SELECT group_concat(s.customer_id || ':' || s.document_number || ':' || i.lot_id || ':' || i.quantity, ' ')
  FROM sales s JOIN sale_items i ON i.sale_id = s.id`;

test('a sale opened for editing on an earlier visit is left alone by the next new sale', async () => {
  await visit('sales', salesReady);
  await composeSale('Bar Centrale', 'L1', 2);
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-register']),
    'Vendita registrata con successo.');
  await leaveWhileEditing('sales', async () => {
    await page.click('.tablinks[data-divToShow="listOfSales"]');
    await page.click('#listOfSalesTableBody tr:first-child .fa-edit');
    await page.locator('#saleFoodsTableBody tr').first().waitFor();
  }, salesReady);
  // Nothing chosen on the earlier visit is still chosen.
  await page.fill('#foodQT', '1');
  assert.equal(await notice(page, () => page.click('#addFoodToSale')), texts['sales-select-channel']);

  await composeSale('Hotel Riva', 'L2', 3);
  assert.equal(await confirmed(frame, () => page.click('#saveButton'), texts['sales-ask-register']),
    'Vendita registrata con successo.');
  assert.equal(await sql(frame, saleRows), '21:DDT-L1:40:2.0 22:DDT-L2:41:3.0');
});

const configurationsReady = () => page.locator('#usersTableBody tr').first().waitFor({ state: 'attached' });

test('a user opened for editing on an earlier visit is left alone by the next new user', async () => {
  await createUser(page, { nick_name: 'chef', first_name: 'Anna', last_name: 'Verdi', role: 'cuoco',
    password_hash: 'password1' });
  await leaveWhileEditing('configurations', async () => {
    await page.click('[data-divToShow="systemUsers"]');
    await page.locator('#usersTableBody tr', { hasText: 'chef' }).locator('td[data-action="edit"]').click();
  }, configurationsReady);
  await page.click('[data-divToShow="systemUsers"]');
  for (const [id, value] of Object.entries({ userNickName: 'banco', userName: 'Luca', userSurname: 'Neri',
    userRole: 'cuoco', userPassword1: 'password2', userPassword2: 'password2' })) await page.fill('#' + id, value);
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#userAddButton')), 'Utente inserito correttamente');
  assert.equal(await sql(frame, "SELECT group_concat(nick_name || ':' || first_name, ' ') FROM users WHERE id > 1"),
    'chef:Anna banco:Luca');
});

test('a department opened for editing on an earlier visit is left alone by the next new department', async () => {
  await visit('assets');
  for (const [code, name] of [['PAS', 'Pasticceria'], ['LAB', 'Laboratorio']]) {
    await page.fill('#departmentCode', code);
    await page.fill('#departmentName', name);
    await frame.host.scriptDialogs([true]);
    assert.equal(await notice(page, () => page.click('#departmentSaveButton')), texts['assets-department-saved']);
    if (code === 'PAS') {
      await leaveWhileEditing('assets', () =>
        page.locator('#departmentsTableBody tr', { hasText: 'PAS' }).locator('.fa-edit').click());
    }
  }
  assert.equal(await sql(frame, "SELECT group_concat(code || ':' || name, ' ') FROM departments"),
    'PAS:Pasticceria LAB:Laboratorio');
});

test('the receiving page hears an edit request once, however often it was opened', async () => {
  const receivingReady = () => page.waitForFunction(() => document.getElementById('check_protocol')?.value !== '');
  await countCommands();
  // A listed delivery without lines, as the delivery list hands it over.
  const delivery = { document: { id: 999, document_date: '2026-03-10', document_number: 'D1' },
    control: { inspector_user_id: 1, protocol_number: 'P1' }, items: [] };
  const userLookupsOfOneEdit = async () => {
    commands.forget();
    await page.evaluate((listed) => {
      document.dispatchEvent(new CustomEvent('receiving:edit-delivery', { detail: { delivery: listed } }));
    }, delivery);
    await page.waitForFunction(() => document.getElementById('check_protocol').value === 'P1');
    await page.waitForTimeout(200);
    return called('get_user_by_id');
  };
  await visit('lots-in', receivingReady);
  assert.equal(await userLookupsOfOneEdit(), 1);
  await visit('home');
  await visit('lots-in', receivingReady);
  await visit('lots-in', receivingReady);
  assert.equal(await userLookupsOfOneEdit(), 1);
});

test('saving the company data leaves each settings control acting once per click', async () => {
  await visit('configurations', configurationsReady);
  await page.waitForFunction(() => document.getElementById('companyName').value === 'Forno Nostro');
  await page.fill('#companyVAT', 'IT01234567897');
  await frame.host.scriptDialogs([true]);
  assert.equal(await notice(page, () => page.click('#saveCompanyButton')), texts['configurations-company-saved']);
  await countCommands();
  await page.click('[data-divToShow="lanAccess"]');
  await page.click('#lanStartButton');
  await page.click('[data-divToShow="update"]');
  await page.click('#updateCheckButton');
  await commands.sent('check_for_updates');
  await page.locator('#updateStatus').waitFor();
  assert.equal(await called('lan_server_start'), 1);
  assert.equal(await called('check_for_updates'), 1);
});

test('a page left for another is let go whole, whatever its modules still point at', async () => {
  await sql(frame, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
    INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    SELECT 'G' || i, 'Alimento ' || i, 1, 1, 21, 'IT', 1 FROM n`);
  const inspector = await frame.context.newCDPSession(page);
  const liveNodes = async () => {
    await inspector.send('HeapProfiler.collectGarbage');
    return (await inspector.send('Memory.getDOMCounters')).nodes;
  };
  await visit('home');
  const home = await liveNodes();
  await visit('lots-in');
  await page.locator('#deliveryGtinList option[value="G1000"]').waitFor({ state: 'attached' });
  const receiving = await liveNodes() - home;
  await visit('home');
  // The old page is taken apart in a task after the new one is inserted.
  let kept = await liveNodes() - home;
  for (let tries = 0; kept > receiving / 10 && tries < 50; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    kept = await liveNodes() - home;
  }
  assert.ok(receiving > 3000, `the receiving page held ${receiving} nodes`);
  assert.ok(kept <= receiving / 10, `${kept} of the receiving page's ${receiving} nodes are still alive`);
});
