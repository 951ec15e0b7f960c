# Writes the benchmark's large input with Blender's own FBX exporter: a flat grid of 709 x 709
# points (502,681 points), triangulated into 1,002,528 triangles, with normals and UVs.
# Run as: blender -b --factory-startup --python make_grid.py -- <output.fbx>
import sys

import bpy

output = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_grid_add(x_subdivisions=708, y_subdivisions=708, size=10.0)
grid = bpy.context.active_object
grid.name = "Grid"
grid.modifiers.new("Triangulate", 'TRIANGULATE')
bpy.ops.export_scene.fbx(filepath=output, use_mesh_modifiers=True, add_leaf_bones=False)
mesh = grid.evaluated_get(bpy.context.evaluated_depsgraph_get()).to_mesh()
print("grid: %d points, %d triangles" % (len(mesh.vertices), len(mesh.polygons)))
