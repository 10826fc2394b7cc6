// The player's hands: keys (rebindable, kept in the browser), game
// controllers through the Gamepad interface, and the on-screen controls of
// touch screens. Each gives console buttons in the machines' pad order and
// the page's own commands.

export const Pad = { up: 0x01, down: 0x02, left: 0x04, right: 0x08, a: 0x10, b: 0x20, select: 0x40, start: 0x80 };

// Every binding: its action, what the page shows, its default keys
// (KeyboardEvent.code). Commands stay off the keys browsers keep (F5, F11,
// F12, Tab, Escape).
export const kActions = [
  { action: 'up', label: 'Up', keys: ['ArrowUp'] },
  { action: 'down', label: 'Down', keys: ['ArrowDown'] },
  { action: 'left', label: 'Left', keys: ['ArrowLeft'] },
  { action: 'right', label: 'Right', keys: ['ArrowRight'] },
  { action: 'a', label: 'A', keys: ['KeyX', 'Digit1'] },
  { action: 'b', label: 'B', keys: ['KeyZ', 'Digit2'] },
  { action: 'select', label: 'Select', keys: ['ShiftRight', 'Digit3'] },
  { action: 'start', label: 'Start', keys: ['Enter', 'Digit4'] },
  { action: 'pause', label: 'Pause', keys: ['KeyP', 'Digit0'] },
  { action: 'reset', label: 'Reset', keys: ['KeyR', 'Digit7'] },
  { action: 'saveState', label: 'Save state', keys: ['F2'] },
  { action: 'loadState', label: 'Load state', keys: ['F4'] },
  { action: 'previousSlot', label: 'Previous slot', keys: ['Minus'] },
  { action: 'nextSlot', label: 'Next slot', keys: ['Equal'] },
  { action: 'fastForward', label: 'Fast-forward (held)', keys: ['Space'] },
];

const kBindingsKey = 'tavrix-keys';

// "KeyX" -> "X", "ArrowUp" -> "Cursor Up", "ShiftRight" -> "Right Shift".
export function keyName(code) {
  if (!code) return '—';
  if (code.startsWith('Key')) return code.slice(3);
  if (code.startsWith('Digit')) return code.slice(5);
  if (code.startsWith('Arrow')) return `Cursor ${code.slice(5)}`;
  if (code.startsWith('Numpad')) return `Keypad ${code.slice(6)}`;
  const sided = /^(Shift|Control|Alt|Meta)(Left|Right)$/.exec(code);
  if (sided) return `${sided[2]} ${sided[1] === 'Control' ? 'Ctrl' : sided[1]}`;
  const named = { Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'",
                  Comma: ',', Period: '.', Slash: '/', Backslash: '\\', Backquote: '`' };
  return named[code] || code;
}

// Keys browsers keep for themselves: never bound.
export function isReservedKey(code) { return ['F5', 'F11', 'F12', 'Tab', 'Escape'].includes(code); }

export class Keys {
  constructor() {
    this.bindings = {};
    for (const { action, keys } of kActions) this.bindings[action] = [...keys];
    try {
      const kept = JSON.parse(localStorage.getItem(kBindingsKey) || '{}');
      for (const action of Object.keys(this.bindings))
        if (Array.isArray(kept[action])) this.bindings[action] = kept[action].slice(0, 2);
    } catch (error) {
      // A damaged record leaves the defaults.
    }
    this.held = new Set();
  }

  // A key bound to one action only: taken away from any other.
  bind(action, index, code) {
    for (const keys of Object.values(this.bindings))
      for (let i = 0; i < keys.length; i++) if (keys[i] === code) keys[i] = '';
    this.bindings[action][index] = code;
    localStorage.setItem(kBindingsKey, JSON.stringify(this.bindings));
  }

  restoreDefaults() {
    for (const { action, keys } of kActions) this.bindings[action] = [...keys];
    localStorage.removeItem(kBindingsKey);
  }

  actionFor(code) {
    for (const [action, keys] of Object.entries(this.bindings)) if (keys.includes(code)) return action;
    return null;
  }

  // The console buttons the held keys press.
  padBits() {
    let bits = 0;
    for (const code of this.held) {
      const action = this.actionFor(code);
      if (action in Pad) bits |= Pad[action];
    }
    return bits;
  }
}

// Standard-mapping controllers: the pad, the south face button as A and the
// east one as B (as the desktop maps them), Back, Start; the left stick too.
export function gamepadState() {
  let bits = 0;
  let fastForward = false;
  let guide = false;
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (const pad of pads) {
    if (!pad || !pad.connected) continue;
    const down = (i) => pad.buttons[i] && pad.buttons[i].pressed;
    if (down(12)) bits |= Pad.up;
    if (down(13)) bits |= Pad.down;
    if (down(14)) bits |= Pad.left;
    if (down(15)) bits |= Pad.right;
    if (down(0)) bits |= Pad.a;
    if (down(1)) bits |= Pad.b;
    if (down(8)) bits |= Pad.select;
    if (down(9)) bits |= Pad.start;
    if (down(7)) fastForward = true;
    if (down(16)) guide = true;
    const [x = 0, y = 0] = pad.axes;
    if (y < -0.5) bits |= Pad.up;
    if (y > 0.5) bits |= Pad.down;
    if (x < -0.5) bits |= Pad.left;
    if (x > 0.5) bits |= Pad.right;
  }
  return { bits, fastForward, guide };
}

// The on-screen controls: each touch presses what is under it, a touch that
// slides from one button to another follows it, and the direction pad reads
// the angle from its centre (diagonals included).
export class TouchControls {
  constructor(element, onFirstTouch) {
    this.element = element;
    this.touches = new Map();  // pointerId -> console bits
    const update = (event) => {
      if (event.pointerType === 'mouse' && event.buttons === 0) {
        this.touches.delete(event.pointerId);
      } else {
        this.touches.set(event.pointerId, this.bitsAt(event.clientX, event.clientY));
      }
      this.show();
      event.preventDefault();
    };
    element.addEventListener('pointerdown', (event) => {
      onFirstTouch();
      element.setPointerCapture(event.pointerId);
      update(event);
    });
    element.addEventListener('pointermove', (event) => {
      if (this.touches.has(event.pointerId)) update(event);
    });
    const end = (event) => {
      this.touches.delete(event.pointerId);
      this.show();
    };
    element.addEventListener('pointerup', end);
    element.addEventListener('pointercancel', end);
    element.addEventListener('lostpointercapture', end);
    element.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  bitsAt(x, y) {
    const target = document.elementFromPoint(x, y);
    const control = target && target.closest('[data-button], .dpad');
    if (!control || !this.element.contains(control)) return 0;
    if (control.dataset.button) return Pad[control.dataset.button] || 0;
    const box = control.getBoundingClientRect();
    const dx = x - (box.left + box.width / 2);
    const dy = y - (box.top + box.height / 2);
    if (Math.hypot(dx, dy) < box.width * 0.12) return 0;  // the dead centre
    const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));  // -4..4, 0 = right
    const directions = { 0: Pad.right, 1: Pad.right | Pad.down, 2: Pad.down, 3: Pad.down | Pad.left,
                         4: Pad.left, '-4': Pad.left, '-3': Pad.left | Pad.up, '-2': Pad.up, '-1': Pad.up | Pad.right };
    return directions[sector];
  }

  padBits() {
    let bits = 0;
    for (const held of this.touches.values()) bits |= held;
    return bits;
  }

  // The pressed look of what is held.
  show() {
    const bits = this.padBits();
    for (const button of this.element.querySelectorAll('[data-button]'))
      button.classList.toggle('held', (bits & Pad[button.dataset.button]) !== 0);
    for (const [name, mask] of Object.entries(Pad))
      this.element.classList.toggle(`dpad-${name}`, ['up', 'down', 'left', 'right'].includes(name) && (bits & mask) !== 0);
  }

  releaseAll() {
    this.touches.clear();
    this.show();
  }
}
