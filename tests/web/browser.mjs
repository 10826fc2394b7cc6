// What the page tests and the speed script share: the static server and the
// system's Chromium, each started here as a process of its own and ended by
// its process id, and Playwright attached to that Chromium over its
// debugging port on 127.0.0.1.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));

// The first line a process prints on `stream` that `pattern` matches, or a
// failure after `seconds`.
function firstMatch(child, stream, pattern, seconds, what) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child[stream] });
    const timer = setTimeout(() => reject(new Error(`${what} did not start within ${seconds} s`)), seconds * 1000);
    child.once('exit', (code) => reject(new Error(`${what} ended at start (exit ${code})`)));
    lines.on('line', (line) => {
      const match = pattern.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    });
  });
}

// A process started here, by its id; with `group`, every process of the
// group it leads (a browser's helpers with it).
function end(child, { group = false, signal = 'SIGTERM' } = {}) {
  if (!child) return;
  if (!group && (child.exitCode !== null || child.signalCode !== null)) return;
  try {
    process.kill(group ? -child.pid : child.pid, signal);
  } catch (error) {
    // Already gone.
  }
}

// Serves `root` at / and `files` at /test-files/; { url, child }.
export async function startServer(root, files) {
  const child = spawn(process.execPath, [join(here, 'static_server.mjs'), root, files],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const [, port] = await firstMatch(child, 'stdout', /^(\d+)$/, 10, 'the static server');
  return { url: `http://127.0.0.1:${port}/`, child };
}

// The Chromium on PATH (or TAVRIX_CHROMIUM), or null.
export function findChromium() {
  if (process.env.TAVRIX_CHROMIUM) return process.env.TAVRIX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  return null;
}

// Headless Chromium in a fresh profile, no traffic of its own; { browser,
// child, close() }.
export async function startChromium(executable) {
  const profile = mkdtempSync(join(tmpdir(), 'tavrix-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-features=Translate,MediaRouter,OptimizationHints', '--mute-audio',
                '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', `--user-data-dir=${profile}`];
  // Chromium refuses to start as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  args.push('about:blank');
  // A process group of its own, so that its helper processes end with it.
  const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let browser = null;
  // Ended by its process id; Playwright's connection goes with it (asking
  // the browser to close over the connection can leave the answer unsent).
  const close = async () => {
    end(child, { group: true });
    await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once('exit', resolve)));
    end(child, { group: true, signal: 'SIGKILL' });  // a helper that outlived it
    await rm(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 }).catch(() => {});
  };
  try {
    const [, endpoint] = await firstMatch(child, 'stderr', /DevTools listening on (ws:\/\/\S+)/, 30, 'Chromium');
    browser = await chromium.connectOverCDP(endpoint);
  } catch (error) {
    await close();
    throw error;
  }
  return { browser, child, close };
}

export function stopServer(server) { end(server && server.child); }
