# Builds the Blender test scene of the Kestrune tests and exports it to FBX, Z up in metres:
# a skinned mesh under a three-bone armature, with two shape keys, two actions and a textured
# material, and an animated camera. Prints the values the tests expect as JSON.
#
#   blender -b --factory-startup --python-expr "import sys; sys.path.insert(0, '<repository>/tests/support')" \
#     --python make_test_files.py -- <output folder>
#
# The expression puts blender_scene.py on the module path, as the tests' Blender runner does.
import json
import os

import blender_scene
import bpy
import mathutils

out = blender_scene.arguments()[0]
os.makedirs(out, exist_ok=True)

scene = blender_scene.empty_scene(24)

# Armature: Hips -> Spine -> Head, standing along +Z, each bone joined to its parent.
armature = blender_scene.add_armature("Rig", {
    "Hips": (None, (0, 0, 1.0), (0, 0, 1.3)),
    "Spine": ("Hips", (0, 0, 1.3), (0, 0, 1.6)),
    "Head": ("Spine", (0, 0, 1.6), (0, 0, 1.9)),
}, connected=True)
armature_data = armature.data

# A column of 3 x 3 x 10 vertices around the bones, skinned by height.
bpy.ops.mesh.primitive_cube_add(size=1.0, location=(0, 0, 1.45))
body = bpy.context.active_object
body.name = "Body"
body.data.name = "Body"
body.scale = (0.4, 0.3, 0.9)
bpy.ops.object.transform_apply(scale=True)
bpy.ops.object.mode_set(mode='EDIT')
bpy.ops.mesh.subdivide(number_cuts=1)
bpy.ops.object.mode_set(mode='OBJECT')
for name in ("Hips", "Spine", "Head"):
    body.vertex_groups.new(name=name)
for v in body.data.vertices:
    z = v.co.z
    group = "Hips" if z < 1.3 else ("Spine" if z < 1.6 else "Head")
    body.vertex_groups[group].add([v.index], 1.0, 'REPLACE')
body.parent = armature
modifier = body.modifiers.new("Armature", 'ARMATURE')
modifier.object = armature

# Shape keys.
body.shape_key_add(name="Basis")
smile = body.shape_key_add(name="Smile")
for i, point in enumerate(smile.data):
    if body.data.vertices[i].co.z > 1.8:
        point.co.x *= 1.25
blink = body.shape_key_add(name="Blink")
for i, point in enumerate(blink.data):
    if body.data.vertices[i].co.y < -0.1:
        point.co.z += 0.02

# Textured material.
image = bpy.data.images.new("skin", width=4, height=4)
image.pixels = [0.8, 0.5, 0.4, 1.0] * 16
image.filepath_raw = os.path.join(out, "skin.png")
image.file_format = 'PNG'
image.save()
material = bpy.data.materials.new("Skin")
material.use_nodes = True
bsdf = material.node_tree.nodes["Principled BSDF"]
texture = material.node_tree.nodes.new("ShaderNodeTexImage")
texture.image = image
material.node_tree.links.new(texture.outputs["Color"], bsdf.inputs["Base Color"])
body.data.materials.append(material)

# Two actions on the armature.
armature.animation_data_create()
for action_name, bone_name, angle in (("Walk", "Hips", 0.3), ("Wave", "Spine", 0.6)):
    action = bpy.data.actions.new(action_name)
    action.use_fake_user = True
    armature.animation_data.action = action
    pose_bone = armature.pose.bones[bone_name]
    pose_bone.rotation_mode = 'XYZ'
    for frame, value in ((1, 0.0), (12, angle), (24, 0.0)):
        pose_bone.rotation_euler = (value, 0.0, 0.0)
        pose_bone.keyframe_insert("rotation_euler", frame=frame)
armature.animation_data.action = bpy.data.actions["Walk"]

# An animated camera.
camera_data = bpy.data.cameras.new("Shot")
camera = bpy.data.objects.new("Shot", camera_data)
scene.collection.objects.link(camera)
camera.location = (0.0, -6.0, 1.5)
camera.rotation_euler = (1.5708, 0.0, 0.0)
camera.keyframe_insert("location", frame=1)
camera.location = (2.0, -6.0, 1.5)
camera.keyframe_insert("location", frame=24)
scene.frame_start = 1
scene.frame_end = 24
scene.frame_set(1)

path = os.path.join(out, "character.fbx")
# The exporter's own simplification of the baked keys (1.0) is kept here.
blender_scene.export_fbx(path, bake_anim_use_all_actions=True, bake_anim_simplify_factor=1.0, path_mode='RELATIVE',
                         use_armature_deform_only=True)

head_world = armature.matrix_world @ armature_data.bones["Head"].head_local
print(json.dumps({
    "file": "character.fbx",
    "bones": ["Hips", "Spine", "Head"],
    "mesh": body.name,
    "vertices": len(body.data.vertices),
    "polygons": len(body.data.polygons),
    "shapeKeys": [k.name for k in body.data.shape_keys.key_blocks[1:]],
    "material": material.name,
    "texture": "skin.png",
    "actions": ["Walk", "Wave"],
    "camera": camera.name,
    "headMetresZUp": [head_world.x, head_world.y, head_world.z],
}, sort_keys=True))
