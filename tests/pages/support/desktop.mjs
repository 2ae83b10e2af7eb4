// The real desktop program under a private Xvfb display.
import { spawn } from 'node:child_process';
import { readFile, rm } from 'node:fs/promises';
import { createInterface } from 'node:readline';

export function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (data) => resolve(':' + data.toString().trim()));
    xvfb.once('exit', () => reject(new Error('Xvfb ended before naming its display')));
  });
  return { xvfb, display };
}

// The web view's helper processes may still be writing its storage for a
// moment after the program has gone: removing the folder is tried again.
export function removeDataFolder(folder) {
  return rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

export function waitForLine(stream, text) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: stream });
    lines.on('line', (line) => line.includes(text) && resolve(line));
    lines.on('close', () => reject(new Error('output ended before: ' + text)));
  });
}

export async function waitForLog(file, text) {
  for (;;) {
    const log = await readFile(file, 'utf8').catch(() => '');
    if (log.includes(text)) return log;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function run(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.on('data', (data) => (output += data));
    child.on('exit', (code) => (code === 0 ? resolve(output) : reject(new Error(`${command} exited with ${code}`))));
  });
}

// A window paints a little after it is mapped: take shots until the screen
// shows more than a plain background (and the black screen around it).
export async function screenshot(file, env) {
  for (let attempt = 0; attempt < 50; attempt++) {
    await run('import', ['-window', 'root', file], env);
    if (Number(await run('identify', ['-format', '%k', file], env)) > 2) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
