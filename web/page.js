// The page: one game at a time in the WebAssembly machines, its picture in
// the canvas, its sound through the worklet (which paces it), its saves in
// the browser's storage, and the player's keys, controllers and touches.
import { Console, LoadFailure, gameFromFile, loadFailureText } from './game_files.js';
import { Keys, TouchControls, gamepadState, isReservedKey, kActions, keyName } from './input.js';
import { Sound, kSampleRate } from './sound.js';
import * as storage from './storage.js';

const kBlockSamples = 744;                               // a frame's sound, as the desktop makes it
const kFramesPerMs = kSampleRate / kBlockSamples / 1000; // the pace the sound sets: about 59.3 a second
const kTargetSamples = 2.5 * kBlockSamples;              // queued ahead of the player: about 42 ms
const kMostFramesATick = 6;                              // catching up after a slow moment
const kFastForwardFrames = 8;
const kSlots = 9;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context2d = canvas.getContext('2d', { alpha: false });
const params = new URLSearchParams(location.search);

let core = null;
// The running game: { console, name, image (as chosen), stem, title, width, height }.
let game = null;
let paused = false;
let hiddenPause = false;  // paused because the tab was hidden, not by the player
let fastForwardHeld = { key: false, button: false, pad: false };
let slot = 1;
let lastBattery = null;  // the battery bytes as last written to storage
let batteryWrite = Promise.resolve();
let clock = { start: 0, frames: 0 };
let noticeTimer = 0;
let listening = null;  // { action, index, button } while the keys dialog waits for a key

const keys = new Keys();
const sound = new Sound();
const touch = new TouchControls($('touch-controls'), () => startSound());

// ---- the machines ----------------------------------------------------------

function copyIn(bytes) {
  const at = core._web_alloc(bytes.length);
  core.HEAPU8.set(bytes, at);
  return at;
}

function bytesAt(at, length) { return core.HEAPU8.slice(at, at + length); }

// Starts `image` on `console`, with `battery` when given: null, or the reason.
function loadMachine(console, image, battery) {
  const imageAt = copyIn(image);
  const batteryAt = battery ? copyIn(battery) : 0;
  const ok = core._web_load(console, imageAt, image.length, batteryAt, battery ? battery.length : 0, Date.now() / 1000);
  core._web_free(imageAt);
  if (batteryAt) core._web_free(batteryAt);
  return ok ? null : core.UTF8ToString(core._web_text());
}

function imageRemark(console, image) {
  const at = copyIn(image);
  const remark = core.UTF8ToString(core._web_image_remark(console, at, image.length));
  core._web_free(at);
  return remark;
}

function readBattery() {
  const length = core._web_read_battery();
  return length ? bytesAt(core._web_battery(), length) : null;
}

function draw() {
  const width = core._web_picture_width(), height = core._web_picture_height();
  const pixels = new Uint8ClampedArray(core.HEAPU8.buffer, core._web_picture(), width * height * 4);
  context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
}

let framesRun = 0;
function runFrame(pad, drawIt, withSound) {
  core._web_run_frame(pad, drawIt ? 1 : 0, withSound ? 1 : 0);
  framesRun++;
  if (withSound) sound.queue(new Float32Array(core.HEAPF32.buffer, core._web_sound(), kBlockSamples).slice());
}

// ---- starting games --------------------------------------------------------

async function startGame(console, image, name, { remember = false } = {}) {
  await flushBattery();
  hideMessage();
  game = null;
  const remark = imageRemark(console, image);
  let reason = loadMachine(console, image, null);
  let stem = '';
  if (!reason) {
    // The stem names the battery file, and the machine tells it once loaded.
    stem = core.UTF8ToString(core._web_save_stem());
    const battery = await storage.readSave(`${stem}.sav`).catch(() => null);
    if (battery) reason = loadMachine(console, image, battery);
    lastBattery = battery;
  }
  if (reason) {
    showMessage(loadFailureText(name, reason));
    clearPicture();
    return false;
  }
  game = { console, name, image, stem, title: core.UTF8ToString(core._web_title()),
           width: core._web_picture_width(), height: core._web_picture_height() };
  canvas.width = game.width;
  canvas.height = game.height;
  fitPicture();
  document.title = game.title ? `${game.title} — Tavrix` : 'Tavrix';
  if (remark) showMessage(`${name} ${remark}`, true);
  sound.clear();
  restartClock();
  if (remember) storage.writeLastGame(name, image).catch(() => {});
  return true;
}

function startDemo(which) {
  const at = core._web_demo_image(which);
  const image = bytesAt(at, core._web_demo_bytes());
  return startGame(which === 1 ? Console.GameGear : Console.GameBoy, image,
                   which === 1 ? 'tavrix-demo.gg' : 'tavrix-demo.gb');
}

async function startFile(name, bytes, options) {
  try {
    const chosen = await gameFromFile(name, bytes);
    return await startGame(chosen.console, chosen.bytes, name, options);
  } catch (error) {
    if (!(error instanceof LoadFailure)) throw error;
    showMessage(error.message);
    return false;
  }
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  startSound();
  return startFile(file.name, bytes, { remember: true });
}

function clearPicture() {
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, canvas.width, canvas.height);
}

// ---- saves -----------------------------------------------------------------

// Writes the battery when it changed since the last write; one write at a time.
function flushBattery() {
  if (!game) return batteryWrite;
  const battery = readBattery();
  if (!battery || (lastBattery && sameBytes(battery, lastBattery))) return batteryWrite;
  lastBattery = battery;
  const name = `${game.stem}.sav`;
  batteryWrite = batteryWrite.then(() => storage.writeSave(name, battery)).catch((error) => {
    lastBattery = null;
    showMessage(`Cannot keep the battery save ${name}: ${error.message || error}`);
  });
  return batteryWrite;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

async function saveState() {
  if (!game) return;
  const length = core._web_save_state();
  const state = bytesAt(core._web_state(), length);
  try {
    await storage.writeSave(`${game.stem}.sv${slot}`, state);
    showNotice(`State saved to slot ${slot}`);
  } catch (error) {
    showMessage(`Cannot save the state to slot ${slot}: ${error.message || error}`);
  }
}

async function loadState() {
  if (!game) return;
  const state = await storage.readSave(`${game.stem}.sv${slot}`).catch(() => null);
  if (!state) {
    showNotice(`No state in slot ${slot}`);
    return;
  }
  const at = copyIn(state);
  const ok = core._web_load_state(at, state.length);
  core._web_free(at);
  if (!ok) {
    showMessage(`Cannot load the state of slot ${slot}: ${core.UTF8ToString(core._web_text())}`);
    return;
  }
  sound.clear();
  draw();
  showNotice(`State loaded from slot ${slot}`);
}

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function exportBattery() {
  if (!game) return;
  await flushBattery();
  const battery = readBattery() || (await storage.readSave(`${game.stem}.sav`));
  if (!battery) showNotice('This game has no battery save yet');
  else download(`${game.stem}.sav`, battery);
}

async function exportState() {
  if (!game) return;
  const state = await storage.readSave(`${game.stem}.sv${slot}`);
  if (!state) showNotice(`No state in slot ${slot}`);
  else download(`${game.stem}.sv${slot}`, state);
}

// A desktop save file for the running game: "<anything>.sav" is its battery
// (the game starts again with it), "<anything>.svN" the state of slot N.
async function importSave(file) {
  if (!game) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const stateSlot = /\.sv([0-9])$/i.exec(file.name);
  if (/\.sav$/i.test(file.name)) {
    await storage.writeSave(`${game.stem}.sav`, bytes);
    lastBattery = bytes;
    const { console, image, name } = game;
    game = null;  // nothing of the old battery is written over the new one
    if (await startGame(console, image, name)) showNotice('Battery save imported');
  } else if (stateSlot) {
    await storage.writeSave(`${game.stem}.sv${stateSlot[1]}`, bytes);
    showNotice(`State imported to slot ${stateSlot[1]}`);
  } else {
    showMessage(`Not a save file: ${file.name} (a .sav battery file or a .sv0-.sv9 state)`);
  }
}

// ---- the run ---------------------------------------------------------------

function restartClock() { clock = { start: performance.now(), frames: 0 }; }

function padBits() { return keys.padBits() | touch.padBits() | gamepadBits; }

let gamepadBits = 0;
let guideWasDown = false;
function pollGamepads() {
  const state = gamepadState();
  gamepadBits = state.bits;
  setFastForward('pad', state.fastForward);
  if (state.guide && !guideWasDown) togglePause();
  guideWasDown = state.guide;
}

function fastForward() { return fastForwardHeld.key || fastForwardHeld.button || fastForwardHeld.pad; }

function setFastForward(source, held) {
  if (fastForwardHeld[source] === held) return;
  const before = fastForward();
  fastForwardHeld[source] = held;
  if (before !== fastForward()) {
    $('fast-forward').classList.toggle('active', fastForward());
    sound.clear();  // fast frames are silent: the queue starts again after
    restartClock();
  }
}

// Each display frame: as many machine frames as the sound needs (or, before
// the sound starts, as the clock says), the last of them drawn.
function tick(now) {
  requestAnimationFrame(tick);
  pollGamepads();
  if (!game || paused) return;
  const withSound = sound.running && !fastForward();
  let count;
  if (fastForward()) {
    count = kFastForwardFrames;
  } else if (withSound) {
    count = Math.ceil((kTargetSamples - sound.queuedSamples()) / kBlockSamples);
  } else {
    count = Math.floor((now - clock.start) * kFramesPerMs) - clock.frames;
    if (count > kMostFramesATick) {  // a long stall: start the count again rather than race
      restartClock();
      count = 1;
    }
    clock.frames += Math.max(0, count);
  }
  count = Math.max(0, Math.min(count, fastForward() ? kFastForwardFrames : kMostFramesATick));
  const pad = padBits();
  for (let i = 0; i < count; i++) runFrame(pad, i === count - 1, withSound);
  if (count > 0) draw();
}

function setPaused(on) {
  if (paused === on) return;
  paused = on;
  $('stage').classList.toggle('paused', on);
  $('pause-overlay').hidden = !on;
  $('pause-button').textContent = on ? 'Resume' : 'Pause';
  sound.clear();
  restartClock();
  if (on) flushBattery();
}

function togglePause() {
  hiddenPause = false;
  setPaused(!paused);
}

function reset() {
  if (!game) return;
  core._web_reset();
  sound.clear();
  restartClock();
  showNotice('Reset');
}

function chooseSlot(next) {
  slot = ((next - 1 + kSlots) % kSlots) + 1;
  $('slot').value = String(slot);
  showNotice(`Slot ${slot}`);
}

async function startSound() {
  if (params.has('frames')) return;  // a scripted run is silent
  if (await sound.start()) {
    $('sound-hint').classList.add('gone');
    sound.clear();
  } else if (sound.failed) {
    $('sound-hint').textContent = 'This browser gives the page no sound';
  }
}

// ---- what the player sees --------------------------------------------------

function showMessage(text, remark = false) {
  const element = $('message');
  element.textContent = text;
  element.classList.toggle('remark', remark);
  element.hidden = false;
  (remark ? console.warn : console.error)(`tavrix: ${text}`);
}

function hideMessage() { $('message').hidden = true; }

function showNotice(text) {
  const element = $('notice');
  element.textContent = text;
  element.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { element.hidden = true; }, 1800);
}

// As large as fits: whole multiples of the picture in device pixels when
// one fits, else the largest size that does.
function fitPicture() {
  const stage = $('stage').getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.width, height = canvas.height;
  let scale = Math.floor(Math.min((stage.width * ratio) / width, (stage.height * ratio) / height));
  if (scale < 1) scale = Math.min((stage.width * ratio) / width, (stage.height * ratio) / height);
  canvas.style.width = `${(width * scale) / ratio}px`;
  canvas.style.height = `${(height * scale) / ratio}px`;
}

function setTouchControls(on) {
  document.body.classList.toggle('touch', on);
  fitPicture();
}

// ---- keys, buttons, files --------------------------------------------------

const commands = {
  pause: togglePause,
  reset,
  saveState,
  loadState,
  previousSlot: () => chooseSlot(slot - 1),
  nextSlot: () => chooseSlot(slot + 1),
};

function onKeyDown(event) {
  if (listening) {
    event.preventDefault();
    if (event.code === 'Escape') stopListening();
    else if (!isReservedKey(event.code)) {
      keys.bind(listening.action, listening.index, event.code);
      stopListening();
    }
    return;
  }
  if ($('keys-dialog').open) return;
  startSound();
  const action = keys.actionFor(event.code);
  if (!action) return;
  event.preventDefault();
  if (action === 'fastForward') setFastForward('key', true);
  else if (action in commands) {
    if (!event.repeat) commands[action]();
  } else keys.held.add(event.code);
}

function onKeyUp(event) {
  keys.held.delete(event.code);
  if (keys.actionFor(event.code) === 'fastForward') setFastForward('key', false);
}

function stopListening() {
  listening = null;
  fillKeysTable();
}

function fillKeysTable() {
  const table = $('keys-table');
  table.replaceChildren();
  for (const { action, label } of kActions) {
    const row = table.insertRow();
    row.insertCell().textContent = label;
    for (let index = 0; index < 2; index++) {
      const button = document.createElement('button');
      button.type = 'button';
      const listeningHere = listening && listening.action === action && listening.index === index;
      button.textContent = listeningHere ? 'Press a key…' : keyName(keys.bindings[action][index]);
      button.classList.toggle('listening', !!listeningHere);
      button.addEventListener('click', () => {
        listening = { action, index };
        fillKeysTable();
      });
      row.insertCell().append(button);
    }
  }
  const note = table.insertRow().insertCell();
  note.colSpan = 3;
  note.textContent = 'Game controllers: pad or left stick, south button A, east button B, Back Select, ' +
                     'Start Start, right trigger fast-forward, guide button pause.';
}

function setUpPage() {
  for (let n = 1; n <= kSlots; n++) $('slot').add(new Option(`Slot ${n}`, String(n)));
  $('slot').addEventListener('change', () => { slot = Number($('slot').value); });
  $('file-input').addEventListener('change', () => {
    const file = $('file-input').files[0];
    $('file-input').value = '';
    if (file) openFile(file);
  });
  $('import-input').addEventListener('change', () => {
    const file = $('import-input').files[0];
    $('import-input').value = '';
    if (file) importSave(file);
  });
  $('pause-button').addEventListener('click', togglePause);
  $('reset-button').addEventListener('click', reset);
  $('save-state').addEventListener('click', saveState);
  $('load-state').addEventListener('click', loadState);
  const fast = $('fast-forward');
  fast.addEventListener('pointerdown', (event) => {
    fast.setPointerCapture(event.pointerId);
    setFastForward('button', true);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
    fast.addEventListener(type, () => setFastForward('button', false));
  const menu = $('more-menu');
  $('more-button').addEventListener('click', () => {
    menu.hidden = !menu.hidden;
    $('more-button').setAttribute('aria-expanded', String(!menu.hidden));
  });
  const menuCommands = {
    'demo-gb': () => startDemo(0),
    'demo-gg': () => startDemo(1),
    'export-battery': exportBattery,
    'export-state': exportState,
    'import-save': () => $('import-input').click(),
    keys: () => {
      fillKeysTable();
      $('keys-dialog').showModal();
    },
    touch: () => {
      const on = !document.body.classList.contains('touch');
      localStorage.setItem('tavrix-touch', on ? 'on' : 'off');
      setTouchControls(on);
    },
  };
  menu.addEventListener('click', (event) => {
    const command = event.target.dataset.command;
    if (!command) return;
    menu.hidden = true;
    menuCommands[command]();
  });
  $('keys-defaults').addEventListener('click', () => {
    keys.restoreDefaults();
    fillKeysTable();
  });
  $('keys-dialog').addEventListener('close', () => { listening = null; });

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', () => {
    keys.held.clear();
    touch.releaseAll();
    setFastForward('key', false);
  });
  document.addEventListener('pointerdown', () => startSound(), { capture: true });
  // No page zoom by pinching or double taps while playing.
  document.addEventListener('gesturestart', (event) => event.preventDefault());
  document.addEventListener('dblclick', (event) => event.preventDefault());
  document.addEventListener('touchmove', (event) => { if (event.touches.length > 1) event.preventDefault(); },
                            { passive: false });

  let dragDepth = 0;
  window.addEventListener('dragenter', (event) => {
    event.preventDefault();
    dragDepth++;
    $('drop-hint').hidden = false;
  });
  window.addEventListener('dragleave', () => {
    if (--dragDepth <= 0) {
      dragDepth = 0;
      $('drop-hint').hidden = true;
    }
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    $('drop-hint').hidden = true;
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      flushBattery();
      if (!paused) {
        hiddenPause = true;
        setPaused(true);
      }
    } else if (hiddenPause) {
      hiddenPause = false;
      setPaused(false);
    }
  });
  window.addEventListener('pagehide', () => flushBattery());
  setInterval(() => { if (!paused) flushBattery(); }, 1000);

  new ResizeObserver(fitPicture).observe($('stage'));
  const kept = localStorage.getItem('tavrix-touch');
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  setTouchControls(kept ? kept === 'on' : touchScreen);
}

// ---- the scripted run (?frames=N) ------------------------------------------

async function pictureSha256() {
  const width = core._web_picture_width(), height = core._web_picture_height();
  const rgba = new Uint8Array(core.HEAPU8.buffer, core._web_picture(), width * height * 4);
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4) {
    rgb[o++] = rgba[i];
    rgb[o++] = rgba[i + 1];
    rgb[o++] = rgba[i + 2];
  }
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function nextEvent(target, types) {
  return new Promise((resolve) => {
    const done = () => {
      for (const type of types) target.removeEventListener(type, done, true);
      setTimeout(resolve, 0);  // after the page's own handlers have seen it
    };
    for (const type of types) target.addEventListener(type, done, true);
  });
}

// N frames as fast as they run, silent; with &wait=K the run stops after K
// frames until a key or a touch, and goes on with what is held then.
async function runScript(frames, wait) {
  const result = $('picture-sha256');
  if (!game) {
    result.textContent = 'no game';
    document.title = 'done';
    return;
  }
  let milliseconds = 0;
  const run = (count) => {
    const start = performance.now();
    for (let i = 0; i < count; i++) runFrame(padBits(), true, false);
    milliseconds += performance.now() - start;
  };
  const first = wait >= 0 ? Math.min(wait, frames) : frames;
  run(first);
  if (wait >= 0) {
    draw();
    document.title = 'waiting';
    await nextEvent(window, ['keydown', 'pointerdown']);
    run(frames - first);
  }
  draw();
  // A scripted run ends as a quit game does: its battery written.
  await flushBattery();
  result.textContent = await pictureSha256();
  result.dataset.frames = String(frames);
  result.dataset.milliseconds = milliseconds.toFixed(1);
  document.title = 'done';
}

// ---- start -----------------------------------------------------------------

// How the run goes, for a look from the browser's console or a test.
window.tavrix = {
  status: () => ({
    game: game ? game.name : null,
    paused,
    framesRun,
    soundRunning: sound.running,
    soundQueuedMs: (sound.queuedSamples() / kSampleRate) * 1000,
    soundLatencyMs: sound.latency() * 1000,
    soundGaps: sound.gaps,
  }),
};

async function main() {
  setUpPage();
  core = await TavrixCore();
  if (params.has('game')) {
    const url = params.get('game');
    const response = await fetch(url);
    const name = decodeURIComponent(url.split('/').pop());
    await startFile(name, new Uint8Array(await response.arrayBuffer()), { remember: false });
  } else if (params.has('demo')) {
    await startDemo(params.get('demo') === 'gg' ? 1 : 0);
  } else {
    const last = await storage.readLastGame().catch(() => null);
    if (!last || !(await startFile(last.name, last.bytes))) await startDemo(0);
  }
  if (params.has('frames')) {
    $('sound-hint').classList.add('gone');
    await runScript(Math.max(0, Number(params.get('frames')) | 0), params.has('wait') ? Number(params.get('wait')) | 0 : -1);
    return;
  }
  if (game) draw();
  requestAnimationFrame(tick);
}

main();
