# Builds a 20-bone character in Blender and exports it to FBX, Z up in metres: a skinned mesh of one
# box per bone (each box weighted 0.7 to its bone and 0.3 to the bone's parent), two shape keys, and
# a 60-frame animation (frames 0 to 59) in which every bone turns, the hips move and the "Smile"
# shape's weight rises and falls. Every frame is written as a key.
#
#   blender -b --factory-startup --python-expr "import sys; sys.path.insert(0, '<repository>/tests/support')" \
#     --python make_round_trip_character.py -- <output .fbx>
#
# The expression puts blender_scene.py on the module path, as the tests' Blender runner does.
import math

import blender_scene
import bpy

path = blender_scene.arguments()[0]

scene = blender_scene.empty_scene(30, 0, 59)
scene.name = "Walk"

# name: (parent, head, tail), standing along +Z, facing -Y.
BONES = {
    "Hips": (None, (0, 0, 1.0), (0, 0, 1.15)),
    "Spine": ("Hips", (0, 0, 1.15), (0, 0, 1.3)),
    "Spine1": ("Spine", (0, 0, 1.3), (0, 0, 1.42)),
    "Chest": ("Spine1", (0, 0, 1.42), (0, 0, 1.55)),
    "Neck": ("Chest", (0, 0, 1.55), (0, 0, 1.65)),
    "Head": ("Neck", (0, 0, 1.65), (0, 0.02, 1.85)),
    "ShoulderL": ("Chest", (0.05, 0, 1.52), (0.18, 0, 1.5)),
    "UpperArmL": ("ShoulderL", (0.18, 0, 1.5), (0.45, 0.02, 1.48)),
    "ForeArmL": ("UpperArmL", (0.45, 0.02, 1.48), (0.7, 0, 1.47)),
    "HandL": ("ForeArmL", (0.7, 0, 1.47), (0.8, -0.01, 1.46)),
    "ShoulderR": ("Chest", (-0.05, 0, 1.52), (-0.18, 0, 1.5)),
    "UpperArmR": ("ShoulderR", (-0.18, 0, 1.5), (-0.45, 0.02, 1.48)),
    "ForeArmR": ("UpperArmR", (-0.45, 0.02, 1.48), (-0.7, 0, 1.47)),
    "HandR": ("ForeArmR", (-0.7, 0, 1.47), (-0.8, -0.01, 1.46)),
    "ThighL": ("Hips", (0.1, 0, 1.0), (0.11, 0.01, 0.55)),
    "ShinL": ("ThighL", (0.11, 0.01, 0.55), (0.11, 0.03, 0.1)),
    "FootL": ("ShinL", (0.11, 0.03, 0.1), (0.11, -0.12, 0.02)),
    "ThighR": ("Hips", (-0.1, 0, 1.0), (-0.11, 0.01, 0.55)),
    "ShinR": ("ThighR", (-0.11, 0.01, 0.55), (-0.11, 0.03, 0.1)),
    "FootR": ("ShinR", (-0.11, 0.03, 0.1), (-0.11, -0.12, 0.02)),
}

armature = blender_scene.add_armature("Rig", BONES)
# One box per bone, 8 corners each, around the bone's segment.
body, owners = blender_scene.add_bone_boxes("Body", armature, BONES, 0.03, parent_share=0.3)

body.shape_key_add(name="Basis")
smile = body.shape_key_add(name="Smile")
for i, point in enumerate(smile.data):
    if owners[i] == "Head":
        point.co.x *= 1.3
blink = body.shape_key_add(name="Blink")
for i, point in enumerate(blink.data):
    if owners[i] == "Chest":
        point.co.y -= 0.025

# The animation: each bone turns through its own angles, keyed at a few frames and written at every
# frame by the exporter's bake.
armature.animation_data_create()
action = bpy.data.actions.new("Walk")
armature.animation_data.action = action
for b, (name, pose_bone) in enumerate(armature.pose.bones.items()):
    pose_bone.rotation_mode = 'XYZ'
    for frame, phase in ((0, 0.0), (20, 1.0), (40, -0.6), (59, 0.2)):
        a = 0.35 * phase
        pose_bone.rotation_euler = (a * math.cos(b), 0.5 * a * math.sin(b), 0.3 * a)
        pose_bone.keyframe_insert("rotation_euler", frame=frame)
hips = armature.pose.bones["Hips"]
for frame, offset in ((0, 0.0), (30, 0.2), (59, 0.05)):
    hips.location = (0.0, offset, 0.5 * offset)
    hips.keyframe_insert("location", frame=frame)
key = body.data.shape_keys.key_blocks["Smile"]
for frame, value in ((0, 0.0), (25, 1.0), (59, 0.25)):
    key.value = value
    key.keyframe_insert("value", frame=frame)
scene.frame_set(0)

blender_scene.export_fbx(path, bake_anim_use_all_actions=False, bake_anim_step=1.0, use_armature_deform_only=True)
print("WROTE " + path)
