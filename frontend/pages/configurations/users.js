// The system-users section of the settings page: the people who log in, with
// adding, editing and deactivating them.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { field_alert } from "../../scripts/fields.js";
import { message, showError } from "../../scripts/message.js";
import { removeEditCells, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { valueReader } from "./section-tools.js";

const USERS_TITLE_KEY = "configurations-title-users";

const USER_FIELDS = ["userNickName", "userName", "userSurname", "userRole", "userEmail", "userPhone",
  "userPassword1", "userPassword2", "userPasswordCurrent"];
const SHORTEST_PASSWORD = 8;

function userRow(user) {
  const row = document.createElement("tr");
  const values = [user.id, user.last_name, user.first_name, user.nick_name, user.role, user.email, user.phone,
    user.last_login_at];
  row.append(...values.map((value, index) => textCell(value, index === 0 ? "users-id" : undefined)));
  const data = { id: user.id, name: textOrEmpty(user.first_name) };
  row.append(...removeEditCells(data, { remove: window.t("row-delete"), edit: window.t("edit") }));
  return row;
}

// One opening of the page: the users and the one on the form, its elements
// found by `field`.
export function openUsers(field) {
  const fieldValue = valueReader(field);
  // Active users as last read; also the source of the duplicate nick check.
  let users = [];
  // 0 while the form describes a new user, else the id of the user being edited.
  let editUserId = 0;
  // The logged-in user's id: changing one's own password asks the current one.
  let ownUserId = null;

  return { wireUsers, loadUsersTable };

  // Wires the section's controls; once per visit of the page.
  function wireUsers() {
    invoke("get_logged_user").then((user) => { ownUserId = user.id; }, () => { ownUserId = null; });
    field("userAddButton").addEventListener("click", saveUser);
    field("userCancelButton").addEventListener("click", cancelUserEdit);
    field("usersTableBody").addEventListener("click", onUsersTableClick);
  }

  async function loadUsersTable() {
    try {
      users = await invoke("get_users");
    } catch (error) {
      console.error("get_users err", error);
      return;
    }
    field("usersTableBody").replaceChildren(...users.map(userRow));
  }

  function onUsersTableClick(event) {
    const cell = event.target.closest("td[data-action]");
    if (!cell) return;
    const user = users.find((candidate) => Number(candidate.id) === Number(cell.dataset.id));
    if (!user) return;
    if (cell.dataset.action === "edit") editUser(user);
    else removeUser(user);
  }

  function editUser(user) {
    editUserId = user.id;
    field("userNickName").value = textOrEmpty(user.nick_name);
    field("userName").value = textOrEmpty(user.first_name);
    field("userSurname").value = textOrEmpty(user.last_name);
    field("userRole").value = textOrEmpty(user.role);
    field("userEmail").value = textOrEmpty(user.email);
    field("userPhone").value = textOrEmpty(user.phone);
    field("userPassword1").value = "";
    field("userPassword2").value = "";
    field("userPasswordCurrent").hidden = user.id !== ownUserId;
    field("userNickName").disabled = true;
    field("userRole").disabled = user.role === "owner";
    field("userCancelButton").style.display = "inline-block";
    field("userName").focus();
  }

  function clearUserFields() {
    editUserId = 0;
    for (const id of USER_FIELDS) field(id).value = "";
    field("userPasswordCurrent").hidden = true;
    field("userNickName").disabled = false;
    field("userRole").disabled = false;
    field("userCancelButton").style.display = "none";
    field("userNickName").focus();
  }

  // Clearing the form also hides the cancel button.
  function cancelUserEdit() {
    clearUserFields();
  }

  // The first failing rule, as [message key, fields to mark], or null.
  function firstUserDataFailure() {
    const isNew = editUserId === 0;
    const nick = fieldValue("userNickName");
    const role = fieldValue("userRole");
    const checks = [
      [() => nick.length < 3, "configurations-nick-invalid", ["userNickName"]],
      [() => isNew && users.some((user) => textOrEmpty(user.nick_name).toUpperCase() === nick.toUpperCase()),
        "configurations-nick-used", ["userNickName"]],
      [() => fieldValue("userName").length < 3, "configurations-name-invalid", ["userName"]],
      [() => fieldValue("userSurname").length < 3, "configurations-surname-invalid", ["userSurname"]],
      [() => role.length < 3, "configurations-role-invalid", ["userRole"]],
      [() => isNew && role.toUpperCase() === "OWNER", "configurations-single-owner", ["userRole"]],
      [() => (isNew || fieldValue("userPassword1") !== "") && fieldValue("userPassword1").length < SHORTEST_PASSWORD,
        "configurations-password-min", ["userPassword1"]],
      [() => fieldValue("userPassword1") !== fieldValue("userPassword2"), "configurations-password-mismatch",
        ["userPassword1", "userPassword2"]],
    ];
    const failed = checks.find(([fails]) => fails());
    return failed ? { key: failed[1], fields: failed[2] } : null;
  }

  function checkUserData() {
    const failure = firstUserDataFailure();
    if (!failure) return true;
    message.loadMessage(window.t(failure.key), message.bkRed);
    for (const id of failure.fields) field_alert(field(id));
    field(failure.fields[0]).focus();
    return false;
  }

  function userFromForm() {
    return {
      id: editUserId,
      nick_name: fieldValue("userNickName"),
      first_name: fieldValue("userName"),
      last_name: fieldValue("userSurname"),
      role: fieldValue("userRole"),
      email: fieldValue("userEmail"),
      phone: fieldValue("userPhone"),
      active: 1,
    };
  }

  async function saveUser() {
    if (!checkUserData()) return;
    if (!(await askDialog(window.t("configurations-save-confirm"), window.t(USERS_TITLE_KEY)))) return;
    const user = userFromForm();
    const password = fieldValue("userPassword1");
    try {
      const answer = editUserId === 0
        ? await invoke("insert_user", {
          user: { ...user, password_hash: password, last_login_at: "", failed_login_attempts: 0, created_at: "" },
        })
        : await invoke("update_user_data", {
          user: { ...user, new_password: password, current_password: fieldValue("userPasswordCurrent") },
        });
      message.loadMessage(answer, message.bkGreen);
      cancelUserEdit();
      await loadUsersTable();
    } catch (error) {
      console.error("Errore salvataggio utente:", error);
      showError("msg-unexpected-error-plain");
    }
  }

  // There is no delete: a removed user is deactivated, keeping the rows that name it.
  async function removeUser(user) {
    if (user.role === "owner") {
      message.loadMessage(window.t("configurations-cannot-remove-user"), message.bkOrange);
      return;
    }
    const question = window.t("configurations-delete-user-confirm", { name: textOrEmpty(user.first_name) });
    if (!(await askDialog(question, window.t(USERS_TITLE_KEY)))) return;
    try {
      await invoke("update_user_data", {
        user: {
          id: user.id,
          first_name: user.first_name,
          last_name: user.last_name,
          role: user.role,
          email: user.email,
          phone: user.phone,
          active: 0,
          new_password: "",
        },
      });
      message.loadMessage(window.t("configurations-user-removed"), message.bkGreen);
      cancelUserEdit();
      await loadUsersTable();
    } catch (error) {
      showError("msg-error", error);
    }
  }
}
