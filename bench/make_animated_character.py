# Writes the animated character of the FBX import benchmark: a chain-and-branch armature of 100
# bones whose nine channels (location, Euler rotation and scale on X, Y and Z) are all keyed at
# every one of 1,000 frames, exported to FBX (Z up, metres) by Blender's own exporter.
#
#   blender -b --factory-startup --python make_animated_character.py -- <output.fbx>
import math
import sys

import bpy

out = sys.argv[sys.argv.index("--") + 1]
BONES = 100
FRAMES = 1000

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 30
scene.frame_start = 0
scene.frame_end = FRAMES - 1

data = bpy.data.armatures.new("Rig")
rig = bpy.data.objects.new("Rig", data)
scene.collection.objects.link(rig)
bpy.context.view_layer.objects.active = rig
bpy.ops.object.mode_set(mode='EDIT')
# Ten chains of ten bones, each chain starting from the root chain's bones.
bones = []
for i in range(BONES):
    bone = data.edit_bones.new("Bone%03d" % i)
    chain, link = divmod(i, 10)
    x = (chain - 4.5) * 0.2
    bone.head = (x, 0.0, 1.0 + link * 0.1)
    bone.tail = (x, 0.0, 1.1 + link * 0.1)
    if link > 0:
        bone.parent = bones[i - 1]
    elif chain > 0:
        bone.parent = bones[0]
    bones.append(bone)
bpy.ops.object.mode_set(mode='OBJECT')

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

bpy.ops.export_scene.fbx(filepath=out, axis_forward='Y', axis_up='Z', apply_unit_scale=True,
                         apply_scale_options='FBX_SCALE_NONE', add_leaf_bones=False, bake_anim=True,
                         bake_anim_use_all_actions=False, bake_anim_use_nla_strips=False,
                         bake_anim_simplify_factor=0.0, bake_anim_force_startend_keying=True)
