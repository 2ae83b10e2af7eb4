// The real program started on a database file it must not open: it says why
// in a native dialog (kept as a screenshot under the build dir), ends with a
// failure code and leaves the file exactly as it was. Root writes through any
// permission bit, and CI runs as root: there the read-only case runs the
// program as the user nobody.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { chmod, chown, copyFile, mkdir, mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { removeDataFolder, screenshot, startDisplay, waitForLine } from './support/desktop.mjs';
import { buildDir, sanitizerEnv } from './support/host.mjs';

const failureLine = 'Failed to setup app: ';
const nobody = 65534;
const asRoot = process.getuid() === 0;
const templatePath = path.join(buildDir, 'resources/src/db/quorbel-empty-db.sqlite3');

const cases = [
  {
    name: 'damaged',
    place: (file) => writeFile(file, randomBytes(16384)),
    reason: 'non è un database SQLite',
  },
  {
    name: 'foreign',
    place: async (file) => {
      const made = spawnSync('sqlite3', [file, 'CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES (1);']);
      assert.equal(made.status, 0, String(made.stderr));
    },
    reason: 'è il database di un altro programma',
  },
  {
    name: 'impostor',
    // Another program's file with tables named like two of ours.
    place: async (file) => {
      const made = spawnSync('sqlite3', [
        file,
        'CREATE TABLE users (id INTEGER, name TEXT); CREATE TABLE configurations (key TEXT, value TEXT);',
      ]);
      assert.equal(made.status, 0, String(made.stderr));
    },
    reason: 'è il database di un altro programma',
  },
  {
    name: 'damaged-inside',
    // The template (its migrations still to run), page 3 overwritten: only a
    // walk through the file finds the damage, and a migration must not write
    // to it first.
    place: async (file) => {
      const bytes = await readFile(templatePath);
      const pageSize = bytes.readUInt16BE(16);
      randomBytes(pageSize).copy(bytes, 2 * pageSize);
      await writeFile(file, bytes);
    },
    reason: 'è danneggiato',
  },
  {
    name: 'read-only',
    place: async (file) => {
      await copyFile(templatePath, file);
      await chmod(file, 0o444);
    },
    reason: 'è di sola lettura',
    unprivileged: true,
  },
];

// The program itself, or as nobody when the case needs a user that permission
// bits can stop; that user then owns the data home, as a user owns theirs.
async function command(unprivileged, owned) {
  const program = path.join(buildDir, 'src/quorbel');
  if (!unprivileged || !asRoot) return [program, []];
  for (const entry of owned) await chown(entry, nobody, nobody);
  return ['setpriv', [`--reuid=${nobody}`, `--regid=${nobody}`, '--clear-groups', program]];
}

const digest = async (file) => createHash('sha256').update(await readFile(file)).digest('hex');

for (const { name, place, reason, unprivileged } of cases) {
  test(`a ${name} database file ends the start with a dialog and stays as it was`, { timeout: 120000 }, async () => {
    const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-start-'));
    const dataDir = path.join(dataHome, 'it.dalvenor.quorbel');
    const database = path.join(dataDir, 'quorbel.db');
    await mkdir(dataDir, { recursive: true });
    await place(database);
    const before = await digest(database);
    const { xvfb, display } = startDisplay();
    try {
      const env = { ...sanitizerEnv, DISPLAY: await display, XDG_DATA_HOME: dataHome, HOME: dataHome };
      const [file, args] = await command(unprivileged, [dataHome, dataDir, database]);
      const program = spawn(file, args, {
        env: { ...process.env, ...env },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
      const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));

      const line = await waitForLine(program.stderr, failureLine);
      assert.ok(line.includes(reason), line);
      assert.ok(line.includes(`"${database}"`), line);
      const artefacts = path.join(buildDir, 'test-artifacts');
      await mkdir(artefacts, { recursive: true });
      await screenshot(path.join(artefacts, `start-failure-${name}.png`), env);

      // The dialog waits for the user; the session's request to end closes it.
      program.kill('SIGTERM');
      assert.deepEqual(await exited, { code: 1, signal: null });
      const log = await readFile(path.join(dataDir, 'logs/quorbel-logs.log'), 'utf8');
      assert.ok(log.includes(`[ERROR] ${failureLine}`), log);
      assert.ok(!log.includes('PANIC'), log);
      assert.equal(await digest(database), before);
    } finally {
      xvfb.kill('SIGTERM');
      await removeDataFolder(dataHome);
    }
  });
}
