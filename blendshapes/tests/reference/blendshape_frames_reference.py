#!/usr/bin/python3
"""Reference frames of blendshape tracks, computed independently with numpy.

Builds two tracks of 200 keys (one layer that loops, one that does not) with random times, values on
both axes in [-1, 1] and tangent types spline, linear, auto, clamped and stepped, some keys level
with their neighbour so that clamped slopes flatten. Computes each key's incoming and outgoing
slopes, then every frame: a stepped outgoing tangent holds the key's value, otherwise the cubic
Hermite segment between the keys, limited to [-1, 1]. Prints per track one "track" line (loop flag),
one "times" line, one "values" line (x and y per entry), one "modes" line (the two tangent mode words
per entry) and one "frames" line (the frame count, then x and y per frame). Run by the blendshape
tests with Debian's /usr/bin/python3.
"""

import numpy as np

SPLINE, LINEAR, AUTO, CLAMPED, STEPPED = 0, 1, 2, 3, 5
LEVEL = 0.01


def make_track(rng, keys, loop):
    gaps = rng.integers(1, 6, size=keys)
    times = np.concatenate([[0], np.cumsum(gaps)]).astype(np.int64) - 30
    values = rng.uniform(-1, 1, size=(keys + 1, 2))
    for i in range(1, keys + 1):
        if rng.random() < 0.2:
            values[i] = values[i - 1] + rng.uniform(-0.005, 0.005, size=2)
    values = np.clip(values, -1, 1).astype(np.float32).astype(np.float64)
    if loop:
        values[keys] = values[0]
    in_types = rng.choice([SPLINE, LINEAR, AUTO, CLAMPED], size=(keys + 1, 2))
    out_types = rng.choice([SPLINE, LINEAR, AUTO, CLAMPED, STEPPED], size=(keys + 1, 2))
    return times, values, in_types, out_types


def key_index(i, n, loop):
    """The usable key (0 .. n-2) a key position stands for."""
    if loop:
        return i % (n - 1)
    return min(max(i, 0), n - 2)


def key_time(times, i, loop):
    n = len(times)
    if not loop:
        return int(times[key_index(i, n, loop)])
    length = int(times[n - 1] - times[0])
    loops = i // (n - 1)
    return int(times[i - loops * (n - 1)]) + loops * length


def slopes(times, values, in_types, out_types, loop):
    n = len(times)
    s_in = np.zeros((n, 2))
    s_out = np.zeros((n, 2))
    for i in range(n - 1):
        p, x = key_index(i - 1, n, loop), key_index(i + 1, n, loop)
        tp, tc, tn = key_time(times, i - 1, loop), key_time(times, i, loop), key_time(times, i + 1, loop)
        d = tn - tp
        flat = abs(d) < 1e-5
        same = tp == tc
        for k in range(2):
            vp, vc, vn = values[p, k], values[i, k], values[x, k]
            it, ot = in_types[i, k], out_types[i, k]
            level_next = abs(vc - vn) < LEVEL
            level_prev = (not same) and abs(vc - vp) < LEVEL
            if (ot == CLAMPED and level_next) or (it == CLAMPED and level_prev) or flat:
                s_out[i, k] = 0.0
            elif ot == LINEAR:
                s_out[i, k] = vn - vc
            else:
                s_out[i, k] = (vn - vp) * (tn - tc) / d
            if (it == CLAMPED and (level_next or level_prev)) or flat:
                s_in[i, k] = 0.0
            elif it == LINEAR:
                s_in[i, k] = vc - vp
            else:
                s_in[i, k] = (vn - vp) * (tc - tp) / d
    return s_in.astype(np.float32).astype(np.float64), s_out.astype(np.float32).astype(np.float64)


def frames(times, values, out_types, s_in, s_out, loop):
    n = len(times)
    last = n - 1 if loop else n - 2
    count = int(times[last] - times[0]) + 1
    out = np.zeros((count, 2))
    for b in range(count):
        f = int(times[0]) + b
        j = int(np.searchsorted(times, f, side="right")) - 1
        if loop and j == n - 1:
            out[b] = values[0]
            continue
        a, c = key_index(j, n, loop), key_index(j + 1, n, loop)
        ta, tb = key_time(times, j, loop), key_time(times, j + 1, loop)
        s = (f - ta) / (tb - ta) if tb > ta else 0.0
        basis = np.array([2 * s**3 - 3 * s**2 + 1, 3 * s**2 - 2 * s**3, s**3 - 2 * s**2 + s, s**3 - s**2])
        for k in range(2):
            if out_types[a, k] == STEPPED:
                out[b, k] = values[a, k]
            else:
                v = basis @ np.array([values[a, k], values[c, k], s_out[a, k], s_in[c, k]])
                out[b, k] = min(max(v, -1.0), 1.0)
    return out


def main():
    rng = np.random.default_rng(61)
    for loop in (True, False):
        times, values, in_types, out_types = make_track(rng, 200, loop)
        s_in, s_out = slopes(times, values, in_types, out_types, loop)
        result = frames(times, values, out_types, s_in, s_out, loop)
        modes = in_types + 16 * out_types + 256
        print("track", 1 if loop else 0)
        print("times", " ".join(str(int(t)) for t in times))
        print("values", " ".join(repr(float(v)) for v in values.reshape(-1)))
        print("modes", " ".join(str(int(m)) for m in modes.reshape(-1)))
        print("frames", len(result), " ".join(repr(float(v)) for v in result.reshape(-1)))


if __name__ == "__main__":
    main()
