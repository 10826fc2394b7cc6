// The browser page in the system's headless Chromium, against the desktop
// program run headless on the same games: the picture after N frames, a
// held key and a touch on the on-screen A button, a battery save across a
// reload, ZIP archives, and the loading failures' texts.
//
//   node page_test.mjs WEB_FOLDER TAVRIX_PROGRAM
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { findChromium, startChromium, startServer, stopServer } from './browser.mjs';
import { gameBoyImage, kButtonProgram, kRunCounterProgram, pngPixelSha256, zipArchive } from './fixtures.mjs';

const [webFolder, tavrix] = process.argv.slice(2).map((path) => resolve(path));
const work = mkdtempSync(join(tmpdir(), 'tavrix-page-'));
const files = join(work, 'files');
mkdirSync(files);
const kFrames = 240;
const kPressFrom = 60;
// No test waits longer than this for the page or the program.
const kTestTimeout = { timeout: 90000 };

let server = null;
let chrome = null;

before(async () => {
  const executable = findChromium();
  assert.ok(executable, 'no chromium on PATH (scripts/setup.sh installs Debian\'s)');
  server = await startServer(webFolder, files);
  chrome = await startChromium(executable);
});

after(async () => {
  if (chrome) await chrome.close();
  stopServer(server);
  rmSync(work, { recursive: true, force: true });
});

function put(name, bytes) {
  writeFileSync(join(files, name), bytes);
  return name;
}

// The desktop program headless in a home of `home`'s own, from the files
// folder; { status, stderr, sha256 } (the screenshot's pixels).
function desktop(home, args) {
  const shot = join(work, `shot-${process.hrtime.bigint()}.png`);
  const run = spawnSync(tavrix, ['--headless', ...args, '--screenshot', shot], {
    cwd: files,
    encoding: 'utf8',
    timeout: 60000,
    env: { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') },
  });
  let sha256 = null;
  try {
    sha256 = pngPixelSha256(readFileSync(shot));
  } catch (error) {
    // No picture: the run failed, which the caller checks.
  }
  return { status: run.status, stderr: run.stderr, sha256 };
}

function freshHome() { return mkdtempSync(join(work, 'home-')); }

// The demo cartridges as the desktop writes them.
function demoFiles() {
  const home = freshHome();
  const gb = desktop(home, ['--demo', '--frames', String(kFrames)]);
  assert.equal(gb.status, 0, gb.stderr);
  put('tavrix-demo.gg', readFileSync(join(home, 'data', 'tavrix', 'demo', 'tavrix-demo.gg')));
  return { gbSha256: gb.sha256, home };
}

async function newPage(options = {}) {
  const context = await chrome.browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return { context, page, errors };
}

async function scriptedRun(page, query) {
  await page.goto(`${server.url}index.html?${query}`);
  await page.waitForFunction(() => document.title === 'done' || document.title === 'waiting', null,
                             { timeout: 60000 });
}

async function pictureSha256(page) {
  await page.waitForFunction(() => document.title === 'done', null, { timeout: 60000 });
  return page.locator('#picture-sha256').textContent();
}

test('the picture after N frames is the desktop\'s for both demo cartridges', kTestTimeout, async () => {
  const { gbSha256, home } = demoFiles();
  const gg = desktop(home, ['tavrix-demo.gg', '--frames', String(kFrames)]);
  assert.equal(gg.status, 0, gg.stderr);
  assert.notEqual(gg.sha256, gbSha256);
  const { context, page, errors } = await newPage();
  for (const [query, expected] of [[`demo&frames=${kFrames}`, gbSha256], [`demo=gg&frames=${kFrames}`, gg.sha256]]) {
    await scriptedRun(page, query);
    assert.equal(await pictureSha256(page), expected, query);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

// Each press starts at frame kPressFrom and is held to the end; the desktop
// holds the same button over the same frames.
const presses = [
  { what: 'a held cursor key moves the demo\'s ball', game: null, button: 'right', key: 'ArrowRight' },
  { what: 'a held X presses A', game: 'buttons.gb', button: 'a', key: 'KeyX' },
  { what: 'a touch on the on-screen A presses A', game: 'buttons.gb', button: 'a', touch: '[data-button="a"]' },
  { what: 'a key bound to A in the Keys dialog presses A', game: 'buttons.gb', button: 'a', key: 'KeyK', bindTo: 'A' },
];

// Binds `key` to the console button `label` in the page's Keys dialog, the
// binding's first key.
async function bindKey(page, label, key) {
  await page.locator('#more-button').click();
  await page.locator('[data-command="keys"]').click();
  const row = page.locator('#keys-table tr').filter({ has: page.getByRole('cell', { name: label, exact: true }) });
  await row.locator('button').first().click();
  await page.keyboard.press(key);
  assert.equal(await row.locator('button').first().textContent(), key.replace(/^Key/, ''));
  await page.locator('#keys-dialog button[value="close"]').click();
}

for (const press of presses) {
  test(press.what, kTestTimeout, async () => {
    if (press.game) put(press.game, gameBoyImage({ code: kButtonProgram }));
    else demoFiles();
    const game = press.game ? [press.game] : ['--demo'];
    const held = desktop(freshHome(), [...game, '--frames', String(kFrames), '--press', `${kPressFrom}-${kFrames}:${press.button}`]);
    const still = desktop(freshHome(), [...game, '--frames', String(kFrames)]);
    assert.equal(held.status, 0, held.stderr);
    assert.notEqual(held.sha256, still.sha256, 'the press changes the desktop\'s picture');

    const options = press.touch ? { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } : {};
    const { context, page, errors } = await newPage(options);
    const start = press.game ? `game=/test-files/${press.game}` : 'demo';
    if (press.bindTo) {
      // Bound in one visit, kept for the next.
      await page.goto(`${server.url}index.html?${start}`);
      await bindKey(page, press.bindTo, press.key);
    }
    await scriptedRun(page, `${start}&frames=${kFrames}&wait=${kPressFrom}`);
    assert.equal(await page.title(), 'waiting');
    let release;
    if (press.touch) {
      const box = await page.locator(press.touch).boundingBox();
      const session = await context.newCDPSession(page);
      const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      release = () => session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    } else {
      await page.keyboard.down(press.key);
      release = () => page.keyboard.up(press.key);
    }
    assert.equal(await pictureSha256(page), held.sha256);
    await release();
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('on a phone the touch controls show, large enough, and the page does not scroll', kTestTimeout, async () => {
  const { context, page } = await newPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  await page.goto(`${server.url}index.html?demo`);
  await page.waitForFunction(() => document.title !== 'Tavrix');
  const box = await page.locator('#touch-controls').boundingBox();
  assert.ok(box && box.width >= 100 && box.height >= 50, JSON.stringify(box));
  const picture = await page.locator('#screen').boundingBox();
  assert.ok(picture.y + picture.height <= box.y + 1, 'portrait: the picture above the controls');
  const sizes = await page.evaluate(() => [document.documentElement.scrollHeight, innerHeight,
                                           document.documentElement.scrollWidth, innerWidth]);
  assert.ok(sizes[0] <= sizes[1] && sizes[2] <= sizes[3], JSON.stringify(sizes));
  await context.close();
});

// The sound paces the game, through the browser's own audio (muted here):
// once a click starts it, the game runs at the console's rate, with no gap
// and less than 100 ms queued.
test('the sound starts on a click and paces the game', kTestTimeout, async () => {
  const { context, page, errors } = await newPage();
  await page.goto(`${server.url}index.html?demo`);
  await page.waitForFunction(() => window.tavrix && window.tavrix.status().game !== null);
  assert.equal(await page.locator('#sound-hint').isVisible(), true);
  await page.mouse.click(5, 300);
  await page.waitForFunction(() => window.tavrix.status().soundRunning, null, { timeout: 10000 });
  assert.equal(await page.locator('#sound-hint').isVisible(), false);
  await page.waitForTimeout(500);
  const status = () => page.evaluate(() => ({ ...window.tavrix.status(), at: performance.now() }));
  const first = await status();
  await page.waitForTimeout(3000);
  const last = await status();
  const rate = ((last.framesRun - first.framesRun) * 1000) / (last.at - first.at);
  assert.ok(Math.abs(rate - 44100 / 744) < 3, `${rate.toFixed(1)} frames a second`);
  assert.ok(last.soundQueuedMs < 100, `${last.soundQueuedMs} ms queued`);
  assert.equal(last.soundGaps, first.soundGaps, 'the sound ran dry');
  assert.deepEqual(errors, []);
  await context.close();
});

// Another tab in front pauses the game; back in front, it goes on.
test('the game pauses while its tab is hidden', kTestTimeout, async () => {
  const { context, page, errors } = await newPage();
  await page.goto(`${server.url}index.html?demo`);
  await page.waitForFunction(() => window.tavrix && window.tavrix.status().framesRun > 10);
  const setHidden = (hidden) => page.evaluate((value) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (value ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const framesRun = () => page.evaluate(() => window.tavrix.status().framesRun);
  await setHidden(true);
  assert.equal(await page.evaluate(() => window.tavrix.status().paused), true);
  const hiddenAt = await framesRun();
  await page.waitForTimeout(300);
  assert.equal(await framesRun(), hiddenAt);
  await setHidden(false);
  assert.equal(await page.evaluate(() => window.tavrix.status().paused), false);
  await page.waitForFunction((from) => window.tavrix.status().framesRun > from + 5, hiddenAt);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a battery save survives a reload and exports as the desktop\'s file', kTestTimeout, async () => {
  const game = put('counter.gb', gameBoyImage({ code: kRunCounterProgram, type: 0x03, ramSize: 0x02, title: 'COUNTER' }));
  const home = freshHome();
  const saves = join(home, 'data', 'tavrix', 'SAVED_GAMES');
  const first = desktop(home, [game, '--frames', '30']);
  const batteryName = readdirSync(saves).find((name) => name.endsWith('.sav'));
  assert.ok(batteryName, readdirSync(saves).join(' '));
  const battery = readFileSync(join(saves, batteryName));
  const second = desktop(home, [game, '--frames', '30']);
  assert.equal(second.status, 0, second.stderr);
  assert.notEqual(first.sha256, second.sha256, 'the desktop\'s second run starts from the battery');

  const { context, page, errors } = await newPage();
  await scriptedRun(page, `game=/test-files/${game}&frames=30`);
  assert.equal(await pictureSha256(page), first.sha256);
  // Exported, it is the desktop's battery file, name and bytes.
  await page.locator('#more-button').click();
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.locator('[data-command="export-battery"]').click()]);
  assert.equal(download.suggestedFilename(), batteryName);
  assert.deepEqual(readFileSync(await download.path()), battery);
  await page.reload();
  assert.equal(await pictureSha256(page), second.sha256);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a game in a ZIP archive runs as from the desktop', kTestTimeout, async () => {
  const image = gameBoyImage({ code: kButtonProgram });
  const archive = put('packed.zip', zipArchive([{ name: 'readme.txt', bytes: Buffer.from('hello\n') },
                                                { name: 'buttons.gb', bytes: image }]));
  const fromDesktop = desktop(freshHome(), [archive, '--frames', '20', '--press', '0-20:a']);
  assert.equal(fromDesktop.status, 0, fromDesktop.stderr);
  const { context, page } = await newPage();
  await scriptedRun(page, `game=/test-files/${archive}&frames=20&wait=0`);
  await page.keyboard.down('KeyX');
  assert.equal(await pictureSha256(page), fromDesktop.sha256);
  await context.close();
});

// The page's message for an image the desktop refuses is the desktop's
// line, the file named as the player chose it.
const refusals = [
  { name: 'empty.gb', bytes: new Uint8Array(0) },
  { name: 'notes.zip', bytes: Buffer.from('not an archive at all') },
  { name: 'empty.zip', bytes: zipArchive([{ name: 'readme.txt', bytes: Buffer.from('hello\n') }]) },
];

for (const refusal of refusals) {
  test(`a refused image gets the desktop's words: ${refusal.name}`, kTestTimeout, async () => {
    put(refusal.name, refusal.bytes);
    const run = desktop(freshHome(), [refusal.name, '--frames', '1']);
    assert.equal(run.status, 1);
    const line = run.stderr.split('\n').find((text) => text.includes('Unable to load'));
    assert.ok(line, run.stderr);
    const { context, page } = await newPage();
    await page.goto(`${server.url}index.html?game=/test-files/${refusal.name}`);
    const message = page.locator('#message');
    await message.waitFor({ state: 'visible' });
    assert.equal(await message.textContent(), line.replace(/^tavrix: /, ''));
    await context.close();
  });
}

// Such an image still runs: homebrew often has a wrong header. Where the
// program says a word about it, the page says the same.
test('an image with a wrong header checksum runs, with a word about its header', kTestTimeout, async () => {
  const game = put('odd.gb', gameBoyImage({ code: kButtonProgram, badChecksum: true }));
  const run = desktop(freshHome(), [game, '--frames', '1']);
  assert.equal(run.status, 0, run.stderr);
  const said = run.stderr.split('\n').find((line) => line.includes(game));
  const { context, page } = await newPage();
  await page.goto(`${server.url}index.html?game=/test-files/${game}`);
  const message = page.locator('#message');
  await message.waitFor({ state: 'visible' });
  const text = await message.textContent();
  assert.match(text, /^odd\.gb .*header checksum/);
  if (said) assert.equal(text, said.replace(/^tavrix: /, ''));
  const good = put('good.gb', gameBoyImage({ code: kButtonProgram }));
  await page.goto(`${server.url}index.html?game=/test-files/${good}`);
  await page.waitForFunction(() => document.title !== 'Tavrix');
  assert.equal(await message.isVisible(), false);
  await context.close();
});
