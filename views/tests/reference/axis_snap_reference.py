#!/usr/bin/python3
"""Independent axis snapping of the Spinner in an orthographic view.

Reads from standard input one line "view" then the 16 values of projection times view (column
major), the rectangle's left, top, width and height, the pixel threshold and the parallel axis
(0 X, 1 Y, 2 Z); then lines "point x y z". For each point prints "state" and the snapping state
the rule gives: the point's window pixel (truncated), for each axis not parallel to the view the
point of the axis nearest to the ray through that pixel, projected back; the axes within the
threshold snap; two of them (the third being parallel) give the origin, 7; one of Y or Z gives its
bit with the parallel axis's bit; X alone, or nothing, gives 0.
"""
import sys

import numpy as np

f32 = np.float32


def pixel_of(m, rect, p):
    clip = m @ np.array([p[0], p[1], p[2], 1.0], dtype=f32)
    ndc = clip[:2] / clip[3]
    left, top, width, height = rect
    return np.array([f32(left) + (ndc[0] + f32(1)) * f32(width) * f32(0.5),
                     f32(top) + (f32(1) - ndc[1]) * f32(height) * f32(0.5)], dtype=f32)


def ray_through(m, rect, pixel):
    left, top, width, height = rect
    ndc = np.array([(pixel[0] - left) / (width * 0.5) - 1.0, 1.0 - (pixel[1] - top) / (height * 0.5)])
    inverse = np.linalg.inv(m.astype(np.float64))
    near = inverse @ np.array([ndc[0], ndc[1], -1.0, 1.0])
    far = inverse @ np.array([ndc[0], ndc[1], 1.0, 1.0])
    origin = near[:3] / near[3]
    direction = far[:3] / far[3] - origin
    return origin, direction / np.linalg.norm(direction)


def nearest_on_axis(axis, origin, direction):
    a = np.zeros(3)
    a[axis] = 1.0
    b = a @ direction
    w = -origin
    t = (b * (direction @ w) - (a @ w)) / (1.0 - b * b)
    return np.clip(t, -10000.0, 10000.0) * a


def main():
    m = rect = threshold = parallel = None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "view":
            values = [float(v) for v in words[1:]]
            m = np.array(values[:16], dtype=f32).reshape(4, 4).T
            rect = values[16:20]
            threshold = values[20]
            parallel = int(values[21])
            continue
        point = np.array([float(v) for v in words[1:4]], dtype=f32)
        pixel = np.trunc(pixel_of(m, rect, point))
        origin, direction = ray_through(m, rect, pixel)
        near = []
        for axis in range(3):
            if axis == parallel:
                continue
            on_screen = pixel_of(m, rect, nearest_on_axis(axis, origin, direction).astype(f32))
            if np.linalg.norm((on_screen - pixel).astype(np.float64)) < threshold:
                near.append(axis)
        if len(near) == 2:
            state = 7
        elif near in ([1], [2]):
            state = (1 << near[0]) | (1 << parallel)
        else:
            state = 0
        print("state", state)


main()
