// The frame's line about the making of the search texts, run without a
// browser against a back end that answers as told.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

// Node reads a plain .js file as CommonJS unless its package says otherwise:
// the page scripts are imported from a copy marked as ES modules.
const scripts = mkdtempSync(join(tmpdir(), "quorbel-page-scripts-"));
cpSync(new URL("../../frontend/scripts/", import.meta.url), scripts, { recursive: true });
writeFileSync(join(scripts, "package.json"), JSON.stringify({ type: "module" }));
const { watchSearchProgress } = await import(pathToFileURL(join(scripts, "search-progress.js")).href);
rmSync(scripts, { recursive: true, force: true });

const settled = () => new Promise((resolve) => setImmediate(resolve));

// A frame whose back end answers `answers` in turn, and whose language
// change is `changeLanguage`.
function frame(answers) {
  const shown = { changeLanguage: null };
  globalThis.window = {
    t: (key, vars) => `${key} ${vars.made}/${vars.rows}`,
    shell: {
      invoke: async (command) => {
        assert.equal(command, "get_list_search_progress");
        return answers.shift();
      },
      event: {
        listen: async (name, handler) => {
          assert.equal(name, "i18n:locale_changed");
          shown.changeLanguage = handler;
          return () => {};
        },
      },
    },
  };
  return shown;
}

test("the line tells the making's progress while it runs, hides when it ends, and shows again for the making a language change begins", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const answers = [
    { running: true, made: 0, rows: 1200 },
    { running: true, made: 500, rows: 1200 },
    { running: false, made: 1200, rows: 1200 },
    { running: true, made: 0, rows: 900 },
  ];
  const shown = frame(answers);
  const line = { hidden: true, textContent: "" };
  const steps = [
    ["search-progress 0/1200", false],
    ["search-progress 500/1200", false],
    ["search-progress 500/1200", true],
  ];
  await watchSearchProgress(line);
  for (const [text, hidden] of steps) {
    assert.deepEqual([line.textContent, line.hidden], [text, hidden]);
    t.mock.timers.tick(1000);
    await settled();
  }
  // Hidden, it asks no more until the language changes.
  assert.equal(answers.length, 1);
  await shown.changeLanguage({ payload: "en" });
  assert.deepEqual([line.textContent, line.hidden], ["search-progress 0/900", false]);
});

test("a back end that cannot answer leaves the line hidden", async () => {
  globalThis.window = {
    t: (key) => key,
    shell: {
      invoke: async () => {
        throw new Error("no database");
      },
      event: { listen: async () => () => {} },
    },
  };
  const line = { hidden: false, textContent: "" };
  const warn = console.warn;
  console.warn = () => {};
  try {
    await watchSearchProgress(line);
  } finally {
    console.warn = warn;
  }
  assert.equal(line.hidden, true);
});
