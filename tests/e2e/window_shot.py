#!/usr/bin/env python3
"""Reads an X window dump (xwd) of the Tavrix window and tells which screen
it shows, checks where the picture lies, or converts it to PNG.

  window_shot.py classify SHOT.xwd [WxH]   -> idle | menu | dialog | game | paused | unknown
  window_shot.py picture SHOT.xwd PNG [fit] -> "ok" when the window shows the PNG's
                                               picture where the scaling rule puts it,
                                               black around it; else what differs
  window_shot.py rect SHOT.xwd WxH [fit]    -> the picture's rectangle: x y width height
  window_shot.py size SHOT.xwd              -> the window's width height and menu bar height
  window_shot.py png SHOT.xwd OUT.png

WxH is the picture a running game shows: 160x144 (the default) or 256x192.
The window shows the whole display (176 x 220) when no game runs, when it is
paused and under a dialog; a running game's picture area otherwise; both by
the largest whole multiple that fits below the menu bar (or scaled to fit),
centred.
"""
import struct
import sys
import zlib

DISPLAY = (176, 220)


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


def read_png(path):
    """An 8-bit RGB or RGBA PNG (as stb and the tests write them): width,
    height and rows of (r, g, b)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("window_shot: %s is not a PNG" % path)
    at, idat, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit("window_shot: only 8-bit RGB(A) PNGs are read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def is_white(p):
    return min(p) > 230


def is_black(p):
    return max(p) < 8


def is_grey(p):
    return 10 <= max(p) <= 90 and max(p) - min(p) < 30


def is_yellow(p):
    return p[0] > 200 and p[1] > 150 and p[2] < 100


def is_popup(p):
    # A pop-up's plain background or its highlighted first entry.
    plain = 10 <= max(p) <= 24 and max(p) - min(p) < 4
    return plain or (abs(p[0] - 30) < 8 and abs(p[1] - 56) < 8 and abs(p[2] - 87) < 8)


def is_bar(p):
    # ImGui's menu bar background.
    return abs(p[0] - 62) < 8 and abs(p[1] - 62) < 8 and abs(p[2] - 71) < 8


def menu_bar_height(width, height, pixel):
    """The menu bar spans the window's width: the rows at the top whose right
    end has its colour."""
    y = 0
    while y < height and is_bar(pixel(width - 1, y)):
        y += 1
    return y


def scaled_rect(window_width, window_height, top, source_width, source_height, fit=False):
    """The scaling rule, as the program has it."""
    area_width, area_height = max(window_width, 0), max(window_height - top, 0)
    if fit:
        if area_width * source_height <= area_height * source_width:
            width, height = area_width, area_width * source_height // source_width
        else:
            width, height = area_height * source_width // source_height, area_height
    else:
        scale = max(1, min(area_width // source_width, area_height // source_height))
        width, height = source_width * scale, source_height * scale
    return ((area_width - width) // 2, top + (area_height - height) // 2, width, height)


class Shot:
    def __init__(self, path, fit=False):
        self.width, self.height, self.pixel = read_xwd(path)
        self.top = menu_bar_height(self.width, self.height, self.pixel)
        self.fit = fit

    def rect(self, source):
        return scaled_rect(self.width, self.height, self.top, source[0], source[1], self.fit)

    def sampler(self, source):
        """Pixel (x, y) of a source shown by the rule: the centre of its block."""
        left, top, width, height = self.rect(source)

        def at(x, y):
            return self.pixel(left + (2 * x + 1) * width // (2 * source[0]),
                              top + (2 * y + 1) * height // (2 * source[1]))

        return at

    def outside(self, source, step=7):
        """Points of the window below the menu bar and outside the shown source."""
        left, top, width, height = self.rect(source)
        points = []
        for y in range(self.top + 1, self.height, step):
            for x in range(0, self.width, step):
                if not (left - 1 <= x <= left + width and top - 1 <= y <= top + height):
                    points.append(self.pixel(x, y))
        return points


def share(points, test):
    return sum(1 for p in points if test(p)) / len(points) if points else 0.0


def classify(path, picture=(160, 144)):
    shot = Shot(path)
    display = shot.sampler(DISPLAY)
    area = [display(x, y) for y in range(0, 220, 4) for x in range(0, 176, 4)]
    top = [display(x, y) for y in range(0, 30, 3) for x in range(0, 176, 4)]
    # The pop-ups open at the window's left below the bar; their first entry
    # is highlighted, the ones below stand on the plain background.
    popup = [shot.pixel(x, shot.top + y) for y in range(2, 40, 3) for x in range(60, 100, 3)]
    around_display = shot.outside(DISPLAY)
    game = shot.sampler(picture)
    frame = [game(x, y) for y in range(0, picture[1], 4) for x in range(0, picture[0], 4)]
    around_picture = shot.outside(picture)

    if share(popup, is_popup) > 0.5:
        return "menu"
    # The pause: its yellow banner over the game's picture, dimmed (grey
    # where the picture was light), not a black screen.
    if sum(1 for p in area if is_yellow(p)) >= 3 and share(area, is_grey) > 0.3:
        return "paused"
    if share(area, is_grey) > 0.5:
        return "dialog"
    if share(top, is_white) > 0.8 and (not around_display or share(around_display, is_black) > 0.95):
        return "idle"
    if share(frame, lambda p: not is_black(p)) > 0.3 and (not around_picture or share(around_picture, is_black) > 0.95):
        return "game"
    return "unknown"


def check_picture(path, png, fit=False):
    """The PNG's picture where the rule puts it, black around it."""
    shot = Shot(path, fit)
    width, height, rows = read_png(png)
    at = shot.sampler((width, height))
    worst = 0
    for y in range(height):
        for x in range(width):
            worst = max(worst, max(abs(a - b) for a, b in zip(at(x, y), rows[y][x])))
    if worst > 8:
        return "the window's picture differs from %s by up to %d" % (png, worst)
    around = shot.outside((width, height), 3)
    if around and share(around, is_black) < 0.999:
        return "the space around the picture is not black"
    return "ok"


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


def parse_size(text):
    w, h = text.lower().split("x")
    return int(w), int(h)


if __name__ == "__main__":
    args = sys.argv[1:]
    fit = "fit" in args
    args = [a for a in args if a != "fit"]
    if len(args) in (2, 3) and args[0] == "classify":
        print(classify(args[1], parse_size(args[2]) if len(args) == 3 else (160, 144)))
    elif len(args) == 3 and args[0] == "picture":
        print(check_picture(args[1], args[2], fit))
    elif len(args) == 3 and args[0] == "rect":
        print(*Shot(args[1], fit).rect(parse_size(args[2])))
    elif len(args) == 3 and args[0] == "blended":
        # The share of in-between greys in the picture's top rows (the demo's
        # black and white checkered border): none with sharp pixels, many
        # where smooth scaling blends neighbours.
        shot = Shot(args[1])
        left, top, width, height = shot.rect(parse_size(args[2]))
        points = [shot.pixel(left + x, top + y) for y in range(height // 20) for x in range(width)]
        print("%.3f" % share(points, lambda p: 40 < max(p) < 215))
    elif len(args) == 2 and args[0] == "size":
        shot = Shot(args[1])
        print(shot.width, shot.height, shot.top)
    elif len(args) == 3 and args[0] == "png":
        write_png(args[1], args[2])
    else:
        raise SystemExit(__doc__)
