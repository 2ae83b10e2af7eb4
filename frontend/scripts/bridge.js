// The page's way to the back end and to the shell's dialogs.

// Resolves with the command's JSON answer and rejects with its rejection
// value: a text, or an object holding `message`.
export function invoke(command, args = {}) {
  return window.shell.invoke(command, args);
}

// The text of a rejection, whatever its shape.
export function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}

// The shell's question box; resolves true for yes.
export function askDialog(text, title) {
  return window.shell.dialog.ask(text, { title, kind: "warning" });
}
