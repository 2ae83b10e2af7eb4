import { errorText } from "./bridge.js";

// Saving a list to a file the user chooses, told with an alert either way.
// `file`: name and extension of the filter, defaultName, contents, ok() (the
// success text) and errorKey (a translation key with the placeholder msg).
export async function exportTextFile(file) {
  try {
    const path = await window.shell.dialog.save({
      filters: [{ name: file.name, extensions: [file.extension] }],
      defaultPath: file.defaultName,
      title: `Salva file ${file.name}`,
    });
    if (!path) return;
    await window.shell.fs.writeTextFile(path, file.contents);
    alert(file.ok());
  } catch (error) {
    alert(window.t(file.errorKey, { msg: errorText(error) }));
  }
}
