# Imports each FBX file named after "--" into an empty Blender scene and prints, for each, one line
# "RESULT <json>" (metres, Z up): every bone's world matrix at rest ("bind") and posed at frames 0, 30
# and 59 of the armature's action ("posed"), the vertex weights by group, the shape keys' offsets,
# the shape keys' values at those frames ("weights_at"), and the key frames of the bones' curves and
# of the shape keys' curves ("bone_frames", "shape_frames").
import json
import sys

import bpy

files = sys.argv[sys.argv.index("--") + 1:]
FRAMES = (0, 30, 59)


def flat(m):
    return [m[r][c] for r in range(4) for c in range(4)]


def frames_of(action):
    if not action:
        return []
    return sorted({round(k.co[0], 3) for c in action.fcurves for k in c.keyframe_points})


for path in files:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    # No offset: frame numbers are the file's key times times the frame rate.
    bpy.ops.import_scene.fbx(filepath=path, anim_offset=0.0)
    scene = bpy.context.scene
    out = {"bind": {}, "posed": {}, "weights": {}, "shapes": {}, "weights_at": {}, "bone_frames": [],
           "shape_frames": []}
    armature = next((o for o in scene.objects if o.type == 'ARMATURE'), None)
    mesh = next((o for o in scene.objects if o.type == 'MESH'), None)
    if armature:
        for bone in armature.data.bones:
            out["bind"][bone.name] = flat(armature.matrix_world @ bone.matrix_local)
        action = armature.animation_data.action if armature.animation_data else None
        out["bone_frames"] = frames_of(action)
    keys = mesh.data.shape_keys if mesh else None
    if keys and keys.animation_data:
        out["shape_frames"] = frames_of(keys.animation_data.action)
    for frame in FRAMES:
        scene.frame_set(frame)
        if armature:
            out["posed"][str(frame)] = {b.name: flat(armature.matrix_world @ b.matrix)
                                        for b in armature.pose.bones}
        if keys:
            out["weights_at"][str(frame)] = {k.name: k.value for k in keys.key_blocks[1:]}
    if mesh:
        groups = {g.index: g.name for g in mesh.vertex_groups}
        for v in mesh.data.vertices:
            for g in v.groups:
                if g.weight > 0:
                    out["weights"].setdefault(groups[g.group], {})[str(v.index)] = g.weight
        if keys:
            basis = keys.reference_key
            for key in keys.key_blocks:
                if key != basis:
                    out["shapes"][key.name] = [list(key.data[i].co - basis.data[i].co)
                                               for i in range(len(key.data))]
    print("RESULT " + json.dumps(out))
