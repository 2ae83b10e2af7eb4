import { errorText, invoke } from "../../scripts/bridge.js";
import { message, playSound, showError } from "../../scripts/message.js";
import { pageInit } from "../../scripts/page-visit.js";

const ENTER = 13;
const SHORTEST_PASSWORD = 8;
// The back end's refusal of a log-in with the built-in starting password.
const PASSWORD_CHANGE_REQUIRED = "Cambio password obbligatorio al primo accesso";

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

// Releasing Enter in `input` runs `next`.
function onEnter(input, next) {
  input.addEventListener("keyup", (event) => {
    if (event.keyCode === ENTER) next();
  });
}

// `field` finds an element of the page under `root`, which holds its
// fragment, by its id; the steps below are handed it.
export const init = pageInit((root) => {
  const field = (id) => root.querySelector(`#${id}`);
  shell("navbar").style.display = "none";
  shell("page_title").textContent = "";
  field("login_user_name").focus();
  field("login_button").addEventListener("click", () => logIn(field));
  field("login_new_password_button").addEventListener("click", () => logInWithNewPassword(field));
  onEnter(field("login_user_name"), () => field("login_user_password").focus());
  onEnter(field("login_user_password"), () => field("login_button").click());
  onEnter(field("login_new_password1"), () => field("login_new_password2").focus());
  onEnter(field("login_new_password2"), () => field("login_new_password_button").click());
});

const trimmedValue = (input) => input.value.trim();

async function logIn(field) {
  const nick = trimmedValue(field("login_user_name"));
  if (nick.length <= 3) return;
  await enter(field, () => invoke("login", { nick, password: trimmedValue(field("login_user_password")) }));
}

// The log-in that first replaces the built-in password with the one chosen.
async function logInWithNewPassword(field) {
  const newPassword = trimmedValue(field("login_new_password1"));
  const failure = newPassword.length < SHORTEST_PASSWORD ? "configurations-password-min"
    : newPassword !== trimmedValue(field("login_new_password2")) ? "configurations-password-mismatch" : null;
  if (failure) {
    showError(failure);
    field("login_new_password1").focus();
    return;
  }
  await enter(field, () => invoke("login_with_new_password", {
    nick: trimmedValue(field("login_user_name")),
    password: trimmedValue(field("login_user_password")),
    new_password: newPassword,
  }));
}

// Nothing else is reachable while the password is the built-in one: the same
// user, with the same password, chooses a new one first.
function askNewPassword(field) {
  for (const id of ["login_user_name", "login_user_password"]) field(id).disabled = true;
  field("login_button").style.display = "none";
  field("login_new_password").hidden = false;
  field("login_new_password1").focus();
}

async function enter(field, logInCall) {
  try {
    await logInCall();
    shell("notification_container").style.display = "block";
    const user = await invoke("get_logged_user");
    const company = await invoke("get_owner_company_data");
    if (user.role === "owner" && company === null) {
      shell("configurations").click();
      return;
    }
    shell("navbar").style.display = "flex";
    playSound("assets/sounds/start.mp3");
    shell("home").click();
  } catch (error) {
    if (errorText(error) === PASSWORD_CHANGE_REQUIRED) {
      askNewPassword(field);
      return;
    }
    console.error("Errore login:", error);
    message.loadMessage(errorText(error), message.bkRed);
    (field("login_new_password").hidden ? field("login_user_name") : field("login_new_password1")).focus();
  }
}
