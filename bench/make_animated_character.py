# Writes the animated character of the FBX import benchmark: a chain-and-branch armature of 100
# bones whose nine channels (location, Euler rotation and scale on X, Y and Z) are all keyed at
# every one of 1,000 frames, exported to FBX (Z up, metres) by Blender's own exporter.
#
#   blender -b --factory-startup --python-expr "import sys; sys.path.insert(0, '<repository>/tests/support')" \
#     --python make_animated_character.py -- <output.fbx>
#
# The expression puts blender_scene.py on the module path, as the tests' Blender runner does.
import math

import blender_scene
import bpy

out = blender_scene.arguments()[0]
BONES = 100
FRAMES = 1000

blender_scene.empty_scene(30, 0, FRAMES - 1)

# Ten chains of ten bones, each chain starting from the root chain's first bone.
bones = {}
for i in range(BONES):
    chain, link = divmod(i, 10)
    x = (chain - 4.5) * 0.2
    parent = "Bone%03d" % (i - 1) if link > 0 else ("Bone000" if chain > 0 else None)
    bones["Bone%03d" % i] = (parent, (x, 0.0, 1.0 + link * 0.1), (x, 0.0, 1.1 + link * 0.1))
rig = blender_scene.add_armature("Rig", bones)

action = bpy.data.actions.new("Dance")
rig.animation_data_create()
rig.animation_data.action = action
frames = list(range(FRAMES))
for i, pose_bone in enumerate(rig.pose.bones):
    pose_bone.rotation_mode = 'XYZ'
    path = 'pose.bones["%s"].' % pose_bone.name
    for prop, base, amplitude in (("location", 0.0, 0.05), ("rotation_euler", 0.0, 0.4), ("scale", 1.0, 0.1)):
        for axis in range(3):
            curve = action.fcurves.new(path + prop, index=axis, action_group=pose_bone.name)
            curve.keyframe_points.add(FRAMES)
            phase = i * 0.37 + axis * 1.3
            values = [base + amplitude * math.sin(f * 0.05 + phase) for f in frames]
            coords = [c for f, v in zip(frames, values) for c in (float(f), v)]
            curve.keyframe_points.foreach_set("co", coords)
            curve.update()

blender_scene.export_fbx(out, bake_anim_use_all_actions=False, bake_anim_force_startend_keying=True)
