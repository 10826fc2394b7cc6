// Frames a second of the WebAssembly machines in headless Chromium, on both
// demo cartridges (the page's scripted run: no sound, every frame drawn), and
// the page's size as a web server sends it (every file, gzip-compressed).
//
//   node bench/web_speed.mjs [WEB_FOLDER] [FRAMES]    (after make web)
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { findChromium, startChromium, startServer, stopServer } from '../tests/web/browser.mjs';

const folder = resolve(process.argv[2] || 'build-web');
const frames = Number(process.argv[3] || 20000);
const kRuns = 3;
// The consoles' own rates: 4194304 / 70224 and 3579545 / (228 x 262).
const kRealRate = { gb: 4194304 / 70224, gg: 3579545 / (228 * 262) };

let total = 0, packed = 0;
for (const name of readdirSync(folder)) {
  const bytes = readFileSync(join(folder, name));
  total += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`page: ${(total / 1024).toFixed(1)} KiB, ${(packed / 1024).toFixed(1)} KiB gzip-compressed`);

const server = await startServer(folder, folder);
const chrome = await startChromium(findChromium());
try {
  const page = await (await chrome.browser.newContext()).newPage();
  for (const demo of ['gb', 'gg']) {
    let best = Infinity;
    for (let run = 0; run < kRuns; run++) {
      await page.goto(`${server.url}index.html?demo=${demo}&frames=${frames}`);
      await page.waitForFunction(() => document.title === 'done', null, { timeout: 300000 });
      best = Math.min(best, Number(await page.locator('#picture-sha256').getAttribute('data-milliseconds')));
    }
    const fps = frames / (best / 1000);
    console.log(`${demo} demo: ${frames} frames in ${best.toFixed(1)} ms (best of ${kRuns}): ${fps.toFixed(0)} fps, ` +
                `${(fps / kRealRate[demo]).toFixed(0)} x real time`);
  }
} finally {
  await chrome.close();
  stopServer(server);
}
