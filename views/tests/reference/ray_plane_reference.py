#!/usr/bin/python3
"""Independent ray-plane intersections for the gizmo's plane drags.

Prints one line per case: "ray" then origin, direction, plane point and plane normal (float32
values, written exactly), then 1 and the meeting point (float64), or 0 when the ray runs along
the plane. Seeded, so every run gives the same cases.
"""
import numpy as np

rng = np.random.default_rng(20261216)


def emit(origin, direction, point, normal):
    origin, direction, point, normal = (np.asarray(v, dtype=np.float32) for v in (origin, direction, point, normal))
    d = direction.astype(np.float64)
    n = normal.astype(np.float64)
    denominator = d @ n
    values = [*origin, *direction, *point, *normal]
    text = " ".join(repr(float(v)) for v in values)
    if abs(denominator) <= 1e-6 * np.linalg.norm(d) * np.linalg.norm(n):
        print("ray", text, 0)
        return
    t = ((point.astype(np.float64) - origin.astype(np.float64)) @ n) / denominator
    hit = origin.astype(np.float64) + t * d
    print("ray", text, 1, " ".join(repr(float(v)) for v in hit))


for _ in range(60):
    origin = rng.uniform(-20, 20, 3)
    point = rng.uniform(-5, 5, 3)
    normal = rng.normal(size=3) * rng.uniform(0.2, 3.0)
    direction = rng.normal(size=3) * rng.uniform(0.2, 3.0)
    # Keep the ray at least about six degrees off the plane so the point stays near the scene.
    cosine = abs(direction @ normal) / (np.linalg.norm(direction) * np.linalg.norm(normal))
    if cosine < 0.1:
        direction = direction + normal
    emit(origin, direction, point, normal)

# Rays along the plane: in it, beside it, and along a tilted plane.
emit([0, 1, 0], [1, 0, 0], [0, 0, 0], [0, 1, 0])
emit([3, 3, 3], [0, 0, 2], [1, 1, 1], [1, 0, 0])
emit([0, 0, 0], [1, -1, 0], [0, 0, 5], [1, 1, 0])
