// Mirror skin: joints created from the selected side by the naming rules, the skeleton check, and
// the weights of the other side and of the symmetry plane mirrored from their mirror vertices.
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "skinning/MirrorSkin.h"
#include "skinning/tests/WeightTestSupport.h"
#include "tests/support/NumpyRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using weighttest::SameWeights;
using weighttest::Weights;

// Each test builds on the figure from the base fixture, adds joints or a skinned mesh, runs the
// mirror action and reads joints and vertex weights back by name or index. The meshes start with
// their right side on Hips, a bone without a side, so a vertex the action wrote is easily told
// from one it left alone. Most tests go through Mirror, which calls the action directly; the undo
// test runs it as a command instead.
class MirrorSkinTest : public weighttest::FigureFixture {
 protected:
  // Answers the names of the joints the action reports as created, in its order, so an empty
  // result means that no joint was made. The fourth argument is true just when the caller gives no
  // mesh.
  std::vector<std::string> Mirror(std::vector<CObject3D*> objects, std::vector<CMesh*> meshes = {}) {
    std::vector<CJoint*> created;
    CActionMirrorSkin::PublicExecute(_character, objects, meshes, meshes.empty(), created);
    Finalize("Mirror");
    std::vector<std::string> names;
    for (CJoint* joint : created) names.push_back(joint->GetName().GetName().toStdString());
    return names;
  }
  // The fourth column of the matrix holds the translation; the conversion to Vec3f drops its w.
  static Vec3f Place(CJoint* joint) {
    Mat4f m(1.f);
    joint->GetBindPoseOrBuildPoseCTM(m);
    return Vec3f(m[3]);
  }
  // Columns x = -2 .. 2, rows y = 0 and 1: vertex r * 5 + (x + 2). The right side (x < 0) is held
  // by the hips; the left side by the arm (x 1) and the hand (x 2); the plane by spine and arm.
  CMesh* Body() {
    // Rows are pushed from y = 0 upwards and columns from x = -2, so the list index matches the
    // vertex formula above: vertex 8 is row 1, x = 1 and gets Arm_L. Changing either loop order
    // would pair weights with the wrong positions.
    std::vector<Weights> weights;
    for (int r = 0; r < 2; ++r)
      for (int x = -2; x <= 2; ++x)
        weights.push_back(x < 0    ? Weights{{"Hips", 1.f}}
                          : x == 0 ? Weights{{"Spine", 0.5f}, {"Arm_L", 0.5f}}
                          : x == 1 ? Weights{{"Arm_L", 1.f}}
                                   : Weights{{"Hand_L", 1.f}});
    return SkinnedMesh("Body", GridPositions(4, 1, -2.f, 0.f), GridQuads(4, 1), weights);
  }
  // Looks the joints up by name at each call, so it can be used again after the skeleton has
  // changed.
  std::vector<CObject3D*> LeftArm() { return {JointNamed("Arm_L"), JointNamed("Hand_L")}; }
};

// Spine has no side, so it serves as parent for both arms, while Hand_R must hang from the new
// Arm_R and not from Arm_L. Places are mirrored by negating x and keeping y.
TEST_F(MirrorSkinTest, TheSelectedLeftArmCreatesTheRightArmOnce) {
  EXPECT_EQ(Mirror(LeftArm()), (std::vector<std::string>{"Arm_R", "Hand_R"}));
  ASSERT_NE(JointNamed("Hand_R"), nullptr);
  EXPECT_EQ(JointNamed("Arm_R")->GetParent(), JointNamed("Spine"));
  EXPECT_EQ(JointNamed("Hand_R")->GetParent(), JointNamed("Arm_R"));
  const Vec3f arm = Place(JointNamed("Arm_R")), hand = Place(JointNamed("Hand_R"));
  EXPECT_NEAR(arm.x, -1.f, 1e-5f);
  EXPECT_NEAR(arm.y, 1.f, 1e-5f);
  EXPECT_NEAR(hand.x, -2.f, 1e-5f);
  EXPECT_NEAR(hand.y, 1.f, 1e-5f);
  EXPECT_TRUE(Mirror(LeftArm()).empty()) << "a second run finds the joints";
}

// The two refusals have different causes. The first selection joins an _L and an _R joint; the
// second is the plain left arm, but the chain Hand_L, Elbow, Wrist_L now breaks the skeleton rule.
TEST_F(MirrorSkinTest, MixedSidesOrAnInvalidSkeletonMirrorNothing) {
  Joint("Leg_R", JointNamed("Hips"), Vec3f(-1.f, 0.f, 0.f));
  Finalize("Leg");
  EXPECT_TRUE(Mirror({JointNamed("Arm_L"), JointNamed("Leg_R")}).empty());
  EXPECT_EQ(JointNamed("Arm_R"), nullptr);

  // A side-named joint below a central joint below a side-named joint.
  CJoint* elbow = Joint("Elbow", JointNamed("Hand_L"), Vec3f(1.f, 0.f, 0.f));
  Joint("Wrist_L", elbow, Vec3f(1.f, 0.f, 0.f));
  Finalize("Elbow");
  EXPECT_TRUE(Mirror(LeftArm()).empty());
  EXPECT_EQ(JointNamed("Arm_R"), nullptr);
}

TEST_F(MirrorSkinTest, WeightsOfTheOtherSideAndOfThePlaneAreMirrored) {
  CMesh* mesh = Body();
  Mirror(LeftArm(), {mesh});
  // The expected weights serve for both the smooth and the rigid check. Vertex 0 (x = -2) takes
  // Hand_L from vertex 4 as Hand_R, and vertex 6 (row 1, x = -1) takes Arm_L from vertex 8 as
  // Arm_R. On the plane, vertex 2 keeps Arm_L at 0.5 and gains Arm_R at 0.5; together they make 1,
  // so nothing remains of its Spine weight. Vertices 3 and 4 are sources and stay as they were.
  struct Case {
    uint32_t vertex;
    Weights smooth;
  } const cases[] = {
      {0, {{"Hand_R", 1.f}}}, {1, {{"Arm_R", 1.f}}},  {2, {{"Arm_L", 0.5f}, {"Arm_R", 0.5f}}},
      {3, {{"Arm_L", 1.f}}},  {4, {{"Hand_L", 1.f}}}, {6, {{"Arm_R", 1.f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex);
    EXPECT_TRUE(SameWeights(SmoothOf(mesh, c.vertex), c.smooth));
    EXPECT_TRUE(SameWeights(RigidOf(mesh, c.vertex), c.smooth));
  }
}

TEST_F(MirrorSkinTest, ATargetWithoutExactMirrorBlendsItsThreeNearestSources) {
  CMesh* mesh = Body();
  std::vector<Vec4f> positions = mesh->GetVertexArray();
  // Vertex 1 folds to x = 1.3, where no left vertex lies, so the exact match with vertex 3 is
  // gone.
  positions[1].x = -1.3f;
  mesh->SetVertexArray(positions);
  // Splitting vertex 8 makes its part in the blend show under both bones, and gives vertex 6 an
  // exact source with two weights.
  SetSmooth(mesh, 8, {{"Arm_L", 0.5f}, {"Hand_L", 0.5f}});
  Mirror(LeftArm(), {mesh});
  // Nearest sources, folded: vertex 3 (0.09 away, squared), 4 (0.49) and 8 (1.09).
  const float f3 = 1.f / 0.09f, f4 = 1.f / 0.49f, f8 = 1.f / 1.09f, sum = f3 + f4 + f8;
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 1),
                          {{"Arm_R", (f3 + 0.5f * f8) / sum}, {"Hand_R", (f4 + 0.5f * f8) / sum}}));
  EXPECT_TRUE(SameWeights(RigidOf(mesh, 1), {{"Arm_R", 1.f}})) << "the rigid weights of the nearest";
  // Vertex 6 still has its exact mirror in vertex 8, so it takes those halves unblended.
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 6), {{"Arm_R", 0.5f}, {"Hand_R", 0.5f}}));
}

TEST_F(MirrorSkinTest, WeightOnABoneWithoutSymmetricalLeavesTheTargetUnchanged) {
  Joint("Finger_L", JointNamed("Hand_L"), Vec3f(1.f, 0.f, 0.f));
  Finalize("Finger");
  CMesh* mesh = Body();
  // Finger_L is not in the selection and has no Finger_R. Here the Arm_L share is 0.99998, which
  // is 2e-5 short of 1, and the target keeps its Hips weight. On vertex 8 the share is 0.999995,
  // only 5e-6 short, and the target is written.
  SetSmooth(mesh, 3, {{"Arm_L", 0.99999f - 1e-5f}, {"Finger_L", 1e-5f}});
  SetSmooth(mesh, 8, {{"Arm_L", 0.999995f}, {"Finger_L", 0.000005f}});
  Mirror(LeftArm(), {mesh});
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 1), {{"Hips", 1.f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 6), {{"Arm_R", 1.f}}, 1e-4f)) << "less than 1e-5 lost still mirrors";
}

TEST_F(MirrorSkinTest, OnlySelectedVerticesAreWrittenAndTheCommandIsOneUndoStep) {
  CMesh* mesh = Body();
  SelectVertices(mesh, {0});
  // Only the character is passed, with no joints or meshes, and the command still creates the
  // right arm.
  EXPECT_EQ(Run(CActionMirrorSkin::ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(_character))),
            QStringLiteral("MirrorSkin"));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), {{"Hand_R", 1.f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 1), {{"Hips", 1.f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 2), {{"Spine", 0.5f}, {"Arm_L", 0.5f}}));
  // One undo must take back both the created joints and the written weights; two separate steps
  // would leave one of them in place.
  Undo(mesh);
  EXPECT_EQ(JointNamed("Arm_R"), nullptr);
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), {{"Hips", 1.f}}));
}

TEST_F(MirrorSkinTest, OnASymmetricFigureMirroredPairsAgreeUnderTheBoneSwap) {
  // Columns x = -4 .. 4, rows y = 0 .. 4; the left side weighted unevenly, the right by the hips.
  std::vector<Weights> weights;
  for (int r = 0; r <= 4; ++r)
    for (int x = -4; x <= 4; ++x) {
      // At the far corner (x = 4, r = 4) a is 0.5 and b is 0.4, so the Spine share 1 - a - b never
      // falls below 0.1 and each left vertex sums to 1.
      const float a = 0.1f + 0.07f * float(std::abs(x)) + 0.03f * float(r),
                  b = 0.05f * float(r + std::abs(x));
      weights.push_back(x < 0    ? Weights{{"Hips", 1.f}}
                        : x == 0 ? Weights{{"Spine", 0.4f}, {"Arm_L", 0.35f}, {"Hips", 0.25f}}
                                 : Weights{{"Arm_L", a}, {"Hand_L", b}, {"Spine", 1.f - a - b}});
    }
  CMesh* mesh = SkinnedMesh("Body", GridPositions(8, 4, -4.f, 0.f), GridQuads(8, 4), weights);
  Mirror(LeftArm(), {mesh});

  // The order is tied to the swap list in the script: positions 2 and 3 trade with 4 and 5, while
  // Hips and Spine stay. Reordering one needs the same change in the other.
  const std::vector<std::string> bones = {"Hips", "Spine", "Arm_L", "Hand_L", "Arm_R", "Hand_R"};
  QString rows;
  for (uint32_t v = 0; v < mesh->GetVertexArray().size(); ++v) {
    const Weights w = SmoothOf(mesh, v);
    QString row = QStringLiteral("[%1, %2").arg(mesh->GetVertexArray()[v].x).arg(mesh->GetVertexArray()[v].y);
    // A bone missing from the vertex is written as 0 so that all rows have eight columns, as
    // np.array needs. Nine significant digits carry a float through text without loss.
    for (const std::string& bone : bones)
      row += QStringLiteral(", %1").arg(double(w.count(bone) ? w.at(bone) : 0.f), 0, 'g', 9);
    rows += row + QStringLiteral("],\n");
  }
  // Each vertex is compared with the one at (-x, y) after the bone swap; a plane vertex meets
  // itself, so its own left and right weights must agree. The sum check also catches weight on a
  // bone outside the list. A vertex without a partner makes the [0][0] index raise an error.
  const QString script =
      QStringLiteral(
          "import numpy as np\n"
          "a = np.array([%1])\n"
          "pos, w = a[:, :2], a[:, 2:]\n"
          "swap = [0, 1, 4, 5, 2, 3]\n"
          "worst = 0.0\n"
          "for i in range(len(a)):\n"
          "    j = np.where((np.abs(pos[:, 0] + pos[i, 0]) < 1e-6) & (np.abs(pos[:, 1] - pos[i, 1]) < "
          "1e-6))[0][0]\n"
          "    worst = max(worst, np.abs(w[i] - w[j][swap]).max(), abs(w[i].sum() - 1.0))\n"
          "print('worst %.9f' % worst)\n")
          .arg(rows);
  QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("mirror_pairs.py")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(script.toUtf8());
  // Closing flushes the script to disk before Python opens it.
  file.close();
  std::string output;
  ASSERT_TRUE(pomtest::RunNumpyScript(file.fileName(), output));
  float worst = 1.f;
  ASSERT_EQ(std::sscanf(output.c_str(), "worst %f", &worst), 1) << output;
  EXPECT_LT(worst, 1e-5f) << output;
}

}  // namespace
