// Deformation of a skinned mesh on the processor: skinning matrices from the joints' drawn and
// animated transforms, blendshape weights from the controllers, skinned vertices and the picking
// queries on one polygon.
#include "mesh/Mesh.h"

#include "mesh/BlendshapeWeights.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/tests/MeshTestSupport.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Geo3D.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Transform.h"

#include <QProcess>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using meshtest::SkinnedCylinderFixture;

class MeshDeformTest : public SkinnedCylinderFixture {};

void ExpectNear(const Mat4f& actual, const Mat4f& expected, float tolerance, const char* what) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

TEST_F(MeshDeformTest, BindPoseGivesTheRestVerticesAndABentJointMovesOnlyItsShare) {
  std::vector<Vec4f> out;
  // ComputeTransform fills the joint matrices that ComputeSkinnedVertexArray then reads, so it has
  // to run again after every change of pose. In the bind pose the result must be the rest
  // vertices.
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  _mesh->ComputeSkinnedVertexArray(out);
  ASSERT_EQ(out.size(), _mesh->GetVertexArray().size());
  for (size_t v = 0; v < out.size(); ++v)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[v][k], _mesh->GetVertexArray()[v][k], 1e-5f) << v;

  Pose45();
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  _mesh->ComputeSkinnedVertexArray(out);
  // Turns about the upper joint's bind position at height 2 rather than about the origin: the
  // point (0, 3, 0) goes down to (0, 1, 0), turns to about (-0.71, 0.71, 0) and comes back up to
  // (-0.71, 2.71, 0).
  const Mat4f bend = glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                     glm::rotate(Mat4f(1.f), glm::radians(45.f), Vec3f(0.f, 0.f, 1.f)) *
                     glm::translate(Mat4f(1.f), Vec3f(0.f, -2.f, 0.f));
  for (size_t v = 0; v < out.size(); ++v) {
    const Vec4f rest = _mesh->GetVertexArray()[v];
    const std::vector<CVertexWeight>& list = _mesh->GetSkinWeightArray()[v].WeightArray;
    float w0 = 0.f, w1 = 0.f;
    // The cylinder has two joints, so every index other than 0 is added to the second share.
    for (const CVertexWeight& influence : list) (influence.BoneIndex == 0 ? w0 : w1) += influence.Weight;
    const Vec4f expected = (w0 * rest + w1 * (bend * rest)) / (w0 + w1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[v][k], expected[k], 1e-4f) << "vertex " << v;
  }
}

TEST_F(MeshDeformTest, AFrameOfTheAnimationReadsTheCacheAndTheDrawnFrameTheRenderTransforms) {
  CAnimation* walk = AnimateUpperJoint();
  // Shifted 5 along x so that the drawn transform differs clearly from what the animation gives at
  // frame 10.
  const Mat4f drawn = glm::translate(Mat4f(1.f), Vec3f(5.f, 0.f, 0.f)) * _joints[1]->GetRenderGTM();
  _joints[1]->SetRenderGTM(drawn);
  const Mat4f inverseBind = glm::inverse(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  ASSERT_EQ(_mesh->GetJointTransfoMat4Array().size(), 2u);
  ExpectNear(_mesh->GetJointTransfoMat4Array()[1], drawn * inverseBind, 1e-5f, "drawn frame");
  // Any other frame reads the character's cache of mixed transforms at that frame.
  const Mat4f cached =
      CAnimCacheManager::Get(_character)->GetOrUpdateCachedMixedGTT(_joints[1], walk, 10)->matrix;
  _mesh->ComputeTransform(10);
  ExpectNear(_mesh->GetJointTransfoMat4Array()[1], cached * inverseBind, 1e-5f, "frame 10");
  // Guards the two checks above: were the cached and the drawn transform alike, they could not
  // tell which source was read.
  EXPECT_GT(std::abs(cached[3][0] - drawn[3][0]), 1.f);
  // Without a current animation every frame follows the drawn transforms.
  _character->SetCurrentAnim(nullptr);
  // The same frame number as before, so only the missing animation can explain the return to the
  // drawn transform.
  _mesh->ComputeTransform(10);
  ExpectNear(_mesh->GetJointTransfoMat4Array()[1], drawn * inverseBind, 1e-5f, "frame 10 without animation");
}

TEST_F(MeshDeformTest, SkinningMatricesEqualNumpysProductAndNormalMatricesKeepMirroredNormals) {
  // A placed mesh, a mirrored joint and a flattened joint.
  SetMemberValue(_mesh, CObject3D::__LTM,
                 glm::translate(Mat4f(1.f), Vec3f(1.f, -2.f, 0.5f)) *
                     glm::rotate(Mat4f(1.f), 0.7f, glm::normalize(Vec3f(1.f, 2.f, 3.f))));
  Finalize();
  _joints[0]->SetRenderGTM(
      glm::scale(glm::rotate(Mat4f(1.f), 0.3f, Vec3f(0.f, 1.f, 0.f)), Vec3f(-1.f, 1.f, 1.f)));
  _joints[1]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 3.f, 1.f)) *
                           glm::scale(Mat4f(1.f), Vec3f(1.f, 0.f, 1.f)));
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);

  // The mesh has been moved and turned, so its matrix is not the identity and its place on both
  // sides of the product is really tested.
  const Mat4f mesh = _mesh->GetNoPoseGTT().matrix;
  const std::vector<Mat4f>& binds = _mesh->GetBindPose()->GetJointsInvBindPoseGTM();
  // The script works out inv(m) g b m: mesh to world, world to the joint's bind space, out again
  // by the drawn joint, and back into the mesh. Since glm stores columns and numpy fills rows,
  // each matrix is transposed on the way in and again before printing. Nine significant digits are
  // enough to restore a float exactly.
  QString script = QStringLiteral("import numpy as np\nm = np.array(%1).reshape(4,4).T\n").arg(Flat(mesh));
  for (int j = 0; j < 2; ++j)
    script +=
        QStringLiteral(
            "g = np.array(%1).reshape(4,4).T\nb = np.array(%2).reshape(4,4).T\n"
            "s = np.linalg.inv(m) @ g @ b @ m\nprint(' '.join('%.9g' % x for x in s.T.flatten()))\n")
            .arg(Flat(_joints[static_cast<size_t>(j)]->GetRenderGTM()), Flat(binds[static_cast<size_t>(j)]));
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
  // Also false when the interpreter cannot be started; a failing script, for instance without
  // numpy, shows up in the exit code instead.
  ASSERT_TRUE(python.waitForFinished(60000));
  const QString output = QString::fromUtf8(python.readAllStandardOutput());
  ASSERT_EQ(python.exitCode(), 0) << "install the Debian package python3-numpy: "
                                  << python.readAllStandardError().toStdString();
  const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  for (int j = 0; j < 2; ++j) {
    const QStringList numbers = lines[j].split(' ');
    ASSERT_EQ(numbers.size(), 16);
    Mat4f expected;
    for (int k = 0; k < 16; ++k) glm::value_ptr(expected)[k] = numbers[k].toFloat();
    ExpectNear(_mesh->GetJointTransfoMat4Array()[static_cast<size_t>(j)], expected, 1e-5f, "numpy");
    // Four columns of three rows: the same matrix without its constant last row.
    const glm::mat4x3 upper = _mesh->GetJointTransfoArray()[static_cast<size_t>(j)];
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(upper[c][r], expected[c][r], 1e-5f);
  }
  // Mirrored joint 0: its normal matrix is the inverse transpose, turning a mirrored normal right.
  const Mat4f s0 = _mesh->GetJointTransfoMat4Array()[0];
  const Mat4f n0 = glm::transpose(glm::inverse(s0));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(_mesh->GetNormalTransfoArray()[0][c][r], n0[c][r], 1e-5f);
  // Flattened joint 1 (no inverse): its own transpose.
  const Mat4f t1 = glm::transpose(_mesh->GetJointTransfoMat4Array()[1]);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(_mesh->GetNormalTransfoArray()[1][c][r], t1[c][r], 1e-5f);
}

// A joint without a matrix loses its weight as well: with {7, 0.5} and {1, 0.5} only 0.5 is
// summed, and dividing by it gives the full bend, wherever the skipped entry stands. Two entries
// of 0.25 for one joint likewise add up to 0.5 before the division. Weights of 0.5 and -0.5 sum to
// 0, so the point stays as it was.
TEST_F(MeshDeformTest, VertexSkinningSkipsJointsWithoutMatricesAndKeepsZeroSumsAtRest) {
  Pose45();
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  const Vec4f rest(1.f, 3.f, 0.f, 1.f);
  const Mat4f bend = _mesh->GetJointTransfoMat4Array()[1];
  struct Case {
    const char* name;
    std::vector<CVertexWeight> influences;
    Vec4f expected;
  } cases[] = {
      {"no influence", {}, rest},
      {"a joint past the matrices first", {{7, 0.5f}, {1, 0.5f}}, bend * rest},
      {"a joint past the matrices last", {{1, 0.5f}, {9, 0.5f}}, bend * rest},
      {"weights summing to zero", {{0, 0.5f}, {1, -0.5f}}, rest},
      {"a sum that is not one", {{1, 0.25f}, {1, 0.25f}}, bend * rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVertexWeightArray list;
    list.WeightArray = c.influences;
    // The point is both input and output, so it has to start at rest again for each case.
    Vec4f p = rest;
    _mesh->ComputeVertexSkinning(list, p);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FALSE(std::isnan(p[k]));
      EXPECT_NEAR(p[k], c.expected[k], 1e-5f);
    }
  }
}

TEST(BlendshapeChannelWeights, NeighboursShareTheValueAndControllersAdd) {
  using blendshapeweights::Placement;
  // Targets A (slot 0) at 0.5 and B (slot 1) at 1.0 on one channel; C (slot 2) alone at 1.0.
  const std::vector<Placement> ab = {{0.5f, 0}, {1.f, 1}};
  struct Case {
    const char* name;
    std::vector<std::pair<float, std::vector<Placement>>> channels;  // value, placements
    std::vector<float> expected;
  } cases[] = {
      {"on a target", {{0.5f, ab}}, {1.f, 0.f, 0.f}},
      {"between the neutral 0 and a target at 1", {{0.3f, {{1.f, 2}}}}, {0.f, 0.f, 0.3f}},
      {"between two targets", {{0.75f, ab}}, {0.5f, 0.5f, 0.f}},
      {"past the outermost target", {{1.2f, ab}}, {0.f, 1.f, 0.f}},
      {"at the neutral position", {{0.f, ab}}, {0.f, 0.f, 0.f}},
      {"two controllers driving one target add", {{0.75f, ab}, {1.f, {{1.f, 1}}}}, {0.5f, 1.5f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The weights start at 0 because each channel adds to them. In the last case B receives 0.5
    // from the first channel and 1 from the second, and the sum of 1.5 is not capped.
    std::vector<float> influences(3, 0.f);
    for (const auto& [value, placements] : c.channels)
      blendshapeweights::AddChannelWeights(value, placements, influences);
    for (size_t t = 0; t < 3; ++t) EXPECT_NEAR(influences[t], c.expected[t], 1e-6f) << "target " << t;
  }
}

TEST_F(MeshDeformTest, TargetsOffsetVerticesAndTheirRemovalLeavesNoStaleWeight) {
  CDataObject* holder = _mesh->GetBlendshapesDummy();
  ASSERT_NE(holder, nullptr);
  auto* target = Make<CBlendshape>("Bulge", holder);
  // One offset per mesh vertex. Their w is 0, so adding an offset cannot change the w of a point.
  std::vector<Vec4f> offsets(_mesh->GetVertexArray().size(), Vec4f(0.f));
  offsets[3] = Vec4f(0.f, 0.f, 2.f, 0.f);
  SetMemberValue(target, CBlendshape::__VertexArray, offsets);
  {
    // The accessor lives only inside this block and is gone before Finalize is called.
    CRefArrayAccessor<CBlendshape> targets(_mesh, CMesh::__BlendshapeTargetArray);
    targets.Insert(0, target);
  }
  Finalize();
  _mesh->ComputeBlendshapeInfluenceArray();
  ASSERT_EQ(_mesh->GetBlendshapeInfluenceArray().size(), 1u);
  // No controller drives it: weight 0, the vertex rests.
  Vec4f p = _mesh->GetVertexArray()[3];
  // The vertex has an offset of 2 along z, so an exact match with the rest position shows that the
  // weight is truly 0.
  _mesh->ComputeVertexBlendshape(3, p);
  EXPECT_EQ(p, _mesh->GetVertexArray()[3]);
  {
    CRefArrayAccessor<CBlendshape> targets(_mesh, CMesh::__BlendshapeTargetArray);
    targets.Remove(target);
  }
  Finalize();
  // The weights are rebuilt from the current target list, so the entry of the removed target must
  // vanish and not merely become 0.
  _mesh->ComputeBlendshapeInfluenceArray();
  EXPECT_TRUE(_mesh->GetBlendshapeInfluenceArray().empty());
}

TEST_F(MeshDeformTest, PickQueriesOnOnePolygon) {
  // Polygon 0 joins heights 0 and 1 at segments 0 and 1 (x from 0.5 to about 0.35, z from 0 to
  // 0.35); a ray along -z through its middle.
  Geo3D::Segment ray;
  // The four fields describe one ray and are set by hand, so they must agree: from z 10 to z -10
  // is a length of 20 along the unit direction -z.
  ray.start = Vec4f(0.43f, 0.5f, 10.f, 1.f);
  ray.end = Vec4f(0.43f, 0.5f, -10.f, 1.f);
  ray.length = 20.f;
  ray.direction = Vec4f(0.f, 0.f, -1.f, 0.f);
  _mesh->SetRenderGTM(Mat4f(1.f));
  Pose45();
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  // Rings 0 and 1 belong to J0 alone; polygon 24 (rings 3 and 4) leans on J1.
  EXPECT_EQ(_mesh->FindMoreInfluencingJoint(0, ray), _joints[0]);
  // Each band between two rings holds 8 quads, so polygon 24 is the first of the fourth band. An
  // index past the last polygon, such as 999 below, gives null instead of a joint.
  EXPECT_EQ(_mesh->FindMoreInfluencingJoint(24, ray), _joints[1]);
  EXPECT_EQ(_mesh->FindMoreInfluencingJoint(999, ray), nullptr);

  Vec4f position(0.f), normal(0.f);
  ASSERT_TRUE(_mesh->GetPosNormal(0, ray, position, normal));
  EXPECT_NEAR(glm::length(normal), 1.f, 1e-5f);
  // The hit lies on the polygon's plane: the plane holds its corners.
  const Vec4f corner = _mesh->GetVertexArray()[0];
  EXPECT_NEAR(glm::dot(Vec3f(normal), Vec3f(position - corner)), 0.f, 1e-4f);
  // The ray keeps y at 0.5 along its whole length, so the hit must have it too.
  EXPECT_NEAR(position.y, 0.5f, 1e-4f);

  // No interactive face anywhere: every button finds no face controller.
  for (unsigned button : {0u, 1u, 2u, 7u})
    EXPECT_EQ(_mesh->FindInfluencingBlendshapeFaceController(0, ray, button), nullptr);
}

TEST_F(MeshDeformTest, ADegeneratePolygonHasNoPlane) {
  CMesh* flat = NewMesh("Flat", 3, {{0, 1, 2}});
  // Three points on one line span no area, so their edges have a zero cross product and give no
  // normal.
  SetMemberValue(flat, CMesh::__VertexArray,
                 std::vector<Vec4f>{Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(2, 0, 0, 1)});
  Finalize();
  // The ray passes through the corner at the origin, so the refusal comes from the missing plane
  // and not from a ray that misses.
  Geo3D::Segment ray{Vec4f(0, 0, -1, 0), 2.f, Vec4f(0, 0, 1, 1), Vec4f(0, 0, -1, 1)};
  // 7 is a marker: after the refusal the position must still hold it.
  Vec4f position(7.f), normal(7.f);
  EXPECT_FALSE(flat->GetPosNormal(0, ray, position, normal));
  EXPECT_EQ(position, Vec4f(7.f));
}

TEST_F(MeshDeformTest, VerticesToPolygonsListEachUseOnce) {
  std::vector<std::vector<uint32_t>> map;
  _mesh->GetVertex2PrimArray(map);
  ASSERT_EQ(map.size(), 40u);
  // A vertex of the bottom ring is used by the two quads beside it; one of a middle ring by four.
  EXPECT_EQ(map[0], (std::vector<uint32_t>{0, 7}));
  // Vertex 8 begins the second ring. Quads 0 and 7 lie below it and 8 and 15 above; 7 and 15 are
  // the last of their bands, where the ring closes on itself. The lists come in ascending polygon
  // order.
  EXPECT_EQ(map[8], (std::vector<uint32_t>{0, 7, 8, 15}));
}

}  // namespace
