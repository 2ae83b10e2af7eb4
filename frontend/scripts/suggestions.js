// A pick list that suggests as the user types, for lists that grow with
// time: the back end answers a few rows that match what is typed, asked once
// the typing pauses. The page never asks for nor holds the whole list.
import { invoke } from "./bridge.js";
import { option } from "./dom.js";
import { pauseThen } from "./page-visit.js";
import { TYPING_PAUSE_MS } from "./windowed-list.js";

// Suggestions one answer brings.
export const SUGGESTED_ROWS = 30;

// Fills a suggestion list afresh: each row's option shows `text(row)` and
// carries `id(row)` in `idAttribute`.
export function fillSuggestionList(list, rows, { text, idAttribute, id }) {
  list.replaceChildren(...rows.map((row) => {
    const suggestion = option(text(row));
    suggestion.setAttribute(idAttribute, String(id(row)));
    return suggestion;
  }));
}

// The id carried by the first suggestion of `list` whose text is `typed`; 0
// when none is.
export function suggestedId(list, typed, idAttribute) {
  const suggestion = Array.from(list.options).find((candidate) => candidate.value === typed);
  return suggestion ? Number(suggestion.getAttribute(idAttribute)) : 0;
}

export class Suggestions {
  // `input` and its `list` (a datalist); `command` answers the rows for its
  // arguments `arguments()` plus `search` and `limit`, and `arguments()`
  // answers null while there is nothing to ask for (the list stays empty);
  // each option shows `text(row)` and carries `id(row)` in `idAttribute`.
  // `loaded(rows)` runs once new suggestions are in the list; `failed(error)`
  // is told of a load that failed.
  constructor({ input, list, command, text, idAttribute, id, arguments: args = () => ({}), loaded = () => {},
    failed = (error) => console.error(`Errore caricamento ${command}:`, error) }) {
    Object.assign(this, { input, list, command, text, idAttribute, id, args, loaded, failed });
    this.rows = [];
    this.asked = 0;
    this.pause = pauseThen(() => this.load(), TYPING_PAUSE_MS);
    input.addEventListener("input", this.pause);
  }

  // The suggestions for what the input holds now; a failure is told to
  // `failed` and leaves the list empty. An answer that a later call overtook is
  // dropped; a load still waiting for the typing to pause is dropped too,
  // since this one already reads what was typed.
  async load() {
    this.pause.cancel();
    const ask = ++this.asked;
    const asked = this.args();
    let rows = [];
    if (asked !== null) {
      try {
        rows = await invoke(this.command, { ...asked, search: this.input.value.trim(), limit: SUGGESTED_ROWS });
      } catch (error) {
        this.failed(error);
      }
    }
    if (ask !== this.asked) return this.rows;
    this.fill(rows);
    this.loaded(rows);
    return rows;
  }

  clear() {
    this.asked++;
    this.fill([]);
  }

  fill(rows) {
    this.rows = rows;
    fillSuggestionList(this.list, rows, { text: this.text, idAttribute: this.idAttribute, id: this.id });
  }

  // The id carried by the first suggestion whose text is the trimmed input;
  // 0 when none is. Text typed faster than the pause is looked up first, so
  // a number typed in full is found without waiting for the suggestions.
  async chosenId() {
    const typed = this.input.value.trim();
    const chosen = () => suggestedId(this.list, typed, this.idAttribute);
    if (typed !== "" && chosen() === 0) await this.load();
    return chosen();
  }
}
