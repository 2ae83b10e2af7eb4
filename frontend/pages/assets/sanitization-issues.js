// The issue rows of the sanitization-log form. Each row remembers the stored
// issue it was built from, so that a resolution recorded earlier keeps its
// resolver and time when the log is saved again.
import { element } from "../../scripts/dom.js";
import { textOrEmpty } from "../../scripts/table-cells.js";
import { fillOptions } from "../../scripts/asset-forms.js";

const CONTAINER = "logSanIssuesContainer";

// The current time in UTC as the resolution time of an issue ticked now.
function utcNow() {
  return new Date().toISOString().slice(0, 19).replace("T", " ");
}

// One opening of the page: the issue rows of the sanitization form.
export function openSanitizationIssues({ state, form }) {
  // What each row was built from: the stored issue's id (0 for a new row) and
  // its resolution as loaded.
  const loadedIssues = new WeakMap();
  const container = () => form.own(CONTAINER);

  return { addIssueRow, showIssues, collectIssues, clearIssueRows };

  function clearIssueRows() {
    container().replaceChildren();
  }

  function addIssueRow(issue = null) {
    const type = element("select", "issue-type");
    fillOptions(type, state.issueTypes.map((row) => [row.id, row.name]), window.t("sanitization-issue-type-choice"));
    const description = Object.assign(element("input", "issue-description"),
      { type: "text", placeholder: window.t("sanitization-issue-description"), maxLength: 255 });
    const action = Object.assign(element("input", "issue-action"),
      { type: "text", placeholder: window.t("sanitization-issue-action"), maxLength: 255 });
    const resolved = Object.assign(element("input", "issue-resolved"), { type: "checkbox" });
    const resolvedLabel = element("label", "", resolved, ` ${window.t("sanitization-issue-resolved")}`);
    const remove = Object.assign(element("span", "issue-remove", "✕"), { title: window.t("sanitization-remove-issue") });
    const row = element("div", "issue-row");
    row.append(type, description, action, resolvedLabel, remove);
    remove.addEventListener("click", () => row.remove());

    if (issue) {
      type.value = textOrEmpty(issue.issue_type_id);
      description.value = textOrEmpty(issue.description);
      action.value = textOrEmpty(issue.corrective_action);
      resolved.checked = Number(issue.resolved) !== 0;
    }
    loadedIssues.set(row, {
      id: issue ? issue.id : 0,
      resolved: issue ? Number(issue.resolved) !== 0 : false,
      resolved_by: issue ? issue.resolved_by : null,
      resolved_at: issue ? issue.resolved_at : null,
    });
    container().append(row);
  }

  function showIssues(issues) {
    clearIssueRows();
    for (const issue of issues) addIssueRow(issue);
  }

  function resolutionOf(row, ticked) {
    const loaded = loadedIssues.get(row);
    if (!ticked) return { resolved_by: null, resolved_at: null };
    if (loaded.resolved) return { resolved_by: loaded.resolved_by ?? null, resolved_at: loaded.resolved_at ?? null };
    return { resolved_by: state.logged_user?.id ?? null, resolved_at: utcNow() };
  }

  // The issues to send, in the order shown. A row left wholly empty is no
  // issue; a row with only part of an issue is not dropped unseen: the save
  // stops at it with `incomplete`, its 1-based number and the field to mark.
  function collectIssues() {
    const issues = [];
    const rows = Array.from(container().querySelectorAll(".issue-row"));
    for (const [index, row] of rows.entries()) {
      const typeField = row.querySelector(".issue-type");
      const descriptionField = row.querySelector(".issue-description");
      const typeId = typeField.value === "" ? 0 : Number(typeField.value);
      const description = descriptionField.value.trim();
      const action = row.querySelector(".issue-action").value.trim();
      const ticked = row.querySelector(".issue-resolved").checked;
      if (typeId === 0 && description === "" && action === "" && !ticked) continue;
      if (typeId === 0 || description === "") {
        return { issues, incomplete: { number: index + 1, field: typeId === 0 ? typeField : descriptionField } };
      }
      issues.push({
        id: loadedIssues.get(row).id,
        issue_type_id: typeId,
        description,
        corrective_action: action === "" ? null : action,
        resolved: ticked ? 1 : 0,
        ...resolutionOf(row, ticked),
      });
    }
    return { issues, incomplete: null };
  }
}
