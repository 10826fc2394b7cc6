#!/usr/bin/env python3
"""Checks a recorded square-wave tone for gaps and phase jumps.

  tone_check.py RECORDING.raw MIN_SECONDS

RECORDING.raw: 16-bit little-endian mono at 44,100 samples a second. The
tone is found by the 10 ms windows that hold a few cycles of it, and timed
by its rising edges (with hysteresis, so that a flat silence at any level
makes none). From the first edge to the last every edge must
follow the one before after one period, give or take a few samples: a
dropped or repeated block of sound moves the phase, and a gap leaves a long
interval. Prints the tone's figures; exits 1 when the check fails.
"""
import array
import sys

RATE = 44100
TOLERANCE = 3  # samples: the edges of a square wave sampled at 44,100 wander by one


WINDOW = 441  # 10 ms


def crossings(samples, low, high):
    """Indices where the signal rises through the middle of low..high, with
    hysteresis so that a flat stretch at any level makes none."""
    mid = (low + high) / 2
    below, above = mid - (high - low) / 4, mid + (high - low) / 4
    edges = []
    armed = False
    for index, value in enumerate(samples):
        if value < below:
            armed = True
        elif armed and value > above:
            edges.append(index)
            armed = False
    return edges


def tone_span(samples):
    """The first and last 10 ms window that holds the tone (a few cycles of
    a large swing, unlike a step between two silences), and the tone's
    lowest and highest levels."""
    first = last = None
    low, high = None, None
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        window = samples[start:start + WINDOW]
        w_low, w_high = min(window), max(window)
        if w_high - w_low < 2000 or len(crossings(window, w_low, w_high)) < 3:
            continue
        if first is None:
            first = start
        last = start + WINDOW
        low = w_low if low is None else min(low, w_low)
        high = w_high if high is None else max(high, w_high)
    return first, last, low, high


def main():
    path, min_seconds = sys.argv[1], float(sys.argv[2])
    samples = array.array("h")
    with open(path, "rb") as raw:
        samples.frombytes(raw.read())
    if sys.byteorder != "little":
        samples.byteswap()
    first, last, low, high = tone_span(samples)
    if first is None:
        print("tone_check: no tone in %d samples" % len(samples))
        return 1
    edges = [first + i for i in crossings(samples[first:last], low, high)]
    intervals = [b - a for a, b in zip(edges, edges[1:])]
    period = sorted(intervals)[len(intervals) // 2]
    seconds = (edges[-1] - edges[0]) / RATE
    bad = [(edges[i], d) for i, d in enumerate(intervals) if abs(d - period) > TOLERANCE]
    print("tone_check: %.2f s of tone at %.1f Hz (period %d samples, intervals %d to %d), levels %d to %d, "
          "%d phase jumps or gaps" % (seconds, RATE / (sum(intervals) / len(intervals)), period,
                                      min(intervals), max(intervals), low, high, len(bad)))
    for at, interval in bad[:10]:
        print("  at %.3f s: %d samples from the edge before" % (at / RATE, interval))
    if bad:
        return 1
    if seconds < min_seconds:
        print("tone_check: the tone lasted %.2f s, less than %.1f s" % (seconds, min_seconds))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
