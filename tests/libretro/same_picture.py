#!/usr/bin/env python3
"""Tells whether two PNG screenshots show the same picture.

  same_picture.py A.png B.png   -> "same", or what differs (exit status 1)

The pictures are RGB565 at the source: each channel is compared at the bits
it has there (5, 6 and 5), so that a front end that widens the channels in
its own way still shows the same picture.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from window_shot import read_png  # noqa: E402


def rgb565(pixel):
    r, g, b = pixel
    return (r >> 3, g >> 2, b >> 3)


def main():
    first, second = read_png(sys.argv[1]), read_png(sys.argv[2])
    if first[:2] != second[:2]:
        print("sizes differ: %dx%d and %dx%d" % (first[0], first[1], second[0], second[1]))
        return 1
    width, height = first[:2]
    differing = [(x, y) for y in range(height) for x in range(width)
                 if rgb565(first[2][y][x]) != rgb565(second[2][y][x])]
    if differing:
        x, y = differing[0]
        print("%d of %d pixels differ, the first at %d,%d: %s and %s" %
              (len(differing), width * height, x, y, first[2][y][x], second[2][y][x]))
        return 1
    print("same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
