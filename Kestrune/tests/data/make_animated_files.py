# Builds the animated Blender test scene of the Kestrune tests and exports it to FBX, Z up in
# metres: a four-bone armature with two actions that move, turn and scale the bones on several
# axes at once. Prints, as one line of JSON, the world matrix of every bone (row by row, in
# Blender's Z-up metres) at sample frames of each action.
#
#   blender -b --factory-startup --python-expr "import sys; sys.path.insert(0, '<repository>/tests/support')" \
#     --python make_animated_files.py -- <output folder>
#
# The expression puts blender_scene.py on the module path, as the tests' Blender runner does.
import json
import math
import os

import blender_scene
import bpy

out = blender_scene.arguments()[0]
os.makedirs(out, exist_ok=True)

scene = blender_scene.empty_scene(24, 1, 24)

# Armature: Hips -> Spine -> Head, and Arm on Spine, standing along +Z.
layout = {
    "Hips": (None, (0, 0, 1.0), (0, 0, 1.3)),
    "Spine": ("Hips", (0, 0, 1.3), (0, 0, 1.6)),
    "Head": ("Spine", (0, 0, 1.6), (0, 0, 1.9)),
    "Arm": ("Spine", (0, 0, 1.55), (0.5, 0, 1.55)),
}
armature = blender_scene.add_armature("Rig", layout)
armature.location = (0.5, 0.25, 0.0)

# Two actions: (bone, property, axis, values at frames 1, 8, 16, 24).
actions = {
    "Walk": [
        ("Hips", "location", 1, (0.0, 0.2, 0.4, 0.6)),
        ("Hips", "rotation_euler", 0, (0.0, 0.3, -0.2, 0.0)),
        ("Hips", "rotation_euler", 2, (0.0, 0.5, 0.8, 1.2)),
        ("Spine", "rotation_euler", 1, (0.0, -0.4, 0.4, 0.0)),
        ("Arm", "rotation_euler", 0, (0.0, 1.0, 0.5, 0.2)),
    ],
    "Wave": [
        ("Spine", "rotation_euler", 2, (0.0, 0.6, -0.6, 0.0)),
        ("Head", "rotation_euler", 0, (0.0, 0.4, 0.2, 0.1)),
        ("Head", "scale", 2, (1.0, 1.5, 0.75, 1.0)),
        ("Arm", "rotation_euler", 1, (0.0, 0.7, 1.4, 0.7)),
        ("Arm", "scale", 0, (1.0, 1.2, 1.2, 1.0)),
    ],
}
frames = (1, 8, 16, 24)
armature.animation_data_create()
for pose_bone in armature.pose.bones:
    pose_bone.rotation_mode = 'XYZ'
for action_name, channels in actions.items():
    action = bpy.data.actions.new(action_name)
    action.use_fake_user = True
    armature.animation_data.action = action
    # Every channel of every bone starts at rest, so that no action inherits another's pose.
    for pose_bone in armature.pose.bones:
        pose_bone.location = (0.0, 0.0, 0.0)
        pose_bone.rotation_euler = (0.0, 0.0, 0.0)
        pose_bone.scale = (1.0, 1.0, 1.0)
        for prop in ("location", "rotation_euler", "scale"):
            pose_bone.keyframe_insert(prop, frame=frames[0])
    for bone_name, prop, axis, values in channels:
        pose_bone = armature.pose.bones[bone_name]
        for frame, value in zip(frames, values):
            getattr(pose_bone, prop)[axis] = value
            pose_bone.keyframe_insert(prop, index=axis, frame=frame)
        getattr(pose_bone, prop)[axis] = 1.0 if prop == "scale" else 0.0

# World matrices at sample frames, for each action. The exporter starts each action's stack at
# time 0: a frame's time is (frame - first frame of the action) / fps.
samples = (1, 5, 12, 20, 24)
matrices = {}
for action_name in actions:
    armature.animation_data.action = bpy.data.actions[action_name]
    per_frame = {}
    for frame in samples:
        scene.frame_set(frame)
        per_bone = {}
        for pose_bone in armature.pose.bones:
            world = armature.matrix_world @ pose_bone.matrix
            per_bone[pose_bone.name] = [round(world[r][c], 6) for r in range(4) for c in range(4)]
        per_frame[str(frame)] = per_bone
    matrices[action_name] = per_frame
armature.animation_data.action = bpy.data.actions["Walk"]
scene.frame_set(1)

path = os.path.join(out, "animated.fbx")
blender_scene.export_fbx(path, bake_anim_use_all_actions=True, bake_anim_force_startend_keying=True)

print(json.dumps({
    "file": "animated.fbx",
    "fps": scene.render.fps,
    "actionStart": frames[0],
    "bones": list(layout),
    "frames": list(samples),
    "matrices": matrices,
}, sort_keys=True))
