#!/usr/bin/python3
# An independent evaluation of the curve editor's samples of one translation channel, in float32:
# spline tangents from the keys (the end keys of a layer that does not loop are their own outer
# neighbours), then one cubic Hermite value per frame between consecutive keys.
#
# Reads from standard input a line of key times, a line of key values (the keys of the curve, not
# the closing entry), a line of the cached samples (one per frame from the first key on), a line of
# the cached incoming tangents and a line of the cached outgoing tangents; prints the largest
# difference of the samples and of the tangents from this evaluation.
#
# Run with Debian's python3 and python3-numpy: /usr/bin/python3 curve_hermite.py < data
import sys

import numpy as np


def read_line(kind):
    return np.array([kind(x) for x in sys.stdin.readline().split()])


times = read_line(int)
values = read_line(float).astype(np.float32)
samples = read_line(float).astype(np.float32)
cached_in = read_line(float).astype(np.float32)
cached_out = read_line(float).astype(np.float32)

n = len(times)
tangent_in = np.zeros(n, dtype=np.float32)
tangent_out = np.zeros(n, dtype=np.float32)
for c in range(n):
    p = max(c - 1, 0)
    q = min(c + 1, n - 1)
    span = np.float32(times[q] - times[p])
    if span == 0:
        continue
    rise = values[q] - values[p]
    tangent_in[c] = rise * np.float32(times[c] - times[p]) / span
    tangent_out[c] = rise * np.float32(times[q] - times[c]) / span

expected = np.zeros(times[-1] - times[0] + 1, dtype=np.float32)
for k in range(n - 1):
    length = times[k + 1] - times[k]
    frames = np.arange(times[k], times[k + 1] + 1)
    t = ((frames - times[k]) / np.float32(length)).astype(np.float32)
    t2 = t * t
    t3 = t2 * t
    h00 = np.float32(2) * t3 - np.float32(3) * t2 + np.float32(1)
    h10 = t3 - np.float32(2) * t2 + t
    h01 = np.float32(-2) * t3 + np.float32(3) * t2
    h11 = t3 - t2
    segment = h00 * values[k] + h10 * tangent_out[k] + h01 * values[k + 1] + h11 * tangent_in[k + 1]
    expected[frames - times[0]] = segment.astype(np.float32)

if len(samples) != len(expected):
    print("sample count %d, expected %d" % (len(samples), len(expected)))
    sys.exit(1)
print("%.9g %.9g" % (np.max(np.abs(samples - expected)),
                     max(np.max(np.abs(cached_in[:n] - tangent_in)), np.max(np.abs(cached_out[:n] - tangent_out)))))
