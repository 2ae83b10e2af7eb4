// The database section of the settings page: a backup of the open database
// into a chosen folder, and the restore of one, after which the program ends.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { valueReader } from "./section-tools.js";
import { formatDate } from "../../scripts/formats.js";

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// One opening of the page: the database section, its elements found by `field`.
export function openDatabase(field) {
  const fieldValue = valueReader(field);
  return { wireDatabase, showLastBackup };

  // Wires the section's controls; once per visit of the page.
  function wireDatabase() {
    field("dbBackupPathButton").addEventListener("click", chooseBackupFolder);
    field("dbBackupButton").addEventListener("click", backupDatabase);
    field("dbRestorePathButton").addEventListener("click", chooseRestoreFile);
    field("dbRestoreButton").addEventListener("click", restoreDatabase);
  }

  // Shows the date and place of the last backup, as far as they are recorded.
  async function showLastBackup() {
    let rows;
    try {
      rows = await invoke("get_configurations");
    } catch (error) {
      showError("configurations-load-error", error);
      return;
    }
    const stored = (key) => rows.find((row) => row.key === key)?.value;
    const date = stored("last_db_backup_date");
    field("last_db_backup_date_value").textContent = date === undefined ? window.t("backup-none") : formatDate(date);
    const path = stored("last_db_backup_path");
    field("last_db_backup_path_value").textContent = path === undefined ? window.t("backup-none") : path;
  }

  async function chooseBackupFolder() {
    try {
      const folder = await window.shell.dialog.open({ title: window.t("choose-backup-folder"), directory: true, multiple: false });
      if (folder) field("dbBackupPath").value = folder;
    } catch (error) {
      showError("configurations-dir-select-error", error);
    }
  }

  // The back end writes a snapshot of the open database under the backup name
  // and answers its path.
  async function backupDatabase() {
    const folder = fieldValue("dbBackupPath");
    if (!folder) {
      showError("configurations-backup-dir-hint");
      return;
    }
    try {
      const target = await invoke("backup_database", { folder });
      message.loadMessage(window.t("configurations-backup-done", { path: target }), message.bkGreen, true, 15000);
      await invoke("set_configuration", { key: "last_db_backup_date", value: new Date().toISOString() });
      await invoke("set_configuration", { key: "last_db_backup_path", value: target });
    } catch (error) {
      showError("configurations-backup-error", error, 20000);
      return;
    }
    await showLastBackup();
  }

  async function chooseRestoreFile() {
    try {
      const file = await window.shell.dialog.open({
        title: window.t("choose-restore-file"),
        directory: false,
        multiple: false,
        filters: [{ name: "Database SQLite", extensions: ["db"] }],
      });
      if (file) field("dbRestorePath").value = file;
    } catch (error) {
      showError("configurations-file-select-error", error);
    }
  }

  // The back end copies the picked file and checks it whole, which takes
  // seconds on a database of some years: the bar runs until it answers.
  function showRunningProgress() {
    const bar = document.createElement("div");
    bar.className = "progress running";
    field("database").append(bar);
    return bar;
  }

  // The file is checked whole before anything is closed; the back end then
  // puts it in place of the database without a moment with no database file.
  async function restoreDatabase() {
    const path = fieldValue("dbRestorePath");
    if (!path) {
      showError("configurations-restore-file-hint");
      return;
    }
    const checking = showRunningProgress();
    try {
      await invoke("check_database_file", { path });
    } catch (error) {
      showError("configurations-file-validate-error", error);
      return;
    } finally {
      checking.remove();
    }
    let restoring;
    try {
      if (!(await confirmRestore())) {
        message.loadMessage(window.t("configurations-restore-cancelled"), message.bkOrange);
        return;
      }
      restoring = showRunningProgress();
      await invoke("close_db_pool");
      await wait(1000);
      await invoke("restore_database", { path });
      showProgressDone(restoring);
      message.loadMessage(window.t("configurations-restore-done"), message.bkGreen);
      hidePageForExit();
      await wait(6000);
      await window.shell.process.exit(0);
    } catch (error) {
      restoring?.remove();
      showError("configurations-restore-error", error);
    }
  }
}

function confirmRestore() {
  return askDialog(window.t("configurations-restore-irreversible-warning"), window.t("configurations-restore-title"), {
    okLabel: window.t("configurations-restore-ok"),
    cancelLabel: window.t("configurations-restore-cancel"),
  });
}

function showProgressDone(bar) {
  bar.className = "progress done";
}

// Leaves only the message on screen until the program ends.
function hidePageForExit() {
  document.getElementById("app").style.display = "none";
  document.getElementById("navbar").style.display = "none";
  document.getElementById("message").style.marginLeft = "1px";
}
