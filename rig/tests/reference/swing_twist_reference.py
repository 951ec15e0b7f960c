#!/usr/bin/python3
"""Splitting a rotation into a turn about the vertical and a turn about a given axis, written
independently with numpy (float64), for the sole-levelling test of the reverse foot.

Quaternions are (x, y, z, w). For a unit rotation q and a unit axis a, the rotation
p(theta) = q * R(a, theta) is cos(theta/2) q + sin(theta/2) q * (a, 0). Its x and z components
vanish exactly when p is a turn about +Y, so the wanted theta minimises x^2 + z^2 of p: a
quadratic form in (cos(theta/2), sin(theta/2)) whose minimum lies along the eigenvector of the
smaller eigenvalue (numpy.linalg.eigh). The eigenvector is taken with cos >= 0, so that theta lies
in [-pi, pi].

Inputs are drawn from a seeded generator as float32 and printed so that they read back exactly:
rotations built as a turn about +Y times a turn about the axis (the split is exact), and plain
random rotations and axes. Prints one line per case:
  split <q> <a> <theta> <p> <residual> <gap>
where p = q * R(a, theta), residual = x^2 + z^2 of p and gap the difference of the eigenvalues
(theta is not determined when it is 0).

The same rotations are also split the usual way about the axis itself: the twist is q's
projection on the axis, t = normalise((a.(q.xyz)) a, q.w), and the swing q * conj(t) is q without
its turn about a. Prints:
  swing <q> <a> <swing> <weight>
where weight = (a.(q.xyz))^2 + q.w^2 (the twist is not determined when it is 0).
"""

import numpy as np


def mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([
        aw * bx + ax * bw + ay * bz - az * by,
        aw * by - ax * bz + ay * bw + az * bx,
        aw * bz + ax * by - ay * bx + az * bw,
        aw * bw - ax * bx - ay * by - az * bz,
    ])


def about(axis, angle):
    return np.concatenate([np.asarray(axis) * np.sin(angle / 2.0), [np.cos(angle / 2.0)]])


def f32(v):
    return np.asarray(v, dtype=np.float32).astype(np.float64)


def unit32(v):
    return f32(np.asarray(v) / np.linalg.norm(v))


def split(q, a):
    p0 = q
    p1 = mul(q, np.concatenate([a, [0.0]]))
    form = np.array([
        [p0[0] ** 2 + p0[2] ** 2, p0[0] * p1[0] + p0[2] * p1[2]],
        [p0[0] * p1[0] + p0[2] * p1[2], p1[0] ** 2 + p1[2] ** 2],
    ])
    values, vectors = np.linalg.eigh(form)
    c, s = vectors[:, 0]
    if c < 0.0:
        c, s = -c, -s
    theta = 2.0 * np.arctan2(s, c)
    p = mul(q, about(a, theta))
    return theta, p, p[0] ** 2 + p[2] ** 2, values[1] - values[0]


def show(v):
    return " ".join("%.9g" % x for x in v)


def main():
    rng = np.random.default_rng(20261215)
    cases = []
    for _ in range(100):
        a = unit32(rng.normal(size=3))
        yaw = rng.uniform(-np.pi, np.pi)
        turn = rng.uniform(-np.pi, np.pi)
        cases.append((unit32(mul(about([0.0, 1.0, 0.0], yaw), about(a, turn))), a))
    for _ in range(200):
        cases.append((unit32(rng.normal(size=4)), unit32(rng.normal(size=3))))
    for q, a in cases:
        theta, p, residual, gap = split(q, a)
        print("split", show(q), show(a), "%.12g" % theta, show(p), "%.12g" % residual, "%.12g" % gap)
    for q, a in cases:
        d = float(np.dot(a, q[:3]))
        weight = d * d + q[3] * q[3]
        swing = q
        if weight > 0.0:
            twist = np.concatenate([d * a, [q[3]]]) / np.sqrt(weight)
            swing = mul(q, np.array([-twist[0], -twist[1], -twist[2], twist[3]]))
        print("swing", show(q), show(a), show(swing), "%.12g" % weight)


if __name__ == "__main__":
    main()
