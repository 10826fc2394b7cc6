#!/usr/bin/env python3
"""Reads an X window dump (xwd) of the Tavrix window and tells which screen
it shows, or converts it to PNG.

  window_shot.py classify SHOT.xwd   -> idle | menu | dialog | game | paused | unknown
  window_shot.py png SHOT.xwd OUT.png
"""
import struct
import sys
import zlib

DISPLAY_WIDTH, DISPLAY_HEIGHT = 176, 220


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    masks = fields[14:17]
    if bits_per_pixel != 32:
        raise SystemExit("window_shot: only 32-bit dumps are read (got %d)" % bits_per_pixel)
    start = header_size + ncolors * 12
    pixels = data[start:start + bytes_per_line * height]
    order = "<" if byte_order == 0 else ">"

    def shift_of(mask):
        s = 0
        while mask and not (mask >> s) & 1:
            s += 1
        return s

    shifts = [shift_of(m) for m in masks]

    def pixel(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return (0, 0, 0)
        (v,) = struct.unpack_from(order + "I", pixels, y * bytes_per_line + x * 4)
        return tuple((v & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel


def display_geometry(width, height):
    """The display's scale and the menu bar's height above it."""
    scale = max(1, width // DISPLAY_WIDTH)
    return scale, max(0, height - DISPLAY_HEIGHT * scale)


def display_pixel(pixel, geometry, x, y):
    scale, menu_bar = geometry
    return pixel(x * scale + scale // 2, menu_bar + y * scale + scale // 2)


def is_white(p):
    return min(p) > 230


def is_black(p):
    return max(p) < 8


def is_grey(p):
    return 10 <= max(p) <= 90 and max(p) - min(p) < 30


def is_yellow(p):
    return p[0] > 200 and p[1] > 150 and p[2] < 100


def classify(path):
    width, height, pixel = read_xwd(path)
    g = display_geometry(width, height)
    area = [display_pixel(pixel, g, x, y) for y in range(0, 220, 4) for x in range(0, 176, 4)]
    top = [display_pixel(pixel, g, x, y) for y in range(0, 30, 3) for x in range(0, 176, 4)]
    picture = [display_pixel(pixel, g, x, y) for y in range(38, 182, 4) for x in range(8, 168, 4)]
    # Where the pop-ups open: the display's top left, white on the idle screen.
    popup = [display_pixel(pixel, g, x, y) for y in range(3, 9) for x in range(1, 61)]

    def share(points, test):
        return sum(1 for p in points if test(p)) / len(points)

    if share(area, is_grey) > 0.5:
        return "dialog"
    if share(popup, lambda p: not is_white(p)) > 0.4 and share(top, is_white) > 0.5:
        return "menu"
    if share(top, is_white) > 0.8:
        return "idle"
    if share(area, is_black) > 0.7 and sum(1 for p in area if is_yellow(p)) >= 3:
        return "paused"
    if share(top, is_black) > 0.8 and share(picture, lambda p: not is_black(p)) > 0.3:
        return "game"
    return "unknown"


def write_png(path, out):
    width, height, pixel = read_xwd(path)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        block = kind + body
        return struct.pack(">I", len(body)) + block + struct.pack(">I", zlib.crc32(block) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "classify":
        print(classify(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "png":
        write_png(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
