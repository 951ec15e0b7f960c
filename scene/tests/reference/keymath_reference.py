#!/usr/bin/python3
"""Reference values of the key interpolation maths, computed independently with numpy in float32.

Kochanek-Bartels tangents of float and rotation channels over a grid of tension, continuity and
bias, and values and derivatives of cubic Hermite segments (written in the matrix form of the Hermite
basis), printed one case per line for the animation tests to compare against.

Regenerate with Debian's interpreter:
    /usr/bin/python3 scene/tests/reference/keymath_reference.py \
        > scene/tests/reference/keymath_reference.txt
"""

import numpy as np

F = np.float32
EPS = F(1.1920929e-7)


def check(*values):
    for v in values:
        assert np.asarray(v).dtype == np.float32, (v, np.asarray(v).dtype)


def kb_weights(tension, continuity, bias, out):
    """Weights of the previous and next differences (before the time factor)."""
    one = F(1)
    if out:
        return ((one - tension) * (one + continuity) * (one + bias),
                (one - tension) * (one - continuity) * (one - bias))
    return ((one - tension) * (one - continuity) * (one + bias),
            (one - tension) * (one + continuity) * (one - bias))


def time_factor(continuity, t_prev, t_cur, t_next, out):
    span = t_next - t_prev
    part = (t_next - t_cur) if out else (t_cur - t_prev)
    a = np.abs(continuity)
    return F(0.5) * a + (F(1) - a) * (part / span)


def float_tangent(p, c, n, t_prev, t_cur, t_next, tension, continuity, bias, out):
    span = t_next - t_prev
    if F(-1e-5) < span < F(1e-5):
        return F(0)
    w_prev, w_next = kb_weights(tension, continuity, bias, out)
    f = time_factor(continuity, t_prev, t_cur, t_next, out)
    return f * (w_prev * (c - p) + w_next * (n - c))


HERMITE = np.array([[2, -2, 1, 1], [-3, 3, -2, -1], [0, 0, 1, 0], [1, 0, 0, 0]], dtype=np.float32)


def hermite(p0, p1, m0, m1, t):
    geometry = np.array([p0, p1, m0, m1], dtype=np.float32)
    powers = np.array([t * t * t, t * t, t, F(1)], dtype=np.float32)
    slopes = np.array([F(3) * t * t, F(2) * t, F(1), F(0)], dtype=np.float32)
    coefficients = HERMITE @ geometry
    return F(powers @ coefficients), F(slopes @ coefficients)


# Quaternions are arrays (x, y, z, w).

def qmul(a, b):
    av, aw = a[:3], a[3]
    bv, bw = b[:3], b[3]
    v = aw * bv + bw * av + np.cross(av, bv)
    return np.array([v[0], v[1], v[2], aw * bw - np.dot(av, bv)], dtype=np.float32)


def qconj(q):
    return np.array([-q[0], -q[1], -q[2], q[3]], dtype=np.float32)


def qlog(q):
    v = q[:3]
    length = F(np.sqrt(np.dot(v, v)))
    if length < EPS:
        if q[3] > 0:
            return np.array([0, 0, 0, np.log(q[3])], dtype=np.float32)
        return np.array([np.pi, 0, 0, np.log(-q[3])], dtype=np.float32)
    t = np.arctan2(length, q[3]) / length
    return np.array([t * v[0], t * v[1], t * v[2], F(0.5) * np.log(length * length + q[3] * q[3])],
                    dtype=np.float32)


def qexp(q):
    v = q[:3]
    angle = F(np.sqrt(np.dot(v, v)))
    if angle < EPS:
        return np.array([0, 0, 0, 1], dtype=np.float32)
    axis = v / angle
    s = np.sin(angle)
    return np.array([s * axis[0], s * axis[1], s * axis[2], np.cos(angle)], dtype=np.float32)


def qslerp(a, b, s):
    """Spherical interpolation without sign flip; linear when the rotations nearly coincide."""
    cos_theta = F(np.dot(a, b))
    if cos_theta > F(1) - EPS:
        return ((F(1) - s) * a + s * b).astype(np.float32)
    angle = np.arccos(cos_theta)
    return ((np.sin((F(1) - s) * angle) * a + np.sin(s * angle) * b) / np.sin(angle)).astype(np.float32)


def quat_tangent(q0, t0, t1, t2, q1, q2, tension, continuity, bias, out):
    if F(-1e-5) < t2 - t0 < F(1e-5):
        return np.array([0, 0, 0, 1], dtype=np.float32)
    if np.dot(q0, q1) < 0:
        q1 = -q1
    if np.dot(q1, q2) < 0:
        q2 = -q2
    d01 = qlog(qmul(qconj(q0), q1))
    d12 = qlog(qmul(qconj(q1), q2))
    w_prev, w_next = kb_weights(tension, continuity, bias, out)
    f = time_factor(continuity, t0, t1, t2, out)
    return (f * (w_prev * d01 + w_next * d12)).astype(np.float32)


def quat_hermite(q0, q1, m0, m1, s):
    d = qlog(qmul(qconj(q0), q1))
    a = qmul(q0, qexp(((m0 - d) * F(0.5)).astype(np.float32)))
    b = qmul(q1, qexp(((d - m1) * F(0.5)).astype(np.float32)))
    return qslerp(qslerp(q0, q1, s), qslerp(a, b, s), F(2) * s * (F(1) - s))


def text(*values):
    out = []
    for v in values:
        for x in np.atleast_1d(v):
            check(x)
            out.append('%.9g' % x)
    return ' '.join(out)


def unit_quat(rng):
    while True:
        q = rng.uniform(-1, 1, 4).astype(np.float32)
        n = F(np.sqrt(np.dot(q, q)))
        if n > F(0.1):
            return (q / n).astype(np.float32)


def main():
    rng = np.random.default_rng(20260314)
    grid_t = [F(-0.5), F(0), F(0.5), F(1)]
    grid_cb = [F(-1), F(-0.5), F(0), F(0.5), F(1)]
    triples = [
        (F(0), F(1), F(4), F(0), F(1), F(2)),
        (F(-3.5), F(2.25), F(1.75), F(10), F(14), F(30)),
        (F(120.5), F(-40.25), F(7), F(-5), F(-2), F(1)),
        (F(1), F(2), F(3), F(5), F(5), F(5)),
    ]
    for p, c, n, tp, tc, tn in triples:
        for tension in grid_t:
            for continuity in grid_cb:
                for bias in grid_cb:
                    tin = float_tangent(p, c, n, tp, tc, tn, tension, continuity, bias, False)
                    tout = float_tangent(p, c, n, tp, tc, tn, tension, continuity, bias, True)
                    print('float_tangent', text(p, c, n, tp, tc, tn, tension, continuity, bias, tin, tout))

    for _ in range(12):
        p0, p1, m0, m1 = (F(x) for x in rng.uniform(-50, 50, 4))
        for k in range(11):
            t = F(k) / F(10)
            value, slope = hermite(p0, p1, m0, m1, t)
            print('hermite', text(p0, p1, m0, m1, t, value, slope))

    grid_q = [F(-0.5), F(0), F(0.5)]
    for _ in range(10):
        q0, q1, q2 = unit_quat(rng), unit_quat(rng), unit_quat(rng)
        t0 = F(rng.integers(-20, 20))
        t1 = t0 + F(rng.integers(1, 10))
        t2 = t1 + F(rng.integers(1, 10))
        for tension in grid_q:
            for continuity in grid_q + [F(-1)]:
                for bias in grid_q:
                    tin = quat_tangent(q0, t0, t1, t2, q1, q2, tension, continuity, bias, False)
                    tout = quat_tangent(q0, t0, t1, t2, q1, q2, tension, continuity, bias, True)
                    print('quat_tangent', text(q0, q1, q2, t0, t1, t2, tension, continuity, bias, tin, tout))

    for _ in range(12):
        qa, q0, q1, qb = unit_quat(rng), unit_quat(rng), unit_quat(rng), unit_quat(rng)
        if np.dot(q0, q1) <= 0:
            q1 = -q1
        m0 = quat_tangent(qa, F(0), F(1), F(2), q0, q1, F(0), F(0), F(0), True)
        m1 = quat_tangent(q0, F(1), F(2), F(3), q1, qb, F(0), F(0), F(0), False)
        for k in range(11):
            s = F(k) / F(10)
            print('quat_hermite', text(q0, q1, m0, m1, s, quat_hermite(q0, q1, m0, m1, s)))


if __name__ == '__main__':
    main()
