// The checks the pages' code must pass (scripts/test runs them): names that
// are never used or never declared, a name that hides another of an outer
// scope (a page's state reaches its functions through the enclosing opening),
// and markup built from anything but a literal, the way stored data would
// reach the page as markup.
import js from "@eslint/js";
import globals from "globals";

// Markup may only come from a text written in the code itself.
const MARKUP_FROM_DATA = [
  {
    selector: "AssignmentExpression[left.property.name=/^(innerHTML|outerHTML)$/][right.type!='Literal']",
    message: "Markup from data: build elements and set textContent.",
  },
  {
    selector: "CallExpression[callee.property.name='insertAdjacentHTML'][arguments.1.type!='Literal']",
    message: "Markup from data: build elements and set textContent.",
  },
];

export default [
  // The build tree holds copies of the npm libraries the pages use.
  { ignores: ["build/"] },
  {
    files: ["frontend/**/*.js"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "module",
      globals: { ...globals.browser },
    },
    rules: {
      ...js.configs.recommended.rules,
      "no-unused-vars": ["error", { args: "after-used" }],
      "no-shadow": "error",
      "no-restricted-syntax": ["error", ...MARKUP_FROM_DATA],
    },
  },
  {
    // The page tests, benchmarks and build scripts run under Node.js; the
    // functions they hand to the browser run in a page, so both sets of names
    // are known there.
    files: ["**/*.mjs", "eslint.config.js", "tests/**/*.js", "bench/**/*.js", "scripts/**/*.js"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "module",
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      ...js.configs.recommended.rules,
      "no-unused-vars": ["error", { args: "after-used" }],
      "no-restricted-syntax": ["error", ...MARKUP_FROM_DATA],
    },
  },
  {
    // The page interface the shell puts into every page before its own scripts.
    files: ["src/shell/resources/*.js"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "script",
      globals: { ...globals.browser, webkit: "readonly" },
    },
    rules: {
      ...js.configs.recommended.rules,
      "no-restricted-syntax": ["error", ...MARKUP_FROM_DATA],
    },
  },
];
