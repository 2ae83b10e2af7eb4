// The installed locales against the Italian one, which every page is written in, run without a browser.
// A key missing in a locale shows as the bare key on that locale's pages; a placeholder lost in a
// translation drops the lot, customer or error it should name.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";

const localesDir = new URL("../../resources/locales/", import.meta.url);
const frontendDir = new URL("../../frontend/", import.meta.url);

const readLocale = (file) => JSON.parse(readFileSync(new URL(file, localesDir), "utf8"));
const italian = readLocale("it.json");
const others = readdirSync(localesDir)
  .filter((file) => file.endsWith(".json") && file !== "it.json")
  .map((file) => [file, readLocale(file)]);
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

test("every locale holds exactly the Italian keys", () => {
  assert.ok(others.length >= 4, `locales found: ${others.map(([file]) => file)}`);
  for (const [file, texts] of others) {
    const missing = Object.keys(italian).filter((key) => !Object.hasOwn(texts, key));
    const extra = Object.keys(texts).filter((key) => !Object.hasOwn(italian, key));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, file);
  }
});

test("every text is a non-blank string with the Italian text's placeholders", () => {
  for (const [file, texts] of [["it.json", italian], ...others]) {
    for (const [key, text] of Object.entries(texts)) {
      assert.ok(typeof text === "string" && text.trim() !== "", `${file}: ${key} is blank or not a string`);
      if (Object.hasOwn(italian, key)) {
        assert.deepEqual(placeholders(text), placeholders(italian[key]), `${file}: placeholders of ${key}`);
      }
    }
  }
});

test("every key a page names is in the Italian locale", () => {
  const files = readdirSync(frontendDir, { recursive: true }).filter((file) => /\.(html|js)$/.test(file));
  const missing = [];
  for (const file of files) {
    const source = readFileSync(new URL(file, frontendDir), "utf8");
    const keys = [
      ...[...source.matchAll(/data-i18n(?:-title|-aria-label)?="([^"]+)"/g)].map((match) => match[1]),
      // literal keys only: keys put together at run time cannot be read here
      ...[...source.matchAll(/\bt\(\s*["'`]([^"'`$]+)["'`]/g)].map((match) => match[1]),
    ];
    for (const key of keys) if (!Object.hasOwn(italian, key)) missing.push(`${file}: ${key}`);
  }
  assert.deepEqual(missing, []);
});
