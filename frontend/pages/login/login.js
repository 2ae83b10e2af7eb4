import { errorText, invoke } from "../../scripts/bridge.js";
import { message, playSound, showError } from "../../scripts/message.js";
import { pageInit } from "../../scripts/page-visit.js";

const ENTER = 13;
const SHORTEST_PASSWORD = 8;
// The back end's refusal of a log-in with the built-in starting password.
const PASSWORD_CHANGE_REQUIRED = "Cambio password obbligatorio al primo accesso";

const field = (id) => document.getElementById(id);
const trimmedValue = (id) => field(id).value.trim();

// Releasing Enter in `id` runs `next`.
function onEnter(id, next) {
  field(id).addEventListener("keyup", (event) => {
    if (event.keyCode === ENTER) next();
  });
}

export const init = pageInit(() => {
  field("navbar").style.display = "none";
  field("page_title").textContent = "";
  field("login_user_name").focus();
  field("login_button").addEventListener("click", logIn);
  field("login_new_password_button").addEventListener("click", logInWithNewPassword);
  onEnter("login_user_name", () => field("login_user_password").focus());
  onEnter("login_user_password", () => field("login_button").click());
  onEnter("login_new_password1", () => field("login_new_password2").focus());
  onEnter("login_new_password2", () => field("login_new_password_button").click());
});

async function logIn() {
  const nick = trimmedValue("login_user_name");
  if (nick.length <= 3) return;
  await enter(() => invoke("login", { nick, password: trimmedValue("login_user_password") }));
}

// The log-in that first replaces the built-in password with the one chosen.
async function logInWithNewPassword() {
  const newPassword = trimmedValue("login_new_password1");
  const failure = newPassword.length < SHORTEST_PASSWORD ? "configurations-password-min"
    : newPassword !== trimmedValue("login_new_password2") ? "configurations-password-mismatch" : null;
  if (failure) {
    showError(failure);
    field("login_new_password1").focus();
    return;
  }
  await enter(() => invoke("login_with_new_password", {
    nick: trimmedValue("login_user_name"),
    password: trimmedValue("login_user_password"),
    new_password: newPassword,
  }));
}

// Nothing else is reachable while the password is the built-in one: the same
// user, with the same password, chooses a new one first.
function askNewPassword() {
  for (const id of ["login_user_name", "login_user_password"]) field(id).disabled = true;
  field("login_button").style.display = "none";
  field("login_new_password").hidden = false;
  field("login_new_password1").focus();
}

async function enter(logInCall) {
  try {
    await logInCall();
    field("notification_container").style.display = "block";
    const user = await invoke("get_logged_user");
    const company = await invoke("get_owner_company_data");
    if (user.role === "owner" && company === null) {
      field("configurations").click();
      return;
    }
    field("navbar").style.display = "flex";
    playSound("assets/sounds/start.mp3");
    field("home").click();
  } catch (error) {
    if (errorText(error) === PASSWORD_CHANGE_REQUIRED) {
      askNewPassword();
      return;
    }
    console.error("Errore login:", error);
    message.loadMessage(errorText(error), message.bkRed);
    (field("login_new_password").hidden ? field("login_user_name") : field("login_new_password1")).focus();
  }
}
