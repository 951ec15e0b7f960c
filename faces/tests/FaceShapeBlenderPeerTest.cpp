// Blender's "Join as Shapes" turns the same sculpted copy into a shape key of the same mesh: the
// differences the shape stores equal, in single precision, Blender's key minus its basis.
// Runs Debian's /usr/bin/blender headless and fails, naming the package, when it is missing.
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "blendshapes/Blendshape.h"
#include "faces/FaceShapeFromMesh.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "skinning/tests/WeightTestSupport.h"
#include "tests/support/BlenderRun.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 6 x 4 grid of quads far from the origin, sculpted by moves of other magnitudes so that some
// differences are rounded in single precision.
constexpr uint32_t kColumns = 7, kRows = 5;

std::vector<Vec4f> Points(bool sculpted) {
  std::vector<Vec4f> points;
  for (uint32_t v = 0; v < kColumns * kRows; ++v) {
    Vec4f p(float(v % kColumns) * 1.7f + 41.3f, float(v / kColumns) * 1.3f - 23.9f,
            static_cast<float>(5.0 * std::sin(0.9 * v)), 1.f);
    if (sculpted)
      p +=
          Vec4f(static_cast<float>(0.031 * std::cos(1.7 * v)), static_cast<float>(-0.017 * std::sin(2.3 * v)),
                static_cast<float>(0.7 * std::cos(0.4 * v)), 0.f);
    points.push_back(p);
  }
  return points;
}

std::vector<std::vector<uint32_t>> Quads() {
  std::vector<std::vector<uint32_t>> quads;
  for (uint32_t r = 0; r + 1 < kRows; ++r)
    for (uint32_t c = 0; c + 1 < kColumns; ++c) {
      const uint32_t v = r * kColumns + c;
      quads.push_back({v, v + 1, v + kColumns + 1, v + kColumns});
    }
  return quads;
}

QString PythonPoints(const std::vector<Vec4f>& points) {
  QString text;
  for (const Vec4f& p : points)
    text += QStringLiteral("(%1, %2, %3),")
                .arg(QString::number(double(p.x), 'g', 17), QString::number(double(p.y), 'g', 17),
                     QString::number(double(p.z), 'g', 17));
  return text;
}

// Blender's key "Copy" minus its basis, in single precision, after joining the copy as a shape of the
// mesh; three coordinates per vertex.
::testing::AssertionResult BlenderDifferences(std::vector<float>& differences) {
  QString faces;
  for (const std::vector<uint32_t>& quad : Quads())
    faces += QStringLiteral("(%1, %2, %3, %4),").arg(quad[0]).arg(quad[1]).arg(quad[2]).arg(quad[3]);
  const QString script =
      QStringLiteral(
          "import bpy, numpy as np\n"
          "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
          "def make(name, points):\n"
          "    me = bpy.data.meshes.new(name)\n"
          "    me.from_pydata(points, [], [%1])\n"
          "    me.update()\n"
          "    ob = bpy.data.objects.new(name, me)\n"
          "    bpy.context.scene.collection.objects.link(ob)\n"
          "    return ob\n"
          "mesh = make('Mesh', [%2])\n"
          "copy = make('Copy', [%3])\n"
          "copy.select_set(True)\n"
          "mesh.select_set(True)\n"
          "bpy.context.view_layer.objects.active = mesh\n"
          "bpy.ops.object.join_shapes()\n"
          "keys = mesh.data.shape_keys.key_blocks\n"
          "basis = np.array([c for d in keys[0].data for c in d.co], dtype=np.float32)\n"
          "key = np.array([c for d in keys['Copy'].data for c in d.co], dtype=np.float32)\n"
          "print('DIFFERENCES', ' '.join(float(c).hex() for c in (key - basis)))\n")
          .arg(faces, PythonPoints(Points(false)), PythonPoints(Points(true)));
  std::vector<std::vector<double>> printed;
  if (::testing::AssertionResult ran =
          pomtest::RunBlenderNumbers(script, QStringLiteral("DIFFERENCES"), printed, 180000, true);
      !ran)
    return ran;
  differences.clear();
  for (const double difference : printed.front()) differences.push_back(static_cast<float>(difference));
  return ::testing::AssertionSuccess();
}

class FaceShapeBlenderPeerTest : public weighttest::FigureFixture {};

TEST_F(FaceShapeBlenderPeerTest, TheShapeHoldsBlendersKeyMinusBasis) {
  std::vector<float> expected;
  ASSERT_TRUE(BlenderDifferences(expected));
  ASSERT_EQ(expected.size(), size_t(3 * kColumns * kRows));

  CMesh* mesh = NewMesh("Mesh", kColumns * kRows, Quads(), _character);
  mesh->SetVertexArray(Points(false));
  CMesh* copy = NewMesh("Copy", kColumns * kRows, Quads(), _character);
  copy->SetVertexArray(Points(true));
  CSelection::SelectObject(copy);
  CSelection::SelectObject(mesh);
  Finalize("Select");
  Run(CActionSetMeshAsFaceShape::ActionInfo, CParamList());
  ASSERT_EQ(mesh->GetBlendshapeTargetArray().GetCount(), 1u);
  const CBlendshape* shape = mesh->GetBlendshapeTargetArray()[0];
  ASSERT_EQ(shape->GetVertexArray().size(), size_t(kColumns * kRows));
  for (uint32_t v = 0; v < kColumns * kRows; ++v)
    for (int a = 0; a < 3; ++a)
      EXPECT_EQ(shape->GetVertexArray()[v][a], expected[3 * v + a]) << v << " " << a;
}

}  // namespace
