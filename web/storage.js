// The browser's keeping of saves: battery files and state slots by the
// desktop's file names ("<stem>.sav", "<stem>.sv1" ...), so a file exported
// here is one the desktop program reads, and back; and the last game chosen,
// to start again after a reload.

const kDatabase = 'tavrix';
const kSaves = 'saves';
const kSession = 'session';

let opened = null;

function database() {
  if (!opened) {
    opened = new Promise((resolve, reject) => {
      const request = indexedDB.open(kDatabase, 1);
      request.onupgradeneeded = () => {
        request.result.createObjectStore(kSaves);
        request.result.createObjectStore(kSession);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  return opened;
}

async function run(store, mode, work) {
  const db = await database();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(store, mode);
    const request = work(transaction.objectStore(store));
    transaction.oncomplete = () => resolve(request ? request.result : undefined);
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

// A save file's bytes (Uint8Array), or null when there is none.
export async function readSave(name) {
  const value = await run(kSaves, 'readonly', (store) => store.get(name));
  return value ? new Uint8Array(value) : null;
}

export function writeSave(name, bytes) {
  const copy = bytes.slice().buffer;
  return run(kSaves, 'readwrite', (store) => store.put(copy, name));
}

export function saveNames() { return run(kSaves, 'readonly', (store) => store.getAllKeys()); }

// The last game chosen: { name, bytes } or null.
export async function readLastGame() {
  const value = await run(kSession, 'readonly', (store) => store.get('last-game'));
  return value ? { name: value.name, bytes: new Uint8Array(value.bytes) } : null;
}

export function writeLastGame(name, bytes) {
  const record = { name, bytes: bytes.slice().buffer };
  return run(kSession, 'readwrite', (store) => store.put(record, 'last-game'));
}

export function forgetLastGame() { return run(kSession, 'readwrite', (store) => store.delete('last-game')); }
