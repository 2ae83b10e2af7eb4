// A page finds its own elements under the root its opening is given, never
// in the whole document: elements bearing the ids of its fragment, placed
// before it in the document where a lookup by id would find them first, are
// left untouched while the page starts and each of its tabs is opened.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { trackCommands } from './support/axe.mjs';
import { openPage, recordOwnerCompany } from './support/frame.mjs';
import { frame, page, usePageFrame } from './support/page_frame.mjs';
import { openAsOwner } from './registry_support.mjs';

let commands;

usePageFrame({
  async prepare() {
    commands = trackCommands(page);
    await openAsOwner(frame, 'home');
    // A catering business shows every page, and own production needs the
    // owner company.
    await recordOwnerCompany(page, { company_category: '3' });
  },
});

// Opens the page and each of its tabs, waiting until nothing asked is on its way.
async function openWithTabs(name) {
  await openPage(page, name);
  await commands.settled();
  const tabs = await page.$$eval('#app .tablinks', (buttons) => buttons.map((button) => button.dataset.divtoshow));
  for (const tab of tabs) {
    await page.click(`#app .tablinks[data-divToShow="${tab}"]`);
    await commands.settled();
  }
  return tabs;
}

// Puts before the frame's page area a hidden copy of every element of the
// page on display that has an id: same tag, type and id, nothing else.
// Answers how many it put.
function placeDecoys() {
  return page.evaluate(() => {
    const decoys = document.createElement('div');
    decoys.id = 'page-root-decoys';
    decoys.hidden = true;
    for (const original of document.querySelectorAll('#app [id]')) {
      const decoy = document.createElement(original.tagName);
      if (original.hasAttribute('type')) decoy.setAttribute('type', original.getAttribute('type'));
      decoy.id = original.id;
      decoys.append(decoy);
    }
    document.body.prepend(decoys);
    return decoys.childElementCount;
  });
}

// The ids of the decoys something wrote to (a value, a check, a child or an
// attribute), each held against an element made as it was; the decoys are
// taken away.
function touchedDecoys() {
  return page.evaluate(() => {
    const stateOf = (element) => JSON.stringify([element.value, element.checked, element.childNodes.length,
      Array.from(element.attributes, (attribute) => `${attribute.name}=${attribute.value}`)]);
    const decoys = document.getElementById('page-root-decoys');
    const touched = Array.from(decoys.children).filter((decoy) => {
      const untouched = document.createElement(decoy.tagName);
      if (decoy.hasAttribute('type')) untouched.setAttribute('type', decoy.getAttribute('type'));
      untouched.id = decoy.id;
      return stateOf(decoy) !== stateOf(untouched);
    });
    decoys.remove();
    return touched.map((decoy) => decoy.id);
  });
}

for (const name of ['home', 'lots-in', 'own-foods', 'assets', 'configurations', 'customers', 'documents', 'menu',
  'producers', 'recalls', 'sales', 'temperature', 'traceability']) {
  test(`the ${name} page finds its elements under its own root`, async () => {
    const tabs = await openWithTabs(name);
    assert.ok(await placeDecoys() > 0, 'the page has elements with an id');
    await openPage(page, 'home');
    assert.deepEqual(await openWithTabs(name), tabs);
    assert.deepEqual(await touchedDecoys(), []);
  });
}
