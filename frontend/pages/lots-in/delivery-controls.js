// The receiving control of each delivery line: one block a line (keyed by the
// line's GTIN) where the operator states how much was not compliant and why.
import { option } from "../../scripts/dom.js";
import { field_alert, refuseField, removeDotFromNumberField } from "../../scripts/fields.js";
import { decimalCommaText, formatNumberIT } from "../../scripts/formats.js";
import { textOrEmpty } from "../../scripts/table-cells.js";

const MARK_BRIEFLY = 2000;
const REASON_LENGTH = 500;
const ISSUE_NAME_LENGTH = 60;

// A number field's text (decimal comma) as a number: null when blank, NaN
// when it is no number.
export function numberOf(text) {
  const trimmed = textOrEmpty(text).trim();
  return trimmed === "" ? null : Number(trimmed.replace(",", "."));
}

function labelled(labelKey, control) {
  const box = document.createElement("div");
  box.className = "field";
  const label = document.createElement("label");
  label.dataset.i18n = labelKey;
  label.textContent = window.t(labelKey);
  box.append(label, document.createElement("br"), control);
  return box;
}

function input(className, { readOnly = false, list, maxLength, value = "" } = {}) {
  const element = document.createElement("input");
  element.type = "text";
  element.className = className;
  element.autocomplete = "off";
  element.readOnly = readOnly;
  if (list) element.setAttribute("list", list);
  if (maxLength) element.maxLength = maxLength;
  element.value = value;
  return element;
}

export class DeliveryControls {
  // `field(id)` finds the page's elements; `issueTypes()` and
  // `issueCategories()` give the loaded lists, `lineOf(gtin)` the delivery
  // line of a block; `onChange()` runs after the outcome of a line changed.
  constructor({ field, issueTypes, issueCategories, lineOf, onChange }) {
    this.field = field;
    this.issueTypes = issueTypes;
    this.lineOfGtin = lineOf;
    this.issueCategories = issueCategories;
    this.onChange = onChange;
  }

  wire() {
    const area = this.field("newLotInChecks");
    area.addEventListener("change", (event) => {
      const block = event.target.closest(".line-check");
      if (!block) return;
      if (event.target.classList.contains("check-not-compliant")) this.onNotCompliantChange(block);
      if (event.target.classList.contains("check-category")) this.narrowTypes(event.target.value);
    });
    // The shared list of types follows the category of the block being typed in.
    area.addEventListener("focusin", (event) => {
      if (event.target.classList.contains("check-type")) this.narrowTypes(this.categoryOf(event.target.closest(".line-check")));
    });
  }

  showLists() {
    this.field("issueCategoriesList").replaceChildren(...this.issueCategories().map((category) => option(category.name)));
    this.narrowTypes("");
  }

  // A category that is an entry of the list narrows the types to its own.
  typesOf(categoryName) {
    const category = this.issueCategories().find((candidate) => candidate.name === categoryName.trim());
    return category
      ? this.issueTypes().filter((type) => Number(type.issue_category_id) === Number(category.id))
      : this.issueTypes();
  }

  narrowTypes(categoryName) {
    this.field("issueTypesList").replaceChildren(...this.typesOf(categoryName).map((type) => option(type.name)));
  }

  categoryOf(block) {
    return block.querySelector(".check-category").value;
  }

  blocks() {
    return Array.from(this.field("newLotInChecks").querySelectorAll(".line-check"));
  }

  blockOf(gtin) {
    return this.blocks().find((block) => block.dataset.gtin === gtin);
  }

  // `line` is the delivery line the block controls; a line reopened from a
  // stored delivery brings its first issue back into the block.
  add(line) {
    const issue = line.issues[0];
    const notCompliant = issue ? (issue.affected_quantity ?? 0) : 0;
    const block = document.createElement("div");
    block.className = "line-check section";
    block.dataset.gtin = line.food.gtin;
    block.dataset.issueId = String(issue ? issue.id : 0);
    const heading = document.createElement("h2");
    heading.textContent = `CONTROLLO ALIMENTO "${textOrEmpty(line.food.name)}"`;
    const quantities = document.createElement("div");
    quantities.className = "row";
    quantities.append(
      labelled("lotin-check-received-qt",
        input("check-received number-field", { readOnly: true, value: formatNumberIT(line.received_quantity) })),
      labelled("lotin-check-accepted-qt",
        input("check-accepted number-field", { readOnly: true, value: formatNumberIT(line.accepted_quantity) })),
      labelled("lotin-check-controlled-qt",
        input("check-controlled number-field", { maxLength: 9, value: decimalCommaText(line.controlled_quantity) })),
      labelled("lotin-check-not-compliant-qt",
        input("check-not-compliant number-field", { maxLength: 9, value: decimalCommaText(notCompliant) })),
    );
    block.append(heading, quantities, this.reasonPart(issue));
    for (const number of block.querySelectorAll(".number-field:not([readonly])")) removeDotFromNumberField(number);
    this.field("newLotInChecks").append(block);
    this.field("newLotInChecks").style.display = "block";
  }

  reasonPart(issue) {
    const type = issue ? this.issueTypes().find((candidate) => Number(candidate.id) === Number(issue.issue_type_id)) : null;
    const category = type
      ? this.issueCategories().find((candidate) => Number(candidate.id) === Number(type.issue_category_id))
      : null;
    const reason = document.createElement("div");
    reason.className = "check-reason row";
    reason.style.display = issue ? "" : "none";
    const description = document.createElement("textarea");
    description.className = "check-description";
    description.maxLength = REASON_LENGTH;
    description.rows = 2;
    description.value = issue ? textOrEmpty(issue.description) : "";
    reason.append(
      labelled("lotin-check-issue-category",
        input("check-category", { list: "issueCategoriesList", maxLength: ISSUE_NAME_LENGTH, value: category ? category.name : "" })),
      labelled("lotin-check-issue-type",
        input("check-type", { list: "issueTypesList", maxLength: ISSUE_NAME_LENGTH, value: type ? type.name : "" })),
      labelled("lotin-check-issue-reason", description),
    );
    return reason;
  }

  remove(gtin) {
    this.blockOf(gtin)?.remove();
    if (this.blocks().length === 0) this.field("newLotInChecks").style.display = "none";
  }

  clear() {
    this.field("newLotInChecks").replaceChildren();
    this.field("newLotInChecks").style.display = "none";
  }

  // The block's quantities, or null after telling the operator what is wrong.
  quantitiesOf(block, line) {
    const notCompliantField = block.querySelector(".check-not-compliant");
    const controlledField = block.querySelector(".check-controlled");
    if (notCompliantField.value.trim() === "") notCompliantField.value = "0";
    const notCompliant = numberOf(notCompliantField.value);
    const controlled = numberOf(controlledField.value);
    if (Number.isNaN(notCompliant) || notCompliant < 0) return refuseField("lotsin-enter-valid-number", notCompliantField);
    if (notCompliant > line.received_quantity) return refuseField("lotsin-refused-gt-received", notCompliantField);
    if (controlled === null || Number.isNaN(controlled) || controlled < 0) {
      return refuseField("lotsin-enter-valid-number", controlledField);
    }
    return { notCompliant, controlled };
  }

  onNotCompliantChange(block) {
    const line = this.lineOfGtin(block.dataset.gtin);
    const quantities = line && this.quantitiesOf(block, line);
    if (!quantities) return;
    line.controlled_quantity = quantities.controlled;
    this.applyOutcome(line, quantities.notCompliant);
    block.querySelector(".check-accepted").value = formatNumberIT(line.accepted_quantity);
    const reason = block.querySelector(".check-reason");
    reason.style.display = quantities.notCompliant === 0 ? "none" : "";
    if (quantities.notCompliant !== 0) {
      for (const element of reason.querySelectorAll("input, textarea")) field_alert(element, MARK_BRIEFLY);
      reason.querySelector(".check-category").focus();
    }
    this.onChange();
  }

  applyOutcome(line, notCompliant) {
    if (notCompliant === 0) line.outcome = "accepted";
    else line.outcome = notCompliant === line.received_quantity ? "rejected" : "partially_accepted";
    line.accepted_quantity = line.received_quantity - notCompliant;
  }

  // Brings every line in step with its block for the request; the whole
  // delivery refused counts every line as not compliant. Answers false after
  // telling the operator about the first block with bad input.
  settle(lines, { refuseAll = false } = {}) {
    for (const line of lines) {
      const block = this.blockOf(line.food.gtin);
      const quantities = this.quantitiesOf(block, line);
      if (!quantities) return false;
      const notCompliant = refuseAll ? line.received_quantity : quantities.notCompliant;
      line.controlled_quantity = refuseAll ? line.received_quantity : quantities.controlled;
      this.applyOutcome(line, notCompliant);
      line.issues = notCompliant === 0 ? [] : this.issueOf(block, notCompliant);
    }
    return true;
  }

  // The typed issue type makes an issue only when it is a type of the
  // block's own category (any type while the category is no entry); the
  // category is not sent, the type carries it.
  issueOf(block, notCompliant) {
    const typed = block.querySelector(".check-type").value.trim();
    const type = this.typesOf(this.categoryOf(block)).find((candidate) => candidate.name === typed);
    if (!type) return [];
    return [{ id: Number(block.dataset.issueId), issue_type_id: type.id,
      description: block.querySelector(".check-description").value, affected_quantity: notCompliant,
      corrective_action: "" }];
  }
}
