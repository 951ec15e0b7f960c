# Builds in Blender a character named as DAZ software names its figures and exports it to FBX, Z up
# in metres: side prefixes without separator ("lShldrBend"), twist and metatarsal joints inside the
# limb chains, a jaw whose name starts with a lower-case "l" ("lowerJaw") and a left hand already
# written with its separator ("l_Hand"); a skinned mesh of one box per bone; two actions, "Walk" and
# "Wave", on the armature (twist and metatarsal bones turn about their length only). With
# "--no-right-toe" the right leg ends at its foot. Writes beside the file a JSON object of every bone's head in world space: at rest ("rest"), and per action at each
# sampled frame ("Walk": {"7": {...}, "15": {...}, "30": {...}}).
#
#   blender -b --factory-startup --python-expr "import sys; sys.path.insert(0, '<repository>/tests/support')" \
#     --python make_daz_character.py -- <output .fbx> [--no-right-toe]
#
# The expression puts blender_scene.py on the module path, as the tests' Blender runner does.
import json
import math

import blender_scene
import bpy

args = blender_scene.arguments()
path = args[0]
right_toe = "--no-right-toe" not in args
# Between two keys, on a key, and at the last key (where the hip's move is at its end).
SAMPLED_FRAMES = (7, 15, 30)

scene = blender_scene.empty_scene(30, 0, 30)

# name: (parent, head, tail), standing along +Z, facing -Y.
BONES = {
    "hip": (None, (0, 0, 1.0), (0, 0, 1.08)),
    "pelvis": ("hip", (0, 0, 1.08), (0, 0, 0.95)),
    "abdomenLower": ("hip", (0, 0, 1.08), (0, 0, 1.25)),
    "chestUpper": ("abdomenLower", (0, 0, 1.25), (0, 0, 1.5)),
    "neckLower": ("chestUpper", (0, 0, 1.5), (0, 0, 1.62)),
    "head": ("neckLower", (0, 0, 1.62), (0, 0, 1.8)),
    "lowerJaw": ("head", (0, -0.02, 1.66), (0, -0.09, 1.62)),
}
for side, sign, hand in (("l", 1, "l_Hand"), ("r", -1, "rHand")):
    s = lambda x: sign * x
    BONES.update({
        side + "Collar": ("chestUpper", (s(0.03), 0, 1.47), (s(0.17), 0, 1.47)),
        side + "ShldrBend": (side + "Collar", (s(0.17), 0, 1.47), (s(0.31), 0.01, 1.46)),
        side + "ShldrTwist": (side + "ShldrBend", (s(0.31), 0.01, 1.46), (s(0.45), 0.02, 1.45)),
        side + "ForearmBend": (side + "ShldrTwist", (s(0.45), 0.02, 1.45), (s(0.58), 0.01, 1.44)),
        side + "ForearmTwist": (side + "ForearmBend", (s(0.58), 0.01, 1.44), (s(0.7), 0, 1.43)),
        hand: (side + "ForearmTwist", (s(0.7), 0, 1.43), (s(0.8), -0.01, 1.42)),
        side + "ThighBend": ("pelvis", (s(0.1), 0, 0.95), (s(0.1), 0.01, 0.75)),
        side + "ThighTwist": (side + "ThighBend", (s(0.1), 0.01, 0.75), (s(0.11), 0.01, 0.52)),
        side + "Shin": (side + "ThighTwist", (s(0.11), 0.01, 0.52), (s(0.11), 0.03, 0.1)),
        side + "Foot": (side + "Shin", (s(0.11), 0.03, 0.1), (s(0.11), -0.07, 0.04)),
        side + "Metatarsals": (side + "Foot", (s(0.11), -0.07, 0.04), (s(0.11), -0.12, 0.02)),
    })
    if side == "l" or right_toe:
        BONES[side + "Toe"] = (side + "Metatarsals", (s(0.11), -0.12, 0.02), (s(0.11), -0.18, 0.02))

armature = blender_scene.add_armature("Genesis8", BONES)
armature_data = armature.data
blender_scene.add_bone_boxes("Body", armature, BONES, 0.02)

armature.animation_data_create()
for action_name, amplitude in (("Walk", 0.4), ("Wave", -0.25)):
    action = bpy.data.actions.new(action_name)
    action.use_fake_user = True
    armature.animation_data.action = action
    for b, (name, pose_bone) in enumerate(armature.pose.bones.items()):
        pose_bone.rotation_mode = 'XYZ'
        # Twist and metatarsal bones turn about their own length only, as a DAZ figure's do.
        auxiliary = "Twist" in name or "Metatarsals" in name
        for frame, phase in ((0, 0.0), (15, 1.0), (30, 0.3)):
            a = amplitude * phase
            pose_bone.rotation_euler = ((0.0, a, 0.0) if auxiliary else
                                        (a * math.cos(b), 0.5 * a * math.sin(b), 0.2 * a))
            pose_bone.keyframe_insert("rotation_euler", frame=frame)
    hip = armature.pose.bones["hip"]
    for frame, offset in ((0, 0.0), (30, 0.3)):
        hip.location = (0.0, offset, 0.0)
        hip.keyframe_insert("location", frame=frame)
    hip.location = (0.0, 0.0, 0.0)
armature.animation_data.action = bpy.data.actions["Walk"]
scene.frame_set(0)

blender_scene.export_fbx(path, bake_anim_use_all_actions=True, bake_anim_step=1.0, use_armature_deform_only=True)
heads = {"rest": {name: list(armature.matrix_world @ armature_data.bones[name].head_local) for name in BONES}}
for action_name in ("Walk", "Wave"):
    armature.animation_data.action = bpy.data.actions[action_name]
    heads[action_name] = {}
    for frame in SAMPLED_FRAMES:
        scene.frame_set(frame)
        heads[action_name][str(frame)] = {
            name: list(armature.matrix_world @ armature.pose.bones[name].head) for name in BONES}
with open(path + ".json", "w") as out:
    json.dump(heads, out)
print("WROTE " + path)
