# Independent evaluation of a chain of five nodes whose middle joints compensate their parent's
# scaling (inherit type 2). Prints, for every node, where its world transform carries the origin
# and the three unit points; compensated_chain.txt holds this output, which the tests compare
# with the object layer's evaluation of the same chain.
#
# Column vectors throughout. For Euler order ABC the rotation is R = Rc @ Rb @ Ra; pre and post
# rotations use XYZ. A node's local transform is
#   T @ Roff @ Rp @ Rpre @ R @ inv(Rpost) @ inv(Rp) @ Soff @ Sp @ S @ inv(Sp)
# and its world transform is parent_world @ local (inherit type 1), or for inherit type 2
#   parent_world @ T @ inv(S_parent_local) @ Roff @ Rp @ Rpre @ R @ inv(Rpost) @ inv(Rp) @ Soff @ Sp @ S @ inv(Sp)
# where S_parent_local is the parent's own Lcl Scaling.
# Run with Debian's python3 and python3-numpy: /usr/bin/python3 compensated_chain.py
import numpy as np


def translation(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


def scaling(v):
    return np.diag([v[0], v[1], v[2], 1.0])


def axis_rotation(axis, degrees):
    a = np.radians(degrees)
    c, s = np.cos(a), np.sin(a)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m = np.eye(4)
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


ORDERS = {"XYZ": (0, 1, 2), "XZY": (0, 2, 1), "YZX": (1, 2, 0), "YXZ": (1, 0, 2), "ZXY": (2, 0, 1), "ZYX": (2, 1, 0)}


def euler(degrees, order="XYZ"):
    m = np.eye(4)
    for axis in ORDERS[order]:
        m = axis_rotation(axis, degrees[axis]) @ m
    return m


ZERO = (0.0, 0.0, 0.0)
# name, inherit type, T, R, S, rotation order, pre-rotation, post-rotation, rotation offset,
# rotation pivot, scaling offset, scaling pivot
CHAIN = [
    ("Group", 1, (1, 2, 3), (10, 20, 30), (2.0, 0.5, 1.5), "XYZ", ZERO, ZERO, ZERO, ZERO, ZERO, ZERO),
    ("Upper", 1, (0, 3, 0), (0, 0, 25), (1.2, 0.8, 1.0), "XYZ", ZERO, ZERO, ZERO, ZERO, ZERO, ZERO),
    ("Middle", 2, (0, 2, 0), (15, -10, 5), (0.7, 1.3, 1.1), "ZXY", (0, 0, 10), (5, 0, 0), (0.1, 0, 0),
     (0, 0.2, 0), (0, 0, 0.05), (0.05, 0, 0)),
    ("Lower", 2, (0, 1.5, 0.5), (-20, 30, 0), (1.5, 0.6, 0.9), "XYZ", ZERO, ZERO, ZERO, ZERO, ZERO, ZERO),
    ("Tip", 1, (0, 1, 0), (5, 5, 5), (1.0, 2.0, 1.0), "XYZ", ZERO, ZERO, ZERO, ZERO, ZERO, ZERO),
]


def rest_of_local(node):
    _, _, _, r, s, order, pre, post, roff, rp, soff, sp = node
    return (translation(roff) @ translation(rp) @ euler(pre) @ euler(r, order) @ np.linalg.inv(euler(post))
            @ np.linalg.inv(translation(rp)) @ translation(soff) @ translation(sp) @ scaling(s)
            @ np.linalg.inv(translation(sp)))


world = np.eye(4)
parent_scaling = (1.0, 1.0, 1.0)
for node in CHAIN:
    name, inherit, t = node[0], node[1], node[2]
    if inherit == 2:
        world = world @ translation(t) @ np.linalg.inv(scaling(parent_scaling)) @ rest_of_local(node)
    else:
        world = world @ translation(t) @ rest_of_local(node)
    parent_scaling = node[4]
    points = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    images = [world @ np.array([p[0], p[1], p[2], 1.0]) for p in points]
    print(name + " " + " ".join("%.9f" % v for image in images for v in image[:3]))
