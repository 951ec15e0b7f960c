# Imports each FBX file named after "--" into an empty Blender scene and prints, for each, one line
# "RESULT <json>": every bone's world matrix at rest and at frames 0, 30 and 59 of the action named Walk
# (metres, Z up), the skinned mesh's vertex weights by group, its shape keys' offsets, and the key
# frames of every action.
import json
import sys

import bpy

files = sys.argv[sys.argv.index("--") + 1:]


def flat(m):
    return [m[r][c] for r in range(4) for c in range(4)]


for path in files:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.fbx(filepath=path)
    out = {"bones": {}, "posed": {}, "weights": {}, "shapes": {}, "actions": {}}
    armature = next((o for o in bpy.context.scene.objects if o.type == 'ARMATURE'), None)
    mesh = next((o for o in bpy.context.scene.objects if o.type == 'MESH' and o.name.startswith("Body")), None)
    if armature:
        for bone in armature.data.bones:
            out["bones"][bone.name] = flat(armature.matrix_world @ bone.matrix_local)
        for action in bpy.data.actions:
            frames = sorted({round(k.co[0]) for c in action.fcurves for k in c.keyframe_points})
            out["actions"][action.name] = frames
        walks = [a for a in bpy.data.actions if "Walk" in a.name and a.name.startswith(armature.name)]
        walks = walks or [a for a in bpy.data.actions if "Walk" in a.name]
        if walks:
            armature.animation_data_create().action = walks[0]
            for frame in (0, 30, 59):
                bpy.context.scene.frame_set(frame)
                out["posed"][str(frame)] = {
                    b.name: flat(armature.matrix_world @ b.matrix) for b in armature.pose.bones}
    if mesh:
        groups = {g.index: g.name for g in mesh.vertex_groups}
        for v in mesh.data.vertices:
            for g in v.groups:
                if g.weight > 0:
                    out["weights"].setdefault(groups[g.group], {})[str(v.index)] = g.weight
        if mesh.data.shape_keys:
            basis = mesh.data.shape_keys.reference_key
            for key in mesh.data.shape_keys.key_blocks:
                if key == basis:
                    continue
                out["shapes"][key.name] = [
                    list(key.data[i].co - basis.data[i].co) for i in range(len(key.data))]
    print("RESULT " + json.dumps(out))
