#!/usr/bin/python3
"""Quaternion Kochanek-Bartels tangents and squad written independently with numpy (float64), for
the rotation-interpolation test of the rig.

Quaternions are (x, y, z, w). The tangents of rotation q1 at time t1 between q0 at t0 and q2 at t2,
with tension T, continuity C and bias B, in logarithm space:
  q1 is taken on q0's side and q2 on q1's side (negated when the dot product is negative);
  D01 = log(conj(q0) q1), D12 = log(conj(q1) q2);
  out = (|C|/2 + (1 - |C|)(t2 - t1)/(t2 - t0)) ((1-T)(1+C)(1+B) D01 + (1-T)(1-C)(1-B) D12)
  in  = (|C|/2 + (1 - |C|)(t1 - t0)/(t2 - t0)) ((1-T)(1-C)(1+B) D01 + (1-T)(1+C)(1-B) D12)
  (the identity (0, 0, 0, 1) when t2 - t0 is within 1e-5 of 0).
The rotation between q0 and q1 with tangents m0 and m1 at s: D = log(conj(q0) q1),
a = q0 exp((m0 - D)/2), b = q1 exp((D - m1)/2), squad = slerp(slerp(q0, q1, s), slerp(a, b, s),
2s(1 - s)), where slerp takes no shorter arc and falls back to the linear blend when the dot
product exceeds 1 - 1.1920929e-7.

Inputs are drawn from a seeded generator as float32 and printed so that they read back exactly.
Prints one line per case:
  kb <q0> <q1> <q2> <t0> <t1> <t2> <T> <C> <B> <out> <in>
  sq <q0> <q1> <m0> <m1> <s> <result>
"""

import numpy as np

EXP_EPSILON = 1.1920929e-7


def mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array(
        [
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz,
        ]
    )


def conj(q):
    return np.array([-q[0], -q[1], -q[2], q[3]])


def log(q):
    v = q[:3]
    length = np.linalg.norm(v)
    norm2 = np.dot(q, q)
    if length < EXP_EPSILON:
        return np.array([0.0, 0.0, 0.0, 0.5 * np.log(norm2)])
    angle = np.arctan2(length, q[3]) / length
    return np.array([v[0] * angle, v[1] * angle, v[2] * angle, 0.5 * np.log(norm2)])


def exp(q):
    v = q[:3]
    angle = np.linalg.norm(v)
    if angle < EXP_EPSILON:
        return np.array([0.0, 0.0, 0.0, 1.0])
    s = np.sin(angle) / angle
    return np.array([v[0] * s, v[1] * s, v[2] * s, np.cos(angle)])


def slerp(x, y, a):
    c = np.dot(x, y)
    if c > 1.0 - EXP_EPSILON:
        return x + a * (y - x)
    angle = np.arccos(min(c, 1.0))
    return (np.sin((1.0 - a) * angle) * x + np.sin(a * angle) * y) / np.sin(angle)


def tangents(q0, t0, t1, t2, q1, q2, tension, continuity, bias):
    span = t2 - t0
    if -1e-5 < span < 1e-5:
        identity = np.array([0.0, 0.0, 0.0, 1.0])
        return identity, identity
    if np.dot(q0, q1) < 0:
        q1 = -q1
    if np.dot(q1, q2) < 0:
        q2 = -q2
    d01 = log(mul(conj(q0), q1))
    d12 = log(mul(conj(q1), q2))
    c = abs(continuity)
    o_out = c * 0.5 + (1 - c) * (t2 - t1) / span
    o_in = c * 0.5 + (1 - c) * (t1 - t0) / span
    t = 1 - tension
    out = o_out * (t * (1 + continuity) * (1 + bias) * d01 + t * (1 - continuity) * (1 - bias) * d12)
    inc = o_in * (t * (1 - continuity) * (1 + bias) * d01 + t * (1 + continuity) * (1 - bias) * d12)
    return out, inc


def squad(q0, q1, m0, m1, s):
    d = log(mul(conj(q0), q1))
    a = mul(q0, exp((m0 - d) * 0.5))
    b = mul(q1, exp((d - m1) * 0.5))
    return slerp(slerp(q0, q1, s), slerp(a, b, s), 2 * s * (1 - s))


def unit_quaternion(rng):
    q = rng.normal(size=4)
    return (q / np.linalg.norm(q)).astype(np.float32)


def text(values):
    return " ".join("%.9g" % float(v) for v in values)


def main():
    rng = np.random.default_rng(20261215)
    grid = np.array([-0.5, 0.0, 0.5], dtype=np.float32)
    for case in range(243):
        q0, q1, q2 = unit_quaternion(rng), unit_quaternion(rng), unit_quaternion(rng)
        if case % 27 == 0:
            q1 = q0.copy()  # no turn on the first segment
        t0 = np.float32(rng.integers(-20, 20))
        t1 = np.float32(t0 + rng.integers(1, 15))
        t2 = np.float32(t1 + rng.integers(1, 15))
        if case % 40 == 0:
            t2 = t0  # degenerate spacing
        tension, continuity, bias = grid[case % 3], grid[(case // 3) % 3], grid[(case // 9) % 3]
        out, inc = tangents(
            q0.astype(float), float(t0), float(t1), float(t2), q1.astype(float), q2.astype(float),
            float(tension), float(continuity), float(bias),
        )
        print("kb", text(q0), text(q1), text(q2), text([t0, t1, t2]), text([tension, continuity, bias]),
              text(out), text(inc))
    for case in range(200):
        q0, q1 = unit_quaternion(rng), unit_quaternion(rng)
        if np.dot(q0, q1) < 0:
            q1 = -q1
        m0 = np.append(rng.uniform(-0.8, 0.8, size=3), 0.0).astype(np.float32)
        m1 = np.append(rng.uniform(-0.8, 0.8, size=3), 0.0).astype(np.float32)
        for s in np.array([0.0, 0.2, 0.5, 0.7, 1.0], dtype=np.float32):
            r = squad(q0.astype(float), q1.astype(float), m0.astype(float), m1.astype(float), float(s))
            print("sq", text(q0), text(q1), text(m0), text(m1), text([s]), text(r))


main()
