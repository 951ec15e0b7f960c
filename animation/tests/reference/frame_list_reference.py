#!/usr/bin/python3
"""Reference frames of move/rotate/scale tracks, computed independently with numpy in float32.

Builds two tracks of 200 keys (one layer that loops, one that does not) with random times, values
and tangent types on the translation and scale channels, computes each key's Kochanek-Bartels
tangents (tension and bias 0; continuity -1 for linear tangents; clamped tangents flat near a level
neighbour) and every frame of the cubic Hermite segments between the keys. Prints, per track, one
"track" line, one "key" line per time-array entry (time, six values, nine tangent mode words) and one
"frame" line per frame (six values). Run by the animation tests with Debian's /usr/bin/python3.
"""

import numpy as np

F = np.float32
CHANNELS = 6  # translation x, y, z, scale x, y, z
SPLINE, LINEAR, AUTO, CLAMPED, STEPPED = 0, 1, 2, 3, 5
CLAMP_DISTANCE = F(0.1)


def distance(a, b, scale):
    return np.abs(a / b - F(1)) if scale else np.abs(a - b)


def kb(prev, cur, nxt, tp, tc, tn, continuity, out):
    """Kochanek-Bartels tangent in units of value per segment (tension and bias 0)."""
    span = F(tn - tp)
    if abs(span) < F(1e-5):
        return F(0)
    k = F(abs(continuity))
    share = F(tn - tc) / span if out else F(tc - tp) / span
    adjust = F(0.5) * k + (F(1) - k) * share
    c = F(continuity)
    w_prev = (F(1) + c) if out else (F(1) - c)
    w_next = (F(1) - c) if out else (F(1) + c)
    return adjust * (w_prev * (cur - prev) + w_next * (nxt - cur))


def hermite(p0, p1, m0, m1, s):
    basis = np.array([[2, -2, 1, 1], [-3, 3, -2, -1], [0, 0, 1, 0], [1, 0, 0, 0]], dtype=F)
    powers = np.array([s * s * s, s * s, s, F(1)], dtype=F)
    return F(powers @ basis @ np.array([p0, p1, m0, m1], dtype=F))


def make_track(rng, keys, loop):
    gaps = rng.integers(1, 7, size=keys).astype(np.int64)
    times = np.concatenate([[0], np.cumsum(gaps)]).astype(np.int64) - 40  # keys + closing entry
    values = np.empty((keys + 1, CHANNELS), dtype=F)
    values[:, :3] = rng.uniform(-10, 10, size=(keys + 1, 3)).astype(F)
    values[:, 3:] = rng.uniform(0.5, 2, size=(keys + 1, 3)).astype(F)
    # Some keys level with their predecessor, so that clamped tangents flatten.
    level = rng.random(keys + 1) < 0.25
    for i in range(1, keys + 1):
        if level[i]:
            values[i] = values[i - 1] * F(1.01) if rng.random() < 0.5 else values[i - 1] + F(0.05)
    if loop:
        values[keys] = values[0]
    in_types = rng.choice([SPLINE, LINEAR, AUTO, CLAMPED], size=(keys + 1, CHANNELS))
    out_types = rng.choice([SPLINE, LINEAR, AUTO, CLAMPED, STEPPED], size=(keys + 1, CHANNELS))
    return times, values, in_types, out_types


def neighbours(times, values, k, loop):
    n = len(times)
    if k > 0:
        p, tp = values[k - 1], times[k - 1]
    elif loop:
        p, tp = values[n - 2], times[n - 2] - (times[n - 1] - times[0])
    else:
        p, tp = values[0], times[0]
    if k < n - 2:
        x, tn = values[k + 1], times[k + 1]
    elif loop:
        x, tn = values[0], times[n - 1]
    else:
        x, tn = values[n - 2], times[n - 2]
    return p, tp, x, tn


def tangents(times, values, in_types, out_types, loop):
    n = len(times)
    t_in = np.zeros((n, CHANNELS), dtype=F)
    t_out = np.zeros((n, CHANNELS), dtype=F)
    for k in range(n - 1):
        p, tp, x, tn = neighbours(times, values, k, loop)
        c, tc = values[k], times[k]
        for ch in range(CHANNELS):
            scale = ch >= 3
            ti, to = in_types[k, ch], out_types[k, ch]
            if to == CLAMPED and (distance(c[ch], x[ch], scale) < CLAMP_DISTANCE or
                                  (ti == CLAMPED and tc != tp and
                                   distance(c[ch], p[ch], scale) < CLAMP_DISTANCE)):
                t_out[k, ch] = F(0)
            else:
                t_out[k, ch] = kb(p[ch], c[ch], x[ch], tp, tc, tn, -1 if to == LINEAR else 0, True)
            if ti == CLAMPED and (distance(p[ch], c[ch], scale) < CLAMP_DISTANCE or
                                  (to == CLAMPED and tc != tn and
                                   distance(c[ch], x[ch], scale) < CLAMP_DISTANCE)):
                t_in[k, ch] = F(0)
            else:
                t_in[k, ch] = kb(p[ch], c[ch], x[ch], tp, tc, tn, -1 if ti == LINEAR else 0, False)
    t_in[n - 1], t_out[n - 1] = t_in[0], t_out[0]
    return t_in, t_out


def frames(times, values, out_types, t_in, t_out, loop):
    n = len(times)
    last_key = n - 1 if loop else n - 2
    result = []
    for f in range(times[0], times[last_key] + 1):
        k = max(i for i in range(last_key + 1) if times[i] <= f)
        if k == last_key:
            result.append(values[0] if loop else values[k])
            continue
        nxt = 0 if loop and k + 1 == n - 1 else k + 1
        s = F(f - times[k]) / F(times[k + 1] - times[k])
        row = np.empty(CHANNELS, dtype=F)
        for ch in range(CHANNELS):
            if out_types[k, ch] == STEPPED:
                row[ch] = values[k, ch]
            else:
                row[ch] = hermite(values[k, ch], values[nxt, ch], t_out[k, ch], t_in[k + 1, ch], s)
        result.append(row)
    return result


def mode_words(in_types, out_types, k):
    # Channels 3 to 5 are the rotation's: spline, unified.
    words = [int(in_types[k, ch]) | (int(out_types[k, ch]) << 4) for ch in range(3)]
    words += [0x100, 0x100, 0x100]
    words += [int(in_types[k, ch]) | (int(out_types[k, ch]) << 4) for ch in range(3, 6)]
    return words


def main():
    rng = np.random.default_rng(20261214)
    for loop in (False, True):
        times, values, in_types, out_types = make_track(rng, 200, loop)
        t_in, t_out = tangents(times, values, in_types, out_types, loop)
        print("track", int(loop))
        for k in range(len(times)):
            print("key", int(times[k]), " ".join("%.9g" % v for v in values[k]),
                  " ".join(str(w) for w in mode_words(in_types, out_types, k)))
        for row in frames(times, values, out_types, t_in, t_out, loop):
            print("frame", " ".join("%.9g" % v for v in row))


if __name__ == "__main__":
    main()
