# What the Blender scripts that make test and benchmark data share: their arguments, an empty scene
# in metres, an armature built from a table of bones, a skinned mesh of one box per bone, and the
# FBX export (Z up, metres, baked animation). Run inside Blender; the runner puts this folder on
# Python's module path.
import sys

import bpy


def arguments():
    """The words after "--" on Blender's command line."""
    return sys.argv[sys.argv.index("--") + 1:]


def empty_scene(fps, frame_start=None, frame_end=None):
    """Blender's factory settings with no objects; the scene in metres at `fps` frames a second,
    over the given frames (Blender's own range where a bound is None)."""
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.unit_settings.system = 'METRIC'
    scene.unit_settings.scale_length = 1.0
    scene.render.fps = fps
    if frame_start is not None:
        scene.frame_start = frame_start
    if frame_end is not None:
        scene.frame_end = frame_end
    return scene


def add_armature(name, bones, connected=False):
    """An armature object `name` (its data named alike) in the current scene, with `bones`:
    name -> (parent name or None, head, tail), made in the table's order. With `connected`, each
    bone is joined to its parent's tail. Returns the object; it is the active object."""
    data = bpy.data.armatures.new(name)
    armature = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(armature)
    bpy.context.view_layer.objects.active = armature
    bpy.ops.object.mode_set(mode='EDIT')
    for bone_name, (parent, head, tail) in bones.items():
        bone = data.edit_bones.new(bone_name)
        bone.head = head
        bone.tail = tail
        if parent:
            bone.parent = data.edit_bones[parent]
            bone.use_connect = connected
    bpy.ops.object.mode_set(mode='OBJECT')
    return armature


def add_bone_boxes(name, armature, bones, half_width, parent_share=0.0):
    """A mesh object `name` of one box per bone of `bones` (as add_armature takes them): 8 corners,
    `half_width` either side of the bone's head and tail in x and y. Each box is weighted to its
    bone, and `parent_share` of it to the bone's parent where there is one; the mesh is a child of
    `armature` and deformed by it. Returns the object and, per vertex, its bone's name."""
    vertices, faces, owners = [], [], []
    for bone_name, (parent, head, tail) in bones.items():
        base = len(vertices)
        for end in (head, tail):
            for dx, dy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                vertices.append((end[0] + half_width * dx, end[1] + half_width * dy, end[2]))
                owners.append(bone_name)
        faces += [tuple(base + i for i in f) for f in
                  ((0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7))]
    mesh_data = bpy.data.meshes.new(name)
    mesh_data.from_pydata(vertices, [], faces)
    mesh_data.update()
    body = bpy.data.objects.new(name, mesh_data)
    bpy.context.scene.collection.objects.link(body)
    for bone_name in bones:
        body.vertex_groups.new(name=bone_name)
    for index, bone_name in enumerate(owners):
        parent = bones[bone_name][0]
        shared = parent_share if parent else 0.0
        body.vertex_groups[bone_name].add([index], 1.0 - shared, 'REPLACE')
        if shared:
            body.vertex_groups[parent].add([index], shared, 'ADD')
    body.parent = armature
    body.modifiers.new("Armature", 'ARMATURE').object = armature
    return body, owners


def export_fbx(path, **options):
    """Blender's FBX export of the scene to `path`: Z up with Y forward, in metres without scaling,
    no leaf bones, the animation baked without simplifying and without NLA strips. `options` add to
    or replace those of the exporter."""
    settings = dict(axis_forward='Y', axis_up='Z', apply_unit_scale=True, apply_scale_options='FBX_SCALE_NONE',
                    add_leaf_bones=False, bake_anim=True, bake_anim_use_nla_strips=False,
                    bake_anim_simplify_factor=0.0)
    settings.update(options)
    bpy.ops.export_scene.fbx(filepath=path, **settings)
