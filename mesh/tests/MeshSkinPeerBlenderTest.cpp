// Blender deforms the same cylinder with the same weights through an armature of the same two
// joints, the upper turned 45 degrees about +Z: its positions must equal the processor skinning's.
// Blender's armature deformation also divides by each vertex's weight sum, so sums other than 1
// agree. Runs Debian's /usr/bin/blender headless and fails, naming the package, when it is missing.
#include "mesh/Mesh.h"

#include "mesh/tests/SkinnedCylinder.h"
#include "tests/support/BlenderRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

class MeshSkinPeerBlenderTest : public meshtest::SkinnedCylinderFixture {};

TEST_F(MeshSkinPeerBlenderTest, BlenderArmatureBendsTheCylinderAlike) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("bend.py"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QTextStream out(&file);
  out.setRealNumberPrecision(9);
  out << "import bpy, math, mathutils\nverts = [";
  for (const Vec4f& v : _mesh->GetVertexArray()) out << "(" << v.x << ", " << v.y << ", " << v.z << "),";
  out << "]\nfaces = [";
  const std::vector<uint32_t>& corners = _mesh->GetVertexIArray();
  for (const CPolygon& polygon : _mesh->GetPolygonArray()) {
    out << "(";
    for (uint32_t c : polygon.IndexArray) out << corners[c] << ",";
    out << "),";
  }
  out << "]\nweights = [";
  for (auto [w0, w1] : RingWeights()) out << "(" << w0 << ", " << w1 << "),";
  out << "]\n"
         "me = bpy.data.meshes.new('skin')\n"
         "me.from_pydata(verts, [], faces)\n"
         "me.update()\n"
         "obj = bpy.data.objects.new('skin', me)\n"
         "bpy.context.scene.collection.objects.link(obj)\n"
         "arm = bpy.data.armatures.new('rig')\n"
         "rig = bpy.data.objects.new('rig', arm)\n"
         "bpy.context.scene.collection.objects.link(rig)\n"
         "bpy.context.view_layer.objects.active = rig\n"
         "rig.select_set(True)\n"
         "bpy.ops.object.mode_set(mode='EDIT')\n"
         "b0 = arm.edit_bones.new('J0')\n"
         "b0.head = (0, 0, 0)\n"
         "b0.tail = (0, 2, 0)\n"
         "b0.roll = 0\n"
         "b1 = arm.edit_bones.new('J1')\n"
         "b1.head = (0, 2, 0)\n"
         "b1.tail = (0, 4, 0)\n"
         "b1.roll = 0\n"
         "b1.parent = b0\n"
         "bpy.ops.object.mode_set(mode='OBJECT')\n"
         "groups = [obj.vertex_groups.new(name='J0'), obj.vertex_groups.new(name='J1')]\n"
         "for v, pair in enumerate(weights):\n"
         "    for g, w in zip(groups, pair):\n"
         "        if w > 0:\n"
         "            g.add([v], w, 'REPLACE')\n"
         "mod = obj.modifiers.new('bend', 'ARMATURE')\n"
         "mod.object = rig\n"
         "mod.use_vertex_groups = True\n"
         "pose = rig.pose.bones['J1']\n"
         "pose.rotation_mode = 'QUATERNION'\n"
         "pose.rotation_quaternion = mathutils.Quaternion((0, 0, 1), math.radians(45))\n"
         "bpy.context.view_layer.update()\n"
         "deformed = obj.evaluated_get(bpy.context.evaluated_depsgraph_get()).to_mesh()\n"
         "print('VERTS', ' '.join('%.7f %.7f %.7f' % tuple(v.co) for v in deformed.vertices))\n";
  file.close();
  std::vector<std::vector<double>> printed;
  ASSERT_TRUE(pomtest::RunBlenderNumbers(script, QStringLiteral("VERTS"), printed));
  const std::vector<double>& blender = printed.front();
  const size_t count = _mesh->GetVertexArray().size();
  ASSERT_EQ(blender.size(), 3 * count);

  Pose45();
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  std::vector<Vec4f> ours;
  _mesh->ComputeSkinnedVertexArray(ours);
  // Blender bends the upper rings away from their rest: the comparison is not trivial.
  EXPECT_GT(std::abs(float(blender[3 * (count - 1)]) - _mesh->GetVertexArray()[count - 1].x), 1.f);
  for (size_t v = 0; v < count; ++v)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(ours[v][k], float(blender[3 * v + size_t(k)]), 1e-4f * Height)
          << "vertex " << v << " axis " << k;
}

}  // namespace
