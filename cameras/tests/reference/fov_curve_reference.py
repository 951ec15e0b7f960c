#!/usr/bin/python3
"""The field-of-view curve of a camera track written independently with numpy, for the camera
track's peer test.

A layer has n time-array entries T[0] < ... < T[n-1]; entries 0 to n-2 are keys, entry n-1 closes
the layer. A key position p stands for key p mod (n-1) in a looping layer (at time
T[p mod (n-1)] + floor(p / (n-1)) (T[n-1] - T[0])) and for key clamp(p, 0, n-2) otherwise.

Tangents of key c (0 to n-2) with v its FOV, p and n those of positions c-1 and c+1, tp, tc, tn
their times, h the type of the side (incoming or outgoing) and o the other side's type:
  span = tn - tp; |span| < 1e-5 gives 0;
  h = 3 (clamped): 0 when |v - q| < 0.1 (q the neighbour on this side), or when |v - r| < 0.1 for the
  other neighbour r, o = 3 and r's time differs from tc; otherwise as the smooth rule;
  h = 1 (linear): incoming v - p, outgoing n - v;
  any other type: incoming (n - p)(tc - tp)/span, outgoing (n - p)(tn - tc)/span.
Tangents are stored as float32; the closing entry takes key 0's tangents.

Per frame t from T[0] (FrameCount = T[n-2+loop] - T[0] + 1 entries; 1 entry, key 0's FOV, for
n = 2): the segment j ends at the first entry time at or after t; with u = (t - T[j]) / (T[j+1] - T[j])
the value is h00(u) v(j) + h10(u) out(j) + h01(u) v(j+1) + h11(u) in(j+1), the cubic Hermite basis,
with v(j) the FOV of position j's key, out(j) its outgoing and in(j+1) the incoming tangent of
entry j+1.

Stacks come from a seeded generator; values are float32 printed so that they read back exactly.
Prints, per stack:
  stack <loop 0|1> <n>
  times <T...>
  fov <key FOVs, n-1 values>
  types <in type> <out type> per key
  frames <count> <values...>
"""

import numpy as np

CLAMP = 0.1


def key_of(position, n, loop):
    if loop:
        return position % (n - 1)
    return min(max(position, 0), n - 2)


def time_of(times, position, loop):
    n = len(times)
    if not loop:
        return int(times[key_of(position, n, loop)])
    keys = n - 1
    loops = position // keys
    return int(times[position - loops * keys]) + loops * (int(times[-1]) - int(times[0]))


def side_tangent(kind, other_kind, incoming, p, v, nx, tp, tc, tn):
    span = float(tn - tp)
    if abs(span) < 1e-5:
        return 0.0
    if kind == 3:
        own, other, t_other = (p, nx, tn) if incoming else (nx, p, tp)
        if abs(v - own) < CLAMP or (abs(v - other) < CLAMP and other_kind == 3 and t_other != tc):
            return 0.0
    if kind == 1:
        return v - p if incoming else nx - v
    share = (tc - tp) / span if incoming else (tn - tc) / span
    return (nx - p) * share


def tangents(times, fov, types, loop, incoming):
    n = len(times)
    side = np.zeros(n, dtype=np.float32)
    for c in range(n - 1):
        kind_in, kind_out = types[c]
        kind, other = (kind_in, kind_out) if incoming else (kind_out, kind_in)
        p = float(fov[key_of(c - 1, n, loop)])
        nx = float(fov[key_of(c + 1, n, loop)])
        value = side_tangent(kind, other, incoming, p, float(fov[c]), nx, time_of(times, c - 1, loop),
                             time_of(times, c, loop), time_of(times, c + 1, loop))
        side[c] = np.float32(value)
    side[n - 1] = side[0]
    return side


def frames(times, fov, types, loop):
    n = len(times)
    if n == 2:
        return np.array([fov[0]], dtype=np.float64)
    t_in = tangents(times, fov, types, loop, True).astype(np.float64)
    t_out = tangents(times, fov, types, loop, False).astype(np.float64)
    count = int(times[n - 2 + (1 if loop else 0)]) - int(times[0]) + 1
    out = np.zeros(count)
    for b in range(count):
        t = int(times[0]) + b
        i = int(np.searchsorted(times[1:], t, side='left')) + 1
        j = i - 1
        u = (t - int(times[j])) / float(int(times[j + 1]) - int(times[j]))
        v0 = float(fov[key_of(j, n, loop)])
        v1 = float(fov[key_of(j + 1, n, loop)])
        h00 = 2 * u**3 - 3 * u**2 + 1
        h10 = u**3 - 2 * u**2 + u
        h01 = -2 * u**3 + 3 * u**2
        h11 = u**3 - u**2
        out[b] = h00 * v0 + h10 * t_out[j] + h01 * v1 + h11 * t_in[j + 1]
    return out


def main():
    rng = np.random.default_rng(20261215)
    for _ in range(40):
        n = int(rng.integers(2, 9))
        loop = bool(rng.integers(0, 2))
        gaps = rng.integers(1, 16, size=n - 1)
        times = np.concatenate(([int(rng.integers(-20, 20))], gaps)).cumsum().astype(np.int64)
        fov = rng.uniform(15.0, 90.0, size=n - 1).astype(np.float32)
        # Some neighbours within the clamped distance of each other.
        for k in range(1, n - 1):
            if rng.random() < 0.25:
                fov[k] = np.float32(fov[k - 1] + rng.uniform(-0.09, 0.09))
        kinds = [0, 1, 2, 3, 3, 5]
        types = [(kinds[int(rng.integers(0, 6))], kinds[int(rng.integers(0, 6))]) for _ in range(n - 1)]
        values = frames(times, fov, types, loop)
        print(f"stack {int(loop)} {n}")
        print("times " + " ".join(str(int(t)) for t in times))
        print("fov " + " ".join(f"{float(v):.9g}" for v in fov))
        print("types " + " ".join(f"{a} {b}" for a, b in types))
        print(f"frames {len(values)} " + " ".join(f"{v:.9g}" for v in values))


if __name__ == "__main__":
    main()
