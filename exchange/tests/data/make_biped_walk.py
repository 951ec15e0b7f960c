# Builds in Blender a 20-joint biped (hips, spine, chest, neck, head, arms, legs and feet, Z up in
# metres, facing -Y) and a 40-frame walk on it, then exports it to FBX with the walk baked. The
# hips move forward at a steady speed; each ankle follows an IK target that stays planted for half
# the cycle and swings forward, raised, for the other half, so the feet do not slide in stance.
# With "toes" after the path, each foot also has a toe bone from the ball to the toe tip (22 joints)
# and the feet do not turn with the shins: they stay level, so in stance the whole foot is planted.
# Writes beside the file ("<output>.json") a JSON object of the stance frames of each foot bone ("stance": {"lFoot":
# [first, last], ...}) and the bones' names in the table's order ("bones").
#
#   blender -b --factory-startup --python make_biped_walk.py -- <output .fbx> [toes]
#
# (the tests' Blender runner puts blender_scene.py on the module path).
import json
import math

import blender_scene
import bpy

args = blender_scene.arguments()
path = args[0]
toes = args[1:] == ["toes"]
FRAMES = 40
STEP = 0.3  # how far a foot lands ahead of the other
scene = blender_scene.empty_scene(30, 0, FRAMES)

# name: (parent, head, tail); the knees bend slightly forward at rest, so the IK bends them so.
BONES = {
    "hips": (None, (0, 0, 0.92), (0, 0, 1.0)),
    "spine": ("hips", (0, 0, 1.0), (0, 0, 1.15)),
    "spine1": ("spine", (0, 0, 1.15), (0, 0, 1.3)),
    "chest": ("spine1", (0, 0, 1.3), (0, 0, 1.45)),
    "neck": ("chest", (0, 0, 1.45), (0, 0, 1.55)),
    "head": ("neck", (0, 0, 1.55), (0, 0, 1.75)),
}
for side, sign in (("l", 1), ("r", -1)):
    s = lambda x: sign * x
    BONES.update({
        side + "Shoulder": ("chest", (s(0.03), 0, 1.42), (s(0.17), 0, 1.42)),
        side + "UpperArm": (side + "Shoulder", (s(0.17), 0, 1.42), (s(0.2), 0, 1.14)),
        side + "ForeArm": (side + "UpperArm", (s(0.2), 0, 1.14), (s(0.22), -0.02, 0.88)),
        side + "Hand": (side + "ForeArm", (s(0.22), -0.02, 0.88), (s(0.22), -0.03, 0.8)),
        side + "Thigh": ("hips", (s(0.1), 0, 0.92), (s(0.1), -0.03, 0.5)),
        side + "Shin": (side + "Thigh", (s(0.1), -0.03, 0.5), (s(0.1), 0, 0.08)),
        side + "Foot": (side + "Shin", (s(0.1), 0, 0.08), (s(0.1), -0.12, 0.02)),
    })
    if toes:
        BONES[side + "Toe"] = (side + "Foot", (s(0.1), -0.12, 0.02), (s(0.1), -0.18, 0.02))
assert len(BONES) == (22 if toes else 20)

armature = blender_scene.add_armature("Biped", BONES)
if toes:
    for side in "lr":
        armature.data.bones[side + "Foot"].use_inherit_rotation = False
blender_scene.add_bone_boxes("Body", armature, BONES, 0.03)

# The ankles' targets: the left foot is planted over frames 0-20 and swings 20-40, the right the
# other way round; a swing carries the foot two steps forward, raised at mid-swing.
stance = {}
for side, sign, planted_first in (("l", 1, True), ("r", -1, False)):
    target = bpy.data.objects.new(side + "AnkleTarget", None)
    scene.collection.objects.link(target)
    start_y = 0.0 if planted_first else STEP
    for frame in range(FRAMES + 1):
        half = frame / (FRAMES / 2)
        if planted_first:
            phase = 0.0 if half <= 1 else half - 1
            y = start_y - 2 * STEP * (0.5 - 0.5 * math.cos(math.pi * phase))
        else:
            phase = half if half <= 1 else 1.0
            y = start_y - 2 * STEP * (0.5 - 0.5 * math.cos(math.pi * phase))
        lift = 0.08 * math.sin(math.pi * phase)
        target.location = (sign * 0.1, y, 0.08 + lift)
        target.keyframe_insert("location", frame=frame)
    constraint = armature.pose.bones[side + "Shin"].constraints.new('IK')
    constraint.target = target
    constraint.chain_count = 2
    # Frames well inside the planted half.
    stance[side + "Foot"] = [2, 18] if planted_first else [22, 38]

armature.animation_data_create()
action = bpy.data.actions.new("Walk")
armature.animation_data.action = action
hips = armature.pose.bones["hips"]
for frame in range(FRAMES + 1):
    # Forward (-Y) at two steps a cycle, lowered so that the legs reach the planted feet; the
    # bone's Y axis is the world's Z, its Z the world's -Y.
    hips.location = (0.0, -0.1, 2 * STEP * frame / FRAMES - STEP / 2)
    hips.keyframe_insert("location", frame=frame)
for side, sign in (("l", 1), ("r", -1)):
    arm = armature.pose.bones[side + "UpperArm"]
    arm.rotation_mode = 'XYZ'
    for frame in (0, 20, 40):
        arm.rotation_euler = (sign * 0.3 * math.cos(math.pi * frame / 20), 0.0, 0.0)
        arm.keyframe_insert("rotation_euler", frame=frame)
scene.frame_set(0)

blender_scene.export_fbx(path, object_types={'ARMATURE', 'MESH'})
with open(path + ".json", "w") as out:
    json.dump({"stance": stance, "bones": list(BONES)}, out)
