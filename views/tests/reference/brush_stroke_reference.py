"""A weight brush stroke computed independently with numpy, in double precision.

Reads the stroke from the JSON file named by BRUSH_STROKE_INPUT: the vertices' window pixels, their
weights (one row per vertex, one column per joint), the painted joint, the locked joints, the brush
radius in pixels, its settings (aim mode, soft brush, strength, value) and the brush centre of each
step. Prints, as JSON, the weights after every step.

The model: a step paints the vertices whose squared pixel distance to the centre is below the
squared radius; the soft brush's share comes from the 41-entry falloff table, interpolated; the
first step of the stroke that reaches a vertex fixes its target (aim: w + (value - w) x strength);
each step moves the weight toward the target by the share, never past it; the change is taken from
(or given to) the unlocked other joints in proportion to their weights, limited to what they hold,
and the vertex's weights are then cleaned (below 1e-5 dropped, rescaled to a sum of 1).
"""
import json
import os

import numpy as np

TABLE = np.array([1, 1, 1, 1, 1, 0.99, 0.98, 0.9725, 0.96, 0.9475, 0.93, 0.9075, 0.885, 0.8575, 0.825,
                  0.7875, 0.74, 0.6875, 0.6275, 0.5625, 0.5, 0.43, 0.365, 0.305, 0.25, 0.2075, 0.1975, 0.135,
                  0.1075, 0.0825, 0.065, 0.05, 0.04, 0.025, 0.0175, 0.0075, 0, 0, 0, 0, 0], dtype=np.float64)


def falloff(x):
    a = 40.0 * x
    i = int(np.floor(a))
    if i >= 40:
        return TABLE[40]
    return TABLE[i] + (TABLE[i + 1] - TABLE[i]) * (a - i)


def clean(row):
    row[row < 1e-5] = 0.0
    total = row.sum()
    if abs(total - 1.0) >= 1e-5 and total > 0:
        row /= total


def compensate(row, joint, old, new, free, locked):
    if new < 0.001:
        new = 0.0
    sum_free = sum(row[k] for k in free)
    if new > old:
        new = min(new, old + sum_free)
    d = new - old
    if abs(d) < 1e-5:
        return
    if d > 0:
        if sum_free == 0:
            return
        for k in free:
            row[k] -= d * row[k] / sum_free
    else:
        cohabs = [k for k in range(len(row)) if k != joint and row[k] > 0 and k not in locked]
        if cohabs:
            if sum_free == 0:
                return
            for k in free:
                row[k] -= d * row[k] / sum_free
        elif len(free) == 1:
            row[free[0]] += -d
        else:
            return
    row[joint] = new
    clean(row)


def main():
    with open(os.environ["BRUSH_STROKE_INPUT"]) as f:
        stroke = json.load(f)
    pixels = np.array(stroke["pixels"], dtype=np.float64)
    weights = np.array(stroke["weights"], dtype=np.float64)
    joint = stroke["joint"]
    locked = set(stroke["locked"])
    radius = stroke["radius"]
    value, strength = stroke["value"], stroke["strength"]
    free = [k for k in range(weights.shape[1]) if k != joint and k not in locked]
    targets = {}
    out = []
    for centre in stroke["centres"]:
        d2 = ((pixels - np.array(centre, dtype=np.float64)) ** 2).sum(axis=1)
        for v in np.nonzero(d2 < radius * radius)[0]:
            row = weights[v]
            w = row[joint]
            if v not in targets:
                targets[v] = w + (value - w) * strength
            target = targets[v]
            n = w + (target - w) * falloff(np.sqrt(d2[v]) / radius)
            if (target >= w and n > target) or (target < w and n < target):
                n = target
            else:
                n = min(max(n, 0.0), 1.0)
            if free:
                compensate(row, joint, w, n, free, locked)
        out.append(weights.tolist())
    print(json.dumps(out))


main()
