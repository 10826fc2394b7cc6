// Small cartridges, archives and picture reading for the page tests.
import { createHash } from 'node:crypto';
import { deflateRawSync, inflateSync } from 'node:zlib';

// A 32 KB Game Boy image: `code` at 0x150 (entered from 0x100), the header's
// cartridge type and RAM size, and its header checksum (wrong on purpose
// when `badChecksum`).
export function gameBoyImage({ code, type = 0x00, ramSize = 0x00, title = 'PAGE TEST', badChecksum = false }) {
  const image = new Uint8Array(32 * 1024);
  image.set([0x00, 0xc3, 0x50, 0x01], 0x100);  // nop; jp 0x0150
  image.set(Buffer.from(title, 'latin1').subarray(0, 15), 0x134);
  image[0x147] = type;
  image[0x148] = 0x00;
  image[0x149] = ramSize;
  let sum = 0;
  for (let at = 0x134; at <= 0x14c; at++) sum = (sum - image[at] - 1) & 0xff;
  image[0x14d] = badChecksum ? (sum ^ 0x5a) : sum;
  image.set(code, 0x150);
  return image;
}

// Shows the whole screen in shade 3 while A is held, in shade 0 otherwise
// (the background palette written from the joypad's button row, the
// background all tile 0).
export const kButtonProgram = [
  0x3e, 0x10,        // 0150 ld a,0x10        select the button row
  0xe0, 0x00,        // 0152 ldh (0x00),a
  0xf0, 0x00,        // 0154 ldh a,(0x00)
  0xf0, 0x00,        // 0156 ldh a,(0x00)     read twice: the row settles
  0xe6, 0x01,        // 0158 and 0x01         A, 0 when held
  0x28, 0x04,        // 015A jr z,0x0160
  0x3e, 0x00,        // 015C ld a,0x00
  0x18, 0x02,        // 015E jr 0x0162
  0x3e, 0xff,        // 0160 ld a,0xff
  0xe0, 0x47,        // 0162 ldh (0x47),a     BGP
  0x18, 0xea,        // 0164 jr 0x0150
];

// Counts its runs in battery RAM: the byte at 0xA000 becomes the background
// palette and is written back one higher, so each run shows the next shade.
export const kRunCounterProgram = [
  0x3e, 0x0a,        // 0150 ld a,0x0a
  0xea, 0x00, 0x00,  // 0152 ld (0x0000),a    cartridge RAM on
  0xfa, 0x00, 0xa0,  // 0155 ld a,(0xa000)
  0xe0, 0x47,        // 0158 ldh (0x47),a
  0x3c,              // 015A inc a
  0xea, 0x00, 0xa0,  // 015B ld (0xa000),a
  0x18, 0xfe,        // 015E jr 0x015E
];

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// A ZIP archive of `entries` ([{ name, bytes }]), each deflated.
export function zipArchive(entries) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const { name, bytes } of entries) {
    const packed = deflateRawSync(bytes);
    const nameBytes = Buffer.from(name);
    const fields = (header) => {
      header.writeUInt16LE(20, 4);
      header.writeUInt16LE(8, 8);  // deflate
      header.writeUInt32LE(crc32(bytes), 14);
      header.writeUInt32LE(packed.length, 18);
      header.writeUInt32LE(bytes.length, 22);
      header.writeUInt16LE(nameBytes.length, 26);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    fields(local);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    fields(central.subarray(2));
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const endRecord = Buffer.alloc(22);
  endRecord.writeUInt32LE(0x06054b50, 0);
  endRecord.writeUInt16LE(entries.length, 8);
  endRecord.writeUInt16LE(entries.length, 10);
  endRecord.writeUInt32LE(directory.length, 12);
  endRecord.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, endRecord]);
}

// The SHA-256 (hex) of an 8-bit RGB PNG's pixels, row by row.
export function pngPixelSha256(png) {
  let at = 8, width = 0, height = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not an 8-bit RGB PNG without interlace');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? out[x - 3] : 0, b = above[x], c = x >= 3 ? above[x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = (line[x] + predicted) & 0xff;
    }
  }
  return createHash('sha256').update(pixels).digest('hex');
}
