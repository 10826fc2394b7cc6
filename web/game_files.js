// A chosen file to a game image: the console by the name's extension, ZIP
// archives by their first entry that names a game image, and every failure
// told as the desktop program tells it.

export const kMaxImageBytes = 8 * 1024 * 1024;

// The machines' console numbers (core/machine_face.h).
export const Console = { GameGear: 0, MasterSystem: 1, GameBoy: 2 };

export function consoleForName(name) {
  const lower = name.toLowerCase();
  if (lower.endsWith('.gg')) return Console.GameGear;
  if (lower.endsWith('.sms')) return Console.MasterSystem;
  if (lower.endsWith('.gb') || lower.endsWith('.gbc')) return Console.GameBoy;
  return null;
}

export function isArchiveName(name) { return name.toLowerCase().endsWith('.zip'); }

export class LoadFailure extends Error {}

export function loadFailureText(name, reason) { return `Unable to load game ROM image ${name}: ${reason}`; }

function tooLarge(bytes) { return `larger than 8 MiB (${bytes} bytes)`; }

// The image in `bytes` (a Uint8Array) of a file called `name`:
// { console, bytes, entry } or a thrown LoadFailure with the whole message.
export async function gameFromFile(name, bytes) {
  const fail = (reason) => { throw new LoadFailure(loadFailureText(name, reason)); };
  if (!isArchiveName(name)) {
    const console = consoleForName(name);
    if (console === null) fail('not a game image (.gg, .sms, .gb, .gbc or .zip)');
    if (bytes.length === 0) fail('an empty file');
    if (bytes.length > kMaxImageBytes) fail(tooLarge(bytes.length));
    return { console, bytes, entry: name };
  }
  const entries = listArchive(bytes);
  if (!entries) fail('not a ZIP archive, or a damaged one');
  const entry = entries.find((e) => consoleForName(e.name) !== null);
  // As the desktop's Sega loader says it when the choice found nothing.
  if (!entry) fail('the archive holds no game image (.gg or .sms)');
  if (entry.size > kMaxImageBytes) fail(`${entry.name} is ${tooLarge(entry.size)}`);
  if (entry.size === 0) fail(`${entry.name} is an empty file`);
  const image = await readEntry(bytes, entry);
  if (typeof image === 'string') fail(`a damaged archive: ${image}`);
  return { console: consoleForName(entry.name), bytes: image, entry: entry.name };
}

// ZIP's central directory, in its own order: [{ name, method, packed, size,
// crc, local }], or null when there is none to be found.
function listArchive(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const kEndRecord = 0x06054b50, kEndBytes = 22;
  let end = -1;
  for (let at = bytes.length - kEndBytes; at >= 0 && at >= bytes.length - kEndBytes - 0xffff; at--) {
    if (view.getUint32(at, true) === kEndRecord) { end = at; break; }
  }
  if (end < 0) return null;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const decoder = new TextDecoder();
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) return null;
    const nameBytes = view.getUint16(at + 28, true);
    const extraBytes = view.getUint16(at + 30, true);
    const commentBytes = view.getUint16(at + 32, true);
    if (at + 46 + nameBytes > bytes.length) return null;
    entries.push({
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      packed: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      local: view.getUint32(at + 42, true),
      name: decoder.decode(bytes.subarray(at + 46, at + 46 + nameBytes)),
    });
    at += 46 + nameBytes + extraBytes + commentBytes;
  }
  return entries;
}

// The entry's bytes, checked against its size and CRC; a string says why not.
async function readEntry(bytes, entry) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = entry.local;
  if (at + 30 > bytes.length || view.getUint32(at, true) !== 0x04034b50) return 'bad zip file';
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const packed = bytes.subarray(start, Math.min(bytes.length, start + entry.packed));
  let image;
  if (entry.method === 0) {
    image = packed;
  } else if (entry.method === 8) {
    try {
      image = await inflate(packed, entry.size);
    } catch (error) {
      return 'data error';
    }
  } else {
    return 'bad zip file';
  }
  if (image.length < entry.size) return `${entry.name} ends early`;
  image = image.subarray(0, entry.size);
  if (crc32(image) !== entry.crc) return 'CRC error';
  return image.slice();
}

// Raw deflate data through the browser's own DecompressionStream, up to
// `limit` bytes (more is never needed).
async function inflate(packed, limit) {
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const reader = stream.getReader();
  const out = new Uint8Array(limit);
  let got = 0;
  for (;;) {
    let chunk;
    try {
      chunk = await reader.read();
    } catch (error) {
      // Input that ends early reads as an error too; what came is kept.
      if (got > 0 && got < limit) return out.subarray(0, got);
      throw error;
    }
    if (chunk.done) break;
    const room = Math.min(chunk.value.length, limit - got);
    out.set(chunk.value.subarray(0, room), got);
    got += room;
    if (got === limit) {
      reader.cancel();
      break;
    }
  }
  return out.subarray(0, got);
}

let crcTable = null;
export function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}
