# Forward kinematics with numpy on the keys a retargeting wrote, read from the JSON file named on
# the command line: for the source and each target character, every joint's parent, reference key
# and per-key animation keys (translation, rotation as w x y z, scale). A joint's local transform
# at a key is its reference key with the key applied after it (translations added, rotations
# multiplied, scales multiplied), composed translation, rotation, scale.
#
# Prints three lines per character: "feet <name> <largest stance slide / leg length>" (the ankles
# over their stance frames against their leg's length), "turn <name> <largest angle in degrees
# between a joint's world rotation and the source's at the same key>" and "drawn <name> <largest
# stance slide / leg length>", the same slide of the ankles where the program drew them at each
# key's frame (each joint's "drawn" positions), its controllers' solves included.
import json
import sys

import numpy as np


def quat_matrix(q):
    w, x, y, z = q / np.linalg.norm(q)
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def quat_product(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return np.array([aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
                     aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw])


def local(ref, key):
    m = np.eye(4)
    m[:3, :3] = quat_matrix(quat_product(np.array(ref["r"]), np.array(key["r"]))) @ np.diag(
        np.array(ref["s"]) * np.array(key["s"]))
    m[:3, 3] = np.array(ref["t"]) + np.array(key["t"])
    return m


IDENTITY = {"t": [0, 0, 0], "r": [1, 0, 0, 0], "s": [1, 1, 1]}


def world(character):
    """Per key, the world matrix of every joint (joints come parents first)."""
    joints = character["joints"]
    count = character["keyCount"]
    result = np.zeros((count, len(joints), 4, 4))
    for k in range(count):
        for j, joint in enumerate(joints):
            keys = joint.get("keys")
            m = local(joint["ref"], keys[k] if keys else IDENTITY)
            result[k, j] = m if joint["parent"] < 0 else result[k, joint["parent"]] @ m
    return result


def rest_world(character):
    joints = character["joints"]
    result = np.zeros((len(joints), 4, 4))
    for j, joint in enumerate(joints):
        m = local(joint["ref"], IDENTITY)
        result[j] = m if joint["parent"] < 0 else result[joint["parent"]] @ m
    return result


def index(character, name):
    return [j["name"] for j in character["joints"]].index(name)


def stance_slide(character, stance):
    moves = world(character)
    rest = rest_world(character)
    worst = 0.0
    for foot, (first, last) in stance.items():
        f = index(character, foot)
        shin = character["joints"][f]["parent"]
        thigh = character["joints"][shin]["parent"]
        leg = (np.linalg.norm(rest[f, :3, 3] - rest[shin, :3, 3]) +
               np.linalg.norm(rest[shin, :3, 3] - rest[thigh, :3, 3]))
        positions = moves[first:last + 1, f, :3, 3]
        slide = np.max(np.linalg.norm(positions - positions[0], axis=1))
        worst = max(worst, slide / leg)
    return worst


def drawn_stance_slide(character, stance):
    """The stance slide of the ankles where the program draws them, against the leg's drawn length
    at the stance's first frame."""
    worst = 0.0
    for foot, (first, last) in stance.items():
        f = index(character, foot)
        shin = character["joints"][f]["parent"]
        thigh = character["joints"][shin]["parent"]
        drawn = lambda j: np.array(character["joints"][j]["drawn"])
        ankle, knee, hip = drawn(f), drawn(shin), drawn(thigh)
        leg = np.linalg.norm(ankle[first] - knee[first]) + np.linalg.norm(knee[first] - hip[first])
        positions = ankle[first:last + 1]
        worst = max(worst, np.max(np.linalg.norm(positions - positions[0], axis=1)) / leg)
    return worst


def largest_turn(character, source):
    ours, theirs = world(character), world(source)
    worst = 0.0
    for j, joint in enumerate(character["joints"]):
        s = index(source, joint["name"])
        for k in range(min(ours.shape[0], theirs.shape[0])):
            a = ours[k, j, :3, :3] / np.linalg.norm(ours[k, j, :3, :3], axis=0)
            b = theirs[k, s, :3, :3] / np.linalg.norm(theirs[k, s, :3, :3], axis=0)
            cosine = np.clip((np.trace(a @ b.T) - 1) / 2, -1, 1)
            worst = max(worst, np.degrees(np.arccos(cosine)))
    return worst


data = json.load(open(sys.argv[1]))
source = data["source"]
for character in [source] + data["targets"]:
    print("feet", character["name"], repr(stance_slide(character, data["stance"])))
    print("turn", character["name"], repr(largest_turn(character, source)))
    print("drawn", character["name"], repr(drawn_stance_slide(character, data["stance"])))
