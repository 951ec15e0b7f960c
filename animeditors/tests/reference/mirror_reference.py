#!/usr/bin/python3
"""Mirrors placements across a character's YZ plane with numpy.

Reads one 4x4 matrix per line from standard input (16 numbers, column by column, the placement
of an object in character space) and writes, in the same layout, S @ M @ S with S = diag(-1, 1,
1, 1): the placement of the left/right partner that mirrors the object. The reflection on both
sides keeps the frame right-handed: translation X and the rotations about Y and Z change sign.
"""
import sys

import numpy as np

S = np.diag([-1.0, 1.0, 1.0, 1.0])
for line in sys.stdin:
    values = [float(v) for v in line.split()]
    if len(values) != 16:
        continue
    m = np.array(values).reshape(4, 4).T
    mirrored = S @ m @ S
    print(" ".join("%.9g" % v for v in mirrored.T.reshape(16)))
