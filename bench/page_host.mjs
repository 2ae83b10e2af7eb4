// The page test host as the benchmarks start it: built in release
// (QUORBEL_BUILD_DIR, default build/release), on a copy of a large database
// that it migrates, with the owner's log-in of the build.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, symlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

const buildDir = path.resolve(process.env.QUORBEL_BUILD_DIR ?? 'build/release');

export const owner = {
  nick: process.env.QUORBEL_OWNER_NICK ?? 'owner',
  password: process.env.QUORBEL_OWNER_PASSWORD ?? 'quorbel',
};

export async function startHost(database) {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'quorbel-pages-bench-'));
  await mkdir(path.join(dataHome, 'it.dalvenor.quorbel'));
  await symlink(path.resolve(database), path.join(dataHome, 'it.dalvenor.quorbel', 'quorbel.db'));
  const child = spawn(path.join(buildDir, 'tests/pages/host/quorbel_page_host'), [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, LANG: 'it_IT.UTF-8' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const line = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (text) => text.startsWith('QUORBEL_PAGE_HOST ') && resolve(text));
    lines.on('close', () => reject(new Error('the page host ended before starting')));
  });
  const [, port, secret] = line.split(' ');
  return {
    origin: `http://127.0.0.1:${port}`,
    secret,
    pid: child.pid,
    async stop() {
      child.kill('SIGTERM');
      await new Promise((resolve) => child.on('exit', resolve));
      await rm(dataHome, { recursive: true, force: true });
    },
  };
}
