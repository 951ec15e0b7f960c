#!/usr/bin/python3
"""Damped FABRIK written independently with numpy in float32, for the rig's solver test.

Builds 200 seeded chains (2 to 8 joints, random rotations, bone lengths, scales and scale
inheritance) under random parents, with goals within and beyond reach, and solves each: the
reference positions, the chain turned to point at the goal, then at most 301 iterations of a
backward pass from the goal and a forward pass from the root, where each bone's new direction is
mostly its direction before the pass (1 - 1/N) and by 1/N the one toward the moved joint; they stop
when the end is within 1e-5 of the goal or moved less than that.

Prints, per chain:
  chain <n>
  base <tx ty tz> <qx qy qz qw> <uniform scale>
  ref <tx ty tz> <qx qy qz qw> <sx sy sz> <inherits 0|1>     (n lines, root first)
  goal <x y z>
  stop <iterations run before the stop>
then, for each iteration within 3 of the stop (the iterations continue past it):
  iteration <k>
  pos <x y z>                                                (n lines, character space)
"""

import numpy as np

F = np.float32
ONE = F(1)
WINDOW = 3
TWO = F(2)


def unit(v):
    return (v / np.sqrt(np.dot(v, v))).astype(F)


def rotation_matrix(q):
    """Rows of the rotation matrix of the unit quaternion (x, y, z, w)."""
    x, y, z, w = q
    return np.array(
        [
            [ONE - TWO * (y * y + z * z), TWO * (x * y - w * z), TWO * (x * z + w * y)],
            [TWO * (x * y + w * z), ONE - TWO * (x * x + z * z), TWO * (y * z - w * x)],
            [TWO * (x * z - w * y), TWO * (y * z + w * x), ONE - TWO * (x * x + y * y)],
        ],
        dtype=F,
    )


def damped_pass(p, lengths, target, start, end, step, offset):
    count = len(p)
    old = p[start].copy()
    p[start] = target
    if start == end:
        return
    c = ONE - ONE / F(count)
    cur = start
    while cur != end:
        nxt = cur + step
        f = p[nxt].copy()
        v = (c * (f - old) + (ONE - c) * (f - p[cur])).astype(F)
        p[nxt] = p[cur] + lengths[cur + offset] * v / np.sqrt(np.dot(v, v))
        old = f
        cur = nxt


def solve(base_t, base_q, base_s, refs, goal):
    n = len(refs)
    # Reference positions in the parent's frame: each translation scaled by the scale passed on.
    scale = np.full(3, base_s, dtype=F)
    turn = np.identity(3, dtype=F)
    p = np.zeros((n, 3), dtype=F)
    for i, (t, q, s, inherits) in enumerate(refs):
        local = (t * scale).astype(F)
        p[i] = local if i == 0 else p[i - 1] + turn @ local
        turn = (turn @ rotation_matrix(q)).astype(F)
        scale = (scale * s).astype(F) if inherits else s.copy()
    lengths = np.array([np.sqrt(np.dot(p[i + 1] - p[i], p[i + 1] - p[i])) for i in range(n - 1)], dtype=F)
    base_turn = rotation_matrix(base_q)
    g = (base_turn.T @ (goal - base_t)).astype(F)
    root = p[0].copy()
    # Point the chain at the goal.
    dg = unit(g - root)
    dc = unit(p[n - 1] - root)
    arc = np.append(np.cross(dc, dg), ONE + np.dot(dc, dg)).astype(F)
    arc = arc / np.sqrt(np.dot(arc, arc))
    arc_turn = rotation_matrix(arc)
    for i in range(1, n):
        p[i] = root + arc_turn @ (p[i] - root)
    # The iterations, continued up to WINDOW past the stop, keeping the positions of the iterations
    # within WINDOW of it: where the end moves about 1e-5 per iteration, rounding decides on which
    # iteration the movement test stops, while inner joints still move by far more.
    stop = None
    kept = {}
    iteration = 0
    while stop is None or iteration < stop + WINDOW:
        before = p[n - 1].copy()
        damped_pass(p, lengths, g, n - 1, 0, -1, -1)
        damped_pass(p, lengths, root, 0, n - 1, 1, 0)
        iteration += 1
        kept[iteration] = [(base_t + base_turn @ x).astype(F) for x in p]
        if stop is None and (
            iteration == 301
            or np.sqrt(np.dot(p[n - 1] - g, p[n - 1] - g)) < F(1e-5)
            or np.sqrt(np.dot(p[n - 1] - before, p[n - 1] - before)) < F(1e-5)
        ):
            stop = iteration
    return stop, {k: v for k, v in kept.items() if abs(k - stop) <= WINDOW}


def random_rotation(rng):
    return unit(rng.normal(size=4).astype(F))


def main():
    rng = np.random.default_rng(47)
    for _ in range(200):
        n = int(rng.integers(2, 9))
        base_t = rng.uniform(-2, 2, size=3).astype(F)
        base_q = random_rotation(rng)
        base_s = F(rng.uniform(0.5, 2))
        refs = []
        for i in range(n):
            if i == 0:
                t = rng.uniform(-1, 1, size=3).astype(F)
            else:
                t = (unit(rng.normal(size=3).astype(F)) * F(rng.uniform(0.3, 1.5))).astype(F)
            q = random_rotation(rng)
            s = rng.uniform(0.7, 1.4, size=3).astype(F) if rng.uniform() < 0.5 else np.ones(3, dtype=F)
            refs.append((t, q, s, bool(rng.uniform() < 0.8)))
        # Goals around the root, from a tenth of the chain's reach to a third beyond it.
        root = (base_t + rotation_matrix(base_q) @ (refs[0][0] * base_s)).astype(F)
        reach = F(0)
        scale = np.full(3, base_s, dtype=F)
        for i, (t, q, s, inherits) in enumerate(refs):
            if i > 0:
                reach += np.sqrt(np.dot(t * scale, t * scale))
            scale = (scale * s).astype(F) if inherits else s.copy()
        goal = (root + unit(rng.normal(size=3).astype(F)) * F(reach * rng.uniform(0.1, 1.3))).astype(F)
        stop, positions = solve(base_t, base_q, base_s, refs, goal)
        print("chain %d" % n)
        print("base %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g" % (*base_t, *base_q, base_s))
        for t, q, s, inherits in refs:
            print("ref %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d" % (*t, *q, *s, int(inherits)))
        print("goal %.9g %.9g %.9g" % tuple(goal))
        print("stop %d" % stop)
        for iteration, kept in sorted(positions.items()):
            print("iteration %d" % iteration)
            for x in kept:
                print("pos %.9g %.9g %.9g" % tuple(x))


if __name__ == "__main__":
    main()
