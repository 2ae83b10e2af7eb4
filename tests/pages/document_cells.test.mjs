import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

// The paths and references of the shared table, as the back end's search
// reads them (document_list_test): a document found by a search shows the
// text it was found by.
const cells = JSON.parse(readFileSync(new URL("../support/shown_document_cells.json", import.meta.url), "utf8"));
const italian = JSON.parse(readFileSync(new URL("../../resources/locales/it.json", import.meta.url), "utf8"));
globalThis.window = { ...globalThis.window, t: (key) => italian[key] ?? key };
const { buildFullPath, referenceLabel } = await import("../../frontend/pages/documents/documents-shared.js");

test("the archive draws every path of the shared table as the search reads it", () => {
  for (const { path, name, shown } of cells.paths) assert.equal(buildFullPath(path, name), shown, `${path} ${name}`);
});

test("the archive draws every reference of the shared table as the search reads it", () => {
  for (const { table, id, label, shown } of cells.references) {
    const drawn = referenceLabel({ reference_table: table, reference_id: id, reference_label: label });
    assert.equal(drawn, shown, `${table} ${id}`);
  }
});
