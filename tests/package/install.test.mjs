// The Debian package as a user gets it: installed on this machine with apt,
// the installed program started from the PATH under a private Xvfb display on
// a fresh data folder, then the package purged. Only the user's data folder
// may stay. It changes the machine's package set, so it runs only as root (CI
// runs as root) and on a machine where the package is not installed already.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, readdirSync } from 'node:fs';
import { mkdtemp, readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { removeDataFolder, startDisplay, waitForLog } from '../pages/support/desktop.mjs';

const packageDir = path.resolve(process.env.QUORBEL_PACKAGE_DIR ?? 'build/package');
const installTree = '/usr/lib/quorbel';
const readyLine = 'Setup completato correttamente! Lingua desktop: ';
const appId = 'it.dalvenor.quorbel';
const asRoot = process.getuid() === 0;

function sh(command, args, env = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', env: { ...process.env, ...env } });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

const installed = () => spawnSync('dpkg-query', ['-W', '-f=${Status}', 'quorbel'], { encoding: 'utf8' })
  .stdout.includes('install ok installed');

function debFile() {
  const debs = existsSync(packageDir) ? readdirSync(packageDir).filter((name) => /^quorbel_.*\.deb$/.test(name)) : [];
  assert.equal(debs.length, 1, `one quorbel .deb in ${packageDir} (scripts/package makes it), found: ${debs}`);
  return path.join(packageDir, debs[0]);
}

const apt = (args) => sh('apt-get', ['-y', '-o', 'DPkg::Lock::Timeout=120', ...args], { DEBIAN_FRONTEND: 'noninteractive' });

// A user's bare environment: nothing points the program at the build tree or
// at the developer's folders.
const userEnv = (home, display) => ({ PATH: '/usr/local/bin:/usr/bin:/bin', HOME: home, DISPLAY: display, LANG: 'it_IT.UTF-8' });

async function startInstalled(home) {
  const { xvfb, display } = startDisplay();
  const program = spawn('quorbel', [], { cwd: home, env: userEnv(home, await display), stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  program.stderr.on('data', (data) => (errors += data));
  const exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
  return { xvfb, program, exited, errors: () => errors };
}

test('the package installs, its program starts from the PATH, and purging it leaves only the data folder',
  { skip: !asRoot && 'installing a package needs root', timeout: 300000 }, async () => {
    assert.ok(!installed(), 'quorbel is installed on this machine already: purge it before running this test');
    const deb = debFile();
    const home = await mkdtemp(path.join(tmpdir(), 'quorbel-user-'));
    const dataDir = path.join(home, '.local/share', appId);
    try {
      apt(['install', deb]);
      const files = sh('dpkg-query', ['-L', 'quorbel']).split('\n').filter(Boolean);

      assert.equal(sh('sh', ['-c', 'command -v quorbel']).trim(), '/usr/bin/quorbel');
      assert.equal(path.resolve('/usr/bin', sh('readlink', ['/usr/bin/quorbel']).trim()), `${installTree}/bin/quorbel`);
      const entry = `/usr/share/applications/${appId}.desktop`;
      sh('desktop-file-validate', [entry]);
      for (const size of [16, 48, 256]) assert.ok(existsSync(`/usr/share/icons/hicolor/${size}x${size}/apps/${appId}.png`));
      // The installed tree holds the program and its resources only, as the
      // tree an update swaps in does.
      assert.deepEqual((await readdir(installTree)).sort(), ['bin', 'share']);
      assert.deepEqual(await readdir(path.join(installTree, 'share')), ['quorbel']);
      // The release's signing time, the updater's record of the newest
      // release the tree holds: one signed before it is refused here too.
      assert.match(await readFile(path.join(installTree, 'share/quorbel/update-signed-at'), 'utf8'), /^\d+\n$/);

      const started = await startInstalled(home);
      try {
        const log = await Promise.race([
          waitForLog(path.join(dataDir, 'logs/quorbel-logs.log'), readyLine),
          started.exited.then((end) => assert.fail(`the program ended: ${JSON.stringify(end)}\n${started.errors()}`)),
        ]);
        assert.ok(log.includes(readyLine + 'it'), log);
        assert.ok(existsSync(path.join(dataDir, 'quorbel.db')));
        started.program.kill('SIGTERM');
        assert.deepEqual(await started.exited, { code: 0, signal: null });
      } finally {
        started.program.kill('SIGKILL');
        started.xvfb.kill('SIGTERM');
      }

      apt(['purge', 'quorbel']);
      assert.ok(!installed());
      const left = files.filter((file) => {
        try {
          return !lstatSync(file).isDirectory();
        } catch {
          return false;
        }
      });
      assert.deepEqual(left, [], 'files of the package left after purging it');
      assert.ok(!existsSync(installTree), `${installTree} left after purging the package`);
      assert.ok(existsSync(path.join(dataDir, 'quorbel.db')), 'the user\'s database went with the package');
      // GLib and D-Bus keep their own caches in the home folder; the program
      // keeps everything of its own in the data folder.
      const ownOutside = (await readdir(home, { recursive: true }))
        .filter((entry) => /quorbel/i.test(entry) && !path.join(home, entry).startsWith(dataDir));
      assert.deepEqual(ownOutside, []);
    } finally {
      if (installed()) apt(['purge', 'quorbel']);
      await removeDataFolder(home);
    }
  });
