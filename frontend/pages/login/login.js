import { errorText, invoke } from "../../scripts/bridge.js";
import { message, playSound } from "../../scripts/message.js";

const ENTER = 13;

export function init() {
  document.getElementById("navbar").style.display = "none";
  document.getElementById("page_title").textContent = "";
  const nameField = document.getElementById("login_user_name");
  const passwordField = document.getElementById("login_user_password");
  const button = document.getElementById("login_button");
  nameField.focus();
  button.addEventListener("click", logIn);
  nameField.addEventListener("keyup", (event) => {
    if (event.keyCode === ENTER) passwordField.focus();
  });
  passwordField.addEventListener("keyup", (event) => {
    if (event.keyCode === ENTER) button.click();
  });
}

async function logIn() {
  const nick = document.getElementById("login_user_name").value.trim();
  if (nick.length <= 3) return;
  const password = document.getElementById("login_user_password").value.trim();
  try {
    await invoke("login", { nick, password });
    document.getElementById("notification_container").style.display = "block";
    const user = await invoke("get_logged_user");
    const company = await invoke("get_owner_company_data");
    if (user.role === "owner" && company === null) {
      document.getElementById("configurations").click();
      return;
    }
    document.getElementById("navbar").style.display = "flex";
    playSound("assets/sounds/start.mp3");
    document.getElementById("home").click();
  } catch (error) {
    console.error("Errore login:", error);
    message.loadMessage(errorText(error), message.bkRed);
    document.getElementById("login_user_name").focus();
  }
}
