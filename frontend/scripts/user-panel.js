// The frame's user panel, filled with the logged-in user.
import { invoke } from "./bridge.js";

export async function loadUserDataInNotificationContainer() {
  try {
    const user = await invoke("get_logged_user");
    const text = (value) => (value === null || value === undefined ? "" : String(value));
    const show = (id, shown) => {
      const element = document.getElementById(id);
      if (element) element.textContent = shown;
    };
    show("ud_complete_name", `NICK: ${text(user.nick_name)}\nNAME: ${text(user.first_name)} ${text(user.last_name)}`);
    show("ud_role", `ROLE: ${text(user.role)}`);
    show("ud_last_login", `LAST LOGIN: ${text(user.last_login_at)}`);
  } catch (error) {
    console.error("Errore caricamento utente:", error);
  }
}
