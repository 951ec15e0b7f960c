// Automatic binding on small rigs: the gathering from the selection, the rigid binding by
// distance (ties, leaves, fall-off, loops), the move under the character, the bind pose made from
// the reference pose, the warning and the message, one undo step; the smooth refinement (copy
// path, selected joints, welded seams, limits and sums, thread independence) and the fit's choices
// and loop rules, with the least-squares solutions checked against numpy.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/ActionBindSkin.h"
#include "skinning/ActionBindSkinEx.h"
#include "skinning/VoxelManager.h"
#include "tests/support/NumpyRun.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>

namespace {

// Vertices in a ring of a test tube. Vertex s of ring r has the index r * kSegments + s, and the
// seam test and the read lists of the pose test rely on that numbering.
constexpr int kSegments = 8;

// A rig of three joints in a chain, each offset given relative to its parent: J0 at height 0, J1
// at 2 and J2 at 4. J0's bone spans heights 0 to 2, J1's spans 2 to 4, and J2 is a leaf. The
// expected joints in the tests below follow from these heights.
class BindSkinTest : public meshtest::MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    _character = NewCharacter("Rig");
    // The order matters: BindRigid passes _joints together with the fixed indices 0, 1, 2, so
    // position in this list and joint index must agree.
    _joints.push_back(Joint("J0", _character, Vec3f(0.f)));
    _joints.push_back(Joint("J1", _joints[0], Vec3f(0.f, 2.f, 0.f)));
    _joints.push_back(Joint("J2", _joints[1], Vec3f(0.f, 2.f, 0.f)));
    Finalize("Rig");
    // The closing message of a bind is posted when a log manager exists, and LastMessage reads it
    // from there, so the manager is fetched before any test binds.
    CLogProgressManager::Get();
    // The distance algorithm by default: quick on small meshes; the voxel one has its own test.
    SetAlgorithm(0);
  }
  // Writes the preference that the rigid bind reads: 0 selects the distance algorithm, 1 the voxel
  // one. It holds for every later bind of the test.
  static void SetAlgorithm(int32_t algorithm) {
    SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__RigidSkinningAlgorithm,
                   algorithm);
  }
  void TearDown() override {
    // The thread count is not part of the fixture: the threading test leaves it at 4, and 0 gives
    // the following tests one thread per core again.
    CActionBindSkinEx::SetThreadCount(0);
    UserActionHooks().sendActionInformation = nullptr;
    CUserActionManager::Release();
    CLogProgressManager::Release();
    CPreferences::Release();
    MeshFixture::TearDown();
  }

  // A closed-side tube of `rings` rings of eight vertices, from height y0 by `step`, radius 0.5,
  // under `parent` (the scene when null).
  CMesh* Tube(const char* name, int rings, float y0, float step, CDataObject* parent = nullptr) {
    std::vector<std::vector<uint32_t>> quads;
    for (uint32_t r = 0; r + 1 < static_cast<uint32_t>(rings); ++r)
      for (uint32_t s = 0; s < kSegments; ++s) {
        // The last segment wraps to the first, which closes the side without doubled vertices. In
        // ring 0, s = 7 gives n = 0 and the quad 7, 0, 8, 15. The two ends of the tube stay open.
        const uint32_t n = (s + 1) % kSegments;
        quads.push_back(
            {r * kSegments + s, r * kSegments + n, (r + 1) * kSegments + n, (r + 1) * kSegments + s});
      }
    CMesh* mesh = NewMesh(name, static_cast<uint32_t>(rings * kSegments), quads, parent);
    std::vector<Vec4f> vertices;
    // Rings outside, segments inside: the same order as the indices in the quads above, which
    // would otherwise join the wrong points.
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        const float angle = 2.f * 3.14159265f * static_cast<float>(s) / kSegments;
        vertices.emplace_back(0.5f * std::cos(angle), y0 + step * static_cast<float>(r),
                              0.5f * std::sin(angle), 1.f);
      }
    SetMemberValue(mesh, CMesh::__VertexArray, vertices);
    Finalize("Tube");
    return mesh;
  }
  // Rigid binding of `meshes` to every joint, all vertices (or `flags`), as one step.
  void BindRigid(std::vector<CMesh*> meshes, std::vector<uint32_t> flags = {}) {
    std::vector<CJoint*> joints = _joints;
    std::vector<uint32_t> indices = {0, 1, 2};
    uint32_t count = 0;
    size_t total = 0;
    // The flags cover all meshes end to end, so their number is the sum of the vertex counts. An
    // empty list is replaced by ones here; to leave out every vertex a caller would have to pass
    // zeros.
    for (CMesh* mesh : meshes) total += mesh->GetVertexArray().size();
    if (flags.empty()) flags.assign(total, 1u);
    // Counts the vertices that take part, whatever non-zero value flags them. The count is handed
    // over beside the flags and has to match them.
    for (uint32_t f : flags) count += f ? 1 : 0;
    CActionBindSkin::PublicExecute(count, _character, joints, indices, meshes, flags, 1, 99);
    Finalize("BindSkin");
  }
  // Takes the first entry without comparing weights, so the answer is the strongest joint as long
  // as the array is sorted with the heaviest first. A vertex without weights gives 0xFFFFFFFF,
  // which equals no joint index used here.
  static uint32_t Dominant(const CVertexWeightArray& weights) {
    return weights.WeightArray.empty() ? 0xFFFFFFFFu : weights.WeightArray.front().BoneIndex;
  }
  static QString LastMessage() {
    const auto& messages = CLogProgressManager::Get()->GetMessages();
    return messages.empty() ? QString() : messages.back();
  }

  CCharacter* _character = nullptr;
  std::vector<CJoint*> _joints;
};

// Rig and tube are both shifted by 3 along x, so the distances between them are those of the
// unshifted case. The shift shows whether the move under the character corrects the tube's own
// matrix: kept as it was, 3 under a character already at 3 would put the tube at 6.
TEST_F(BindSkinTest, ARigidBindingMovesAFreeMeshUnderTheCharacterInPlaceAndGivesEachVertexItsNearestBone) {
  SetMemberValue(_character, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 0.f)));
  Finalize("Move the rig");
  // The rings lie at heights 0.25, 0.75 and so on up to 3.75. None lies at 2, the height of J1, so
  // no vertex is equally far from the first two bones.
  CMesh* tube = Tube("Tube", 8, 0.25f, 0.5f);
  SetMemberValue(tube, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 0.f)));
  Finalize("Place the tube");
  ASSERT_EQ(_character->FindBindPose(), nullptr);
  const Mat4f before = tube->GetCurrentGTT().matrix;
  BindRigid({tube});

  EXPECT_EQ(tube->GetParent(), _character);
  // Compared exactly, without a tolerance: the move has to give back the same world matrix.
  EXPECT_EQ(tube->GetCurrentGTT().matrix, before);
  EXPECT_TRUE(tube->IsSkinned());
  EXPECT_TRUE(tube->IsSkinnedWithPomelia());
  // The bind pose comes from the reference pose and stands for it from now on.
  ASSERT_NE(_character->FindBindPose(), nullptr);
  EXPECT_EQ(tube->GetBindPose(), _character->FindBindPose());
  EXPECT_EQ(_character->GetRefPose(), _character->FindBindPose());
  EXPECT_TRUE(_character->GetStartMode());
  EXPECT_EQ(_character->GetCurrentPose(), nullptr);
  // The seconds at the end of the message differ from run to run, so the beginning alone is
  // compared.
  EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Skinning / Skin bind finished successfully in")))
      << LastMessage().toStdString();

  const auto& weights = tube->GetRigidSkinWeightArray();
  ASSERT_EQ(weights.size(), tube->GetVertexArray().size());
  for (size_t v = 0; v < weights.size(); ++v) {
    SCOPED_TRACE(v);
    ASSERT_EQ(weights[v].WeightArray.size(), 1u);
    EXPECT_EQ(weights[v].WeightArray[0].Weight, 1.f);
    // Even the top ring goes to J1: at height 3.75 it is 0.5 from the bone between J1 and J2, but
    // about 0.56 from the leaf J2.
    EXPECT_EQ(Dominant(weights[v]), tube->GetVertexArray()[v].y < 2.f ? 0u : 1u);
  }

  // One undo takes it all back.
  Undo(_scene);
  // The bind changed the parent, the weights, the bind pose and the start mode, and all of these
  // must go back with the single undo above.
  EXPECT_NE(tube->GetParent(), _character);
  EXPECT_FALSE(tube->IsSkinned());
  EXPECT_TRUE(tube->GetRigidSkinWeightArray().empty());
  EXPECT_EQ(_character->FindBindPose(), nullptr);
  EXPECT_FALSE(_character->GetStartMode());
}

// Same tube as in the distance test, already under the character. The rings at 1.75 and 2.25 are
// checked for having one joint but not for which one; the others run up to 1.25 and from 2.75.
TEST_F(BindSkinTest, TheVoxelAlgorithmGivesEachVertexTheBoneNearestThroughTheVolume) {
  SetAlgorithm(1);
  CMesh* tube = Tube("Tube", 8, 0.25f, 0.5f, _character);
  BindRigid({tube});
  const auto& weights = tube->GetRigidSkinWeightArray();
  ASSERT_EQ(weights.size(), tube->GetVertexArray().size());
  for (size_t v = 0; v < weights.size(); ++v) {
    SCOPED_TRACE(v);
    ASSERT_EQ(weights[v].WeightArray.size(), 1u);
    const float y = tube->GetVertexArray()[v].y;
    // Away from the joint J1 (height 2) the voxel path and the straight distance agree.
    if (y < 1.5f) {
      EXPECT_EQ(Dominant(weights[v]), 0u);
    } else if (y > 2.5f) {
      EXPECT_EQ(Dominant(weights[v]), 1u);
    }
  }
  // The bind must leave no voxel grid behind in the shared manager.
  EXPECT_TRUE(VoxelManager::Get()->IsEmpty());
}

// Three tubes of 32 vertices each fill one flag array of 96: the first tube has 0 to 31, the
// locked one 32 to 63, the last one 64 to 95.
TEST_F(BindSkinTest, OnlyFlaggedVerticesChangeAndALockedMeshKeepsItsWeightsWhileTheNextGetsItsOwn) {
  CMesh* first = Tube("First", 4, 0.25f, 0.5f, _character);
  CMesh* locked = Tube("Locked", 4, 2.25f, 0.5f, _character);
  CMesh* last = Tube("Last", 4, 2.25f, 0.5f, _character);
  std::vector<CVertexWeightArray> marked(32);
  // Every vertex starts on J2, which is the nearest bone of none of them: the first tube lies
  // along J0's bone, the other two along J1's. A 2 found after the bind therefore marks a vertex
  // that was left alone.
  for (CVertexWeightArray& w : marked) w.WeightArray = {CVertexWeight(2, 1.f)};
  CCharacterPose* bindPose = CCharacterPose::BuildPoseFromRefPoseState(_character);
  for (CMesh* mesh : {first, locked, last}) {
    mesh->SetSkinned(true);
    SetMemberValue(mesh, CMesh::__BindPose, bindPose);
    SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, marked);
  }
  // Its flags stay at 1 below, so the lock is what has to keep its weights.
  SetMemberValue(locked, CMesh::__SkinnedMeshIsLocked, true);
  Finalize("Skin");
  // Vertices 0 to 7 of the first tube take part, and every vertex of the other two.
  std::vector<uint32_t> flags(96, 1u);
  // Clears 8 to 31, the upper three rings of the first tube.
  std::fill(flags.begin() + 8, flags.begin() + 32, 0u);
  BindRigid({first, locked, last}, flags);

  for (size_t v = 0; v < 32; ++v) {
    SCOPED_TRACE(v);
    // The flagged ring is at height 0.25 and goes to J0, while the rest of this tube keeps its
    // marker.
    EXPECT_EQ(Dominant(first->GetRigidSkinWeightArray()[v]), v < 8 ? 0u : 2u);
    EXPECT_EQ(Dominant(locked->GetRigidSkinWeightArray()[v]), 2u);
    EXPECT_EQ(Dominant(last->GetRigidSkinWeightArray()[v]), 1u);
  }
}

// Binding puts a free mesh under the character. Here the character is itself below the mesh, so
// the move would make a loop in the tree.
TEST_F(BindSkinTest, AMeshAboveTheCharacterIsRefusedWithTheWarningAndNothingChanges) {
  CMesh* holder = Tube("Holder", 3, 0.f, 1.f);
  _character->SetParent(holder);
  Finalize("Put the rig under the mesh");
  BindRigid({holder});
  // The expected text goes through FormatLine as a warning, because the log keeps formatted lines;
  // the bare sentence would not compare equal.
  EXPECT_EQ(LastMessage(),
            CLogProgressManager::FormatLine(
                QStringLiteral("The character is under a mesh to bind. Please modify it before retrying."),
                CLogProgressManager::LogWarning))
      << LastMessage().toStdString();
  EXPECT_FALSE(holder->IsSkinned());
  EXPECT_FALSE(_character->GetStartMode());
}

// Measures single joints against points whose distances can be read off the chain, then runs the
// distance algorithm on meshes of one vertex. The points lie at or beyond the ends of bones, where
// two joints compete.
TEST_F(BindSkinTest, BoneDistancesBreakTiesByJointOrderAndLeavesWinByTheirMargin) {
  const CCharacterPose* pose = _character->FindRefPose();
  const Vec4f onBone(0.f, 1.f, 0.f, 1.f);
  // The point is halfway between J0 and J1, on the bone itself, so the distance is exactly 0.
  EXPECT_EQ(CActionBindSkin::GetJointDist(*_character, *_joints[0], pose, onBone, false, false), 0.f);
  // Beyond J2 (a leaf) along the chain: 1 from J2 itself, the leaf margin included.
  const Vec4f aboveLeaf(0.f, 5.f, 0.f, 1.f);
  EXPECT_FLOAT_EQ(CActionBindSkin::GetJointDist(*_character, *_joints[2], pose, aboveLeaf, false, false),
                  1.f - 1e-5f);
  // With the first switch on, a leaf answers with the largest float, so it loses against every
  // joint that has a real distance.
  EXPECT_EQ(CActionBindSkin::GetJointDist(*_character, *_joints[2], pose, aboveLeaf, true, false),
            std::numeric_limits<float>::max());
  // With the parent's extension the leaf's bone continues upward.
  EXPECT_EQ(CActionBindSkin::GetJointDist(*_character, *_joints[2], pose, aboveLeaf, false, true), 0.f);
  // A point level with J2, off the chain: the bone J1-J2 ends there at the same distance, the leaf
  // wins by 1e-5.
  const Vec4f side(1.f, 4.f, 0.f, 1.f);
  // Exactly 1 for the bone and slightly less for the leaf. Without the margin both would be 1, and
  // the joint order would give the vertex to J1.
  EXPECT_EQ(CActionBindSkin::GetJointDist(*_character, *_joints[1], pose, side, false, false), 1.f);
  EXPECT_LT(CActionBindSkin::GetJointDist(*_character, *_joints[2], pose, side, false, false), 1.f);

  // The distance algorithm on one mesh: J1 level (y = 2) is equally far from bones J0 and J1; J0,
  // first in the list, takes it. A vertex on a bone weighs 1 alone, with or without fall-off.
  struct Case {
    const char* name;
    uint32_t nbMaxJoints;
    float fallOff;
    Vec4f position;
    std::vector<CVertexWeight> expected;
  } const cases[] = {
      {"tie at the joint", 1, 0.f, Vec4f(0.5f, 2.f, 0.f, 1.f), {CVertexWeight(0, 1.f)}},
      {"leaf beats bone", 1, 0.f, Vec4f(1.f, 4.f, 0.f, 1.f), {CVertexWeight(2, 1.f)}},
      {"on a bone, no fall-off", 1, 0.f, Vec4f(0.f, 1.f, 0.f, 1.f), {CVertexWeight(0, 1.f)}},
      {"on a bone, fall-off 2", 2, 2.f, Vec4f(0.f, 1.f, 0.f, 1.f), {CVertexWeight(0, 1.f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMesh* mesh = NewMesh(c.name, 1, {}, _character);
    // Replaces the position of the single vertex. For the first case, (0.5, 2, 0), both bones have
    // their nearest point at J1, 0.5 away.
    SetMemberValue(mesh, CMesh::__VertexArray, std::vector<Vec4f>{c.position});
    Finalize("Point");
    CActionBindSkin::DistanceRigidSkinning(_character, _joints, {0, 1, 2}, mesh, {}, c.nbMaxJoints, false,
                                           c.fallOff, false, 1, 0, 100);
    Finalize("Bind");
    const auto& weights = mesh->GetRigidSkinWeightArray()[0].WeightArray;
    // The number of entries is checked first, so a second joint with a tiny weight fails too, and
    // the loop stays inside both arrays.
    ASSERT_EQ(weights.size(), c.expected.size());
    for (size_t i = 0; i < weights.size(); ++i) {
      EXPECT_EQ(weights[i].BoneIndex, c.expected[i].BoneIndex);
      EXPECT_NEAR(weights[i].Weight, c.expected[i].Weight, 1e-6);
    }
  }
}

// A loop counts as set when more than 60 percent of its vertices follow the joint. Of five
// vertices, three are exactly 60 percent and do not suffice, four are 80 percent and do.
TEST_F(BindSkinTest, ALoopIsSetToItsJointOnlyAboveSixtyPercent) {
  struct Case {
    uint32_t following;
    bool set;
  } const cases[] = {{3, false}, {4, true}, {5, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.following);
    std::vector<CVertexWeightArray> weights(5);
    // The first c.following vertices go to joint 1, the joint asked about, and the rest to joint
    // 0.
    for (uint32_t v = 0; v < 5; ++v) weights[v].WeightArray = {CVertexWeight(v < c.following ? 1 : 0, 1.f)};
    EXPECT_EQ(
        CActionBindSkin::AlmostAllVertexDependOfTheSameJointInTheRigidSkinArray({0, 1, 2, 3, 4}, weights, 1),
        c.set);
  }
}

TEST_F(BindSkinTest, SelectedJointsAloneRebindTheMeshesBoundHereBeforeAndSelectedVerticesAloneTakePart) {
  CMesh* ours = Tube("Ours", 4, 0.25f, 0.5f, _character);
  CMesh* theirs = Tube("Theirs", 4, 0.25f, 0.5f, _character);
  // The two tubes differ in how they are marked: this one as bound by this program, the other one
  // as skinned. With a joint selected, the first mark is the one that counts.
  ours->SetSkinnedWithPomelia(true);
  theirs->SetSkinned(true);
  CSelection::SelectObject(_joints[1]);
  Finalize("Select");
  std::vector<CJoint*> joints;
  std::vector<uint32_t> indices, flags;
  std::vector<CMesh*> meshes;
  uint32_t count = CActionBindSkin::GetJointArrayAndJointIndexArrayAndMeshArrayAndVerticesArray(
      _character, joints, indices, meshes, flags);
  EXPECT_EQ(meshes, std::vector<CMesh*>{ours});
  EXPECT_EQ(joints, std::vector<CJoint*>{_joints[1]});
  // The index is the joint's place in the character, not in the list of selected joints, where it
  // would be 0.
  EXPECT_EQ(indices, std::vector<uint32_t>{1});
  EXPECT_EQ(count, 32u);

  // Three vertices of "Theirs" selected: it is the mesh, and those vertices alone take part.
  CSelection* selection = CSelection::Create_();
  // A vertex selection is a child of its mesh with the vertex array as its target; the parent
  // alone does not make it one.
  selection->SetParent(theirs);
  selection->SetTargetMember(&CMesh::__VertexArray);
  std::vector<bool> bits(32, false);
  bits[1] = bits[5] = bits[30] = true;
  selection->SelectElements(bits);
  Finalize("Select vertices");
  // `flags` is not cleared here, so the size of 32 expected below holds only if nothing of the
  // first call stays in it. J1 is not deselected either, so the selected vertices have to take
  // precedence over the joint.
  joints.clear(), indices.clear(), meshes.clear();
  count = CActionBindSkin::GetJointArrayAndJointIndexArrayAndMeshArrayAndVerticesArray(
      _character, joints, indices, meshes, flags);
  EXPECT_EQ(meshes, std::vector<CMesh*>{theirs});
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(flags.size(), 32u);
  EXPECT_NE(flags[5], 0u);
  EXPECT_EQ(flags[6], 0u);
}

// ---- Smooth refinement ----

class BindSkinExTest : public BindSkinTest {
 protected:
  // A tube bound rigidly along the whole chain.
  CMesh* BoundTube(int rings = 17, const char* name = "Body") {
    // Spreads the rings evenly from height 0 to 4: 17 rings are 0.25 apart, 9 rings 0.5. In both
    // cases one ring lies exactly at J1.
    CMesh* tube = Tube(name, rings, 0.f, 4.f / static_cast<float>(rings - 1), _character);
    BindRigid({tube});
    return tube;
  }
  // Each joint's bind matrix for `tube` and the index of its parent joint (0xFFFFFFFF for none), as
  // the pose loop takes them.
  void BindMatricesAndParents(CMesh* tube, std::vector<Mat4f>& binds, std::vector<uint32_t>& parents) {
    // Both vectors are appended to in the order of the character's joint array and must come in
    // empty, so that entry j stays joint j.
    const auto& jointArray = _character->GetJointArray();
    for (size_t j = 0; j < jointArray.GetCount(); ++j) {
      binds.push_back(_character->GetPoseCTM(tube->GetBindPose(), jointArray[j]));
      uint32_t parent = 0xFFFFFFFFu;
      // The root's parent is the character and not a joint, so the cast gives null and the entry
      // keeps 0xFFFFFFFF.
      if (auto* up = dynamic_cast<CJoint*>(jointArray[j]->GetParent())) _character->GetJointIndex(up, parent);
      parents.push_back(parent);
    }
  }
  // The meshes must have been bound rigidly before, since the refinement works from the rigid
  // weights. Flags and count are built as in BindRigid.
  void Refine(std::vector<CMesh*> meshes, std::vector<uint32_t> flags = {}) {
    size_t total = 0;
    for (CMesh* mesh : meshes) total += mesh->GetVertexArray().size();
    if (flags.empty()) flags.assign(total, 1u);
    uint32_t count = 0;
    for (uint32_t f : flags) count += f ? 1 : 0;
    CActionBindSkinEx::PublicExecute(count, _character, meshes, flags);
    Finalize("BindSkinEx");
  }
};

TEST_F(BindSkinExTest, SmoothWeightsHaveAtMostTheLimitSumToOneAndFollowTheNearestBone) {
  CMesh* tube = BoundTube();
  Refine({tube});
  EXPECT_TRUE(tube->IsSmoothSkinningProcessed());
  // The rigid bind switches the start mode on; after the refinement it has to be off.
  EXPECT_FALSE(_character->GetStartMode());
  EXPECT_TRUE(
      LastMessage().startsWith(QStringLiteral("Skinning / Smooth processing finished successfully in")));
  const auto& smooth = tube->GetSkinWeightArray();
  ASSERT_EQ(smooth.size(), tube->GetVertexArray().size());
  int blended = 0;
  for (size_t v = 0; v < smooth.size(); ++v) {
    SCOPED_TRACE(v);
    ASSERT_FALSE(smooth[v].WeightArray.empty());
    // Two is the joint limit in force here, the same value that the next test sets back after
    // trying a limit of 1.
    EXPECT_LE(smooth[v].WeightArray.size(), 2u);
    float sum = 0.f;
    for (const CVertexWeight& w : smooth[v].WeightArray) sum += w.Weight;
    EXPECT_NEAR(sum, 1.f, 1e-5);
    if (smooth[v].WeightArray.size() > 1) ++blended;
    // Far from the joint J1 (height 2) the nearest bone dominates.
    const float y = tube->GetVertexArray()[v].y;
    // The rings from height 1 to 3 are left out, because the influence passes from J0 to J1 around
    // height 2.
    if (y < 1.f) {
      EXPECT_EQ(Dominant(smooth[v]), 0u);
    } else if (y > 3.f) {
      EXPECT_EQ(Dominant(smooth[v]), 1u);
    }
  }
  // Copied rigid weights would pass every check above, with one joint of weight 1 per vertex. This
  // line makes sure that some vertices were really blended.
  EXPECT_GT(blended, 0);
}

// Both settings leave nothing to blend, so each vertex must end with a single influence, and the
// mesh still counts as processed.
TEST_F(BindSkinExTest, AJointLimitOfOneOrSmoothingOffOnEveryJointCopiesTheRigidWeights) {
  for (bool limit : {true, false}) {
    SCOPED_TRACE(limit ? "limit 1" : "smoothing off");
    CMesh* tube = BoundTube(9, limit ? "Limited" : "Off");
    if (limit) {
      SetMemberValue(CPreferences::Get()->GetPrefNode<CSkinWorkshopPreferences>(),
                     CSkinWorkshopPreferences::__NbMaxJoints, int32_t{1});
    } else {
      // Every joint is switched off, by method 2; the method is kept per joint, not per mesh.
      for (CJoint* joint : _joints) SetMemberValue(joint, CJoint::__SmoothMethod, int32_t{2});
    }
    Finalize("Settings");
    Refine({tube});
    EXPECT_EQ(tube->GetSkinWeightArray().size(), tube->GetRigidSkinWeightArray().size());
    for (size_t v = 0; v < tube->GetSkinWeightArray().size(); ++v)
      EXPECT_EQ(tube->GetSkinWeightArray()[v].WeightArray.size(), 1u);
    EXPECT_TRUE(tube->IsSmoothSkinningProcessed());
    // Set back inside the loop: with the limit still at 1, the second pass would succeed whatever
    // the smoothing method did. The method returns to 0 in the same way.
    SetMemberValue(CPreferences::Get()->GetPrefNode<CSkinWorkshopPreferences>(),
                   CSkinWorkshopPreferences::__NbMaxJoints, int32_t{2});
    for (CJoint* joint : _joints) SetMemberValue(joint, CJoint::__SmoothMethod, int32_t{0});
    Finalize("Settings back");
  }
}

// The rigid binding by voxels (voxelisation and flood) and the refinement, on one thread and on
// four: the same bits.
TEST_F(BindSkinExTest, ThreadedAndSingleThreadedRunsGiveTheSameBits) {
  SetAlgorithm(1);
  CMesh* tube = Tube("Body", 17, 0.f, 0.25f, _character);
  // Holds copies of the results, because the second run binds the same tube again and overwrites
  // its arrays.
  std::vector<std::vector<CVertexWeightArray>> rigid, smooth;
  for (unsigned threads : {1u, 4u}) {
    CActionBindSkinEx::SetThreadCount(threads);
    // Each run starts with a fresh rigid bind, so the refinement does not start from the smooth
    // result of the run before.
    BindRigid({tube});
    rigid.push_back(tube->GetRigidSkinWeightArray());
    Refine({tube});
    smooth.push_back(tube->GetSkinWeightArray());
  }
  for (const auto* results : {&rigid, &smooth}) {
    SCOPED_TRACE(results == &rigid ? "rigid" : "smooth");
    // Guards against an empty pass: without it, two empty results would count as equal.
    ASSERT_EQ((*results)[0].size(), tube->GetVertexArray().size());
    ASSERT_EQ((*results)[0].size(), (*results)[1].size());
    for (size_t v = 0; v < (*results)[0].size(); ++v) {
      SCOPED_TRACE(v);
      const auto& one = (*results)[0][v].WeightArray;
      const auto& four = (*results)[1][v].WeightArray;
      ASSERT_EQ(one.size(), four.size());
      for (size_t i = 0; i < one.size(); ++i) {
        // Exact equality is asked for on purpose. Sums gathered in an order that depends on the
        // threads would differ in the last bits and pass a tolerance.
        EXPECT_EQ(one[i].BoneIndex, four[i].BoneIndex);
        EXPECT_EQ(one[i].Weight, four[i].Weight);
      }
    }
  }
}

TEST_F(BindSkinExTest, TwoPiecesTouchingAlongASeamGetEqualWeightsOnBothCopies) {
  // Lower and upper halves share the ring at height 1.5, both bound to J0 there.
  CMesh* lower = Tube("Lower", 4, 0.f, 0.5f, _character);
  // Its first ring, at 1.5, has the same positions as the last ring of the lower tube, whose
  // heights are 0, 0.5, 1 and 1.5. The vertices are separate, one set in each mesh.
  CMesh* upper = Tube("Upper", 6, 1.5f, 0.5f, _character);
  BindRigid({lower, upper});
  // Both meshes go into one call; refined one after the other, neither could take the other side
  // of the seam into account.
  Refine({lower, upper});
  for (int s = 0; s < kSegments; ++s) {
    SCOPED_TRACE(s);
    // Ring 3 of the lower tube, vertices 24 to 31, against ring 0 of the upper one, vertices 0 to
    // 7. Both rings start at the same angle, so equal s means equal position.
    const CVertexWeightArray& a = lower->GetSkinWeightArray()[3 * kSegments + s];
    const CVertexWeightArray& b = upper->GetSkinWeightArray()[s];
    ASSERT_EQ(a.WeightArray.size(), b.WeightArray.size());
    for (size_t i = 0; i < a.WeightArray.size(); ++i) {
      EXPECT_EQ(a.WeightArray[i].BoneIndex, b.WeightArray[i].BoneIndex);
      EXPECT_EQ(a.WeightArray[i].Weight, b.WeightArray[i].Weight);
    }
  }
}

// Selects J0 and checks two things: which vertices are offered for refitting, and what the others
// hold after the refinement.
TEST_F(BindSkinExTest, SelectedJointsRefitOnlyTheVerticesTheyInfluenceRigidly) {
  CMesh* tube = BoundTube();
  CSelection::SelectObject(_joints[0]);
  Finalize("Select");
  std::vector<CMesh*> meshes;
  std::vector<uint32_t> flags;
  const uint32_t count = CActionBindSkinEx::GetMeshArrayAndVerticesArray(_character, meshes, flags);
  ASSERT_EQ(meshes, std::vector<CMesh*>{tube});
  uint32_t expected = 0;
  for (size_t v = 0; v < flags.size(); ++v) {
    const bool j0 = Dominant(tube->GetRigidSkinWeightArray()[v]) == 0;
    // The flag has to follow the rigid weights in both directions: set for each vertex of J0 and
    // clear for every other one.
    EXPECT_EQ(flags[v] != 0, j0);
    expected += j0 ? 1 : 0;
  }
  EXPECT_EQ(count, expected);
  CActionBindSkinEx::PublicExecute(count, _character, meshes, flags);
  Finalize("Refine");
  for (size_t v = 0; v < flags.size(); ++v)
    if (!flags[v]) {
      SCOPED_TRACE(v);
      // The tube had not been refined before, so its unflagged vertices have no smooth weights to
      // keep. They must receive their rigid influence as it is.
      EXPECT_EQ(tube->GetSkinWeightArray()[v].WeightArray.size(), 1u);
      EXPECT_EQ(Dominant(tube->GetSkinWeightArray()[v]), Dominant(tube->GetRigidSkinWeightArray()[v]));
    }
}

// Changes the rig key of J1 by hand and expects the refinement to leave it unchanged at the end.
TEST_F(BindSkinExTest, TheRigKeysTheUserHadComeBackExactly) {
  CMesh* tube = BoundTube(9);
  _character->BuildRigAnimation();
  CAnimation* rig = _character->GetRigPseudoAnim();
  ASSERT_NE(rig, nullptr);
  // Falls back to the first stack when none is current.
  CAnimStack* stack = rig->GetCurrentStack() ? rig->GetCurrentStack() : rig->GetStackList()[0];
  CAnimTrackMRS* track = TrackIn(stack, _joints[1]);
  ASSERT_NE(track, nullptr);
  // Translation, rotation and scale all differ from a neutral key, so a part that is lost or reset
  // shows up.
  const CMRSKey turned(Vec3f(0.25f, 0.f, 0.f), glm::angleAxis(0.3f, Vec3f(0.f, 0.f, 1.f)),
                       Vec3f(1.f, 1.5f, 1.f));
  track->GetKeyMRS(0)->SetMRS(turned);
  Finalize("Turn J1");
  Refine({tube});
  const CMRSKey after = track->GetKeyMRS(0)->GetMRS();
  // No tolerance: a key recomposed from matrices would come back with rounding errors, while a
  // kept copy has the same values.
  EXPECT_EQ(after.GetTranslation(), turned.GetTranslation());
  EXPECT_EQ(after.GetScale(), turned.GetScale());
  EXPECT_EQ(after.rotation, turned.rotation);
}

// Checks the step from raw solver results to stored weights: clamp to 0 to 1, keep the largest up
// to the limit, then divide by their sum.
TEST(BindSkinFitTest, TheChosenWeightsFollowTheLimitClampAndTieRules) {
  // Maps each index to itself, so the joint numbers expected below are the candidate numbers.
  const std::vector<uint32_t> identity = {0, 1, 2, 3, 4, 5, 6, 7};
  // Worked cases: of 0.1, 0.4, 0.05, 0.3, 0.15 with a limit of 3, the kept ones are 0.4, 0.3 and
  // 0.15. They sum to 0.85, so the first becomes about 0.471. With 1.6 and 0.4 the first is
  // clamped to 1, the sum is 1.4 and the results are about 0.714 and 0.286. A single candidate of
  // 0.7 ends at 1.
  struct Case {
    const char* name;
    std::vector<double> w;
    std::vector<uint32_t> candidates;
    uint32_t limit;
    std::vector<CVertexWeight> expected;
    bool ok;
  } const cases[] = {
      {"one candidate", {0.7}, {3}, 2, {CVertexWeight(3, 1.f)}, true},
      {"three of five",
       {0.1, 0.4, 0.05, 0.3, 0.15},
       {0, 1, 2, 3, 4},
       3,
       {CVertexWeight(1, 0.4f / 0.85f), CVertexWeight(3, 0.3f / 0.85f), CVertexWeight(4, 0.15f / 0.85f)},
       true},
      {"negative clamps and ends the list", {0.8, -0.2}, {0, 1}, 2, {CVertexWeight(0, 1.f)}, true},
      {"tie goes to the smaller index",
       {0.5, 0.25, 0.25},
       {2, 4, 6},
       2,
       {CVertexWeight(2, 2.f / 3.f), CVertexWeight(4, 1.f / 3.f)},
       true},
      {"above one clamps",
       {1.6, 0.4},
       {0, 1},
       2,
       {CVertexWeight(0, 1.f / 1.4f), CVertexWeight(1, 0.4f / 1.4f)},
       true},
      {"every weight clamps to zero", {-0.5, -0.1}, {0, 1}, 2, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVertexWeightArray out;
    EXPECT_EQ(CActionBindSkinEx::ChooseWeights(c.w, c.candidates, identity, c.limit, out), c.ok);
    // After a failure the content of `out` is not looked at.
    if (!c.ok) continue;
    ASSERT_EQ(out.WeightArray.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(out.WeightArray[i].BoneIndex, c.expected[i].BoneIndex);
      EXPECT_NEAR(out.WeightArray[i].Weight, c.expected[i].Weight, 1e-6);
    }
  }
}

TEST(BindSkinFitTest, TheLoopRulesUseTheToleranceAndAThirdOfTheLoop) {
  // Loops are passed as sets of vertex indices; this one holds 0 to size - 1 and so matches weight
  // arrays of the same length.
  auto ring = [](size_t size) {
    std::set<uint32_t> set;
    for (uint32_t v = 0; v < size; ++v) set.insert(v);
    return set;
  };
  // The average that both rules compare with: joint 0 at 0.6 and joint 1 at 0.4.
  const std::vector<CVertexWeight> average = {CVertexWeight(0, 0.6f), CVertexWeight(1, 0.4f)};
  // Within 0.05 of the average everywhere; one vertex 0.06 away; a joint outside the average.
  std::vector<CVertexWeightArray> near(3), far(3), stray(3);
  for (auto* set : {&near, &far, &stray})
    for (CVertexWeightArray& w : *set) w.WeightArray = {CVertexWeight(0, 0.62f), CVertexWeight(1, 0.38f)};
  // 0.66 is 0.06 from 0.6, just past the tolerance of 0.05, whereas 0.62 is 0.02 away. One such
  // vertex is enough to fail the loop.
  far[1].WeightArray = {CVertexWeight(0, 0.66f), CVertexWeight(1, 0.34f)};
  // Joint 5 has no entry in the average and counts as 0 there, so its 0.06 is over the tolerance
  // although joints 0 and 1 still fit.
  stray[2].WeightArray.emplace_back(5, 0.06f);
  EXPECT_TRUE(CActionBindSkinEx::AreWeightAlmostAtTheSameValue(ring(3), near, average, 0.05f));
  EXPECT_FALSE(CActionBindSkinEx::AreWeightAlmostAtTheSameValue(ring(3), far, average, 0.05f));
  EXPECT_FALSE(CActionBindSkinEx::AreWeightAlmostAtTheSameValue(ring(3), stray, average, 0.05f));
  // A loop without vertices has nothing that differs and passes.
  EXPECT_TRUE(CActionBindSkinEx::AreWeightAlmostAtTheSameValue({}, near, average, 0.05f));

  // Nine vertices; joint 1 negligible (absent) on 3 of them passes, on 4 fails.
  for (uint32_t negligible : {3u, 4u}) {
    SCOPED_TRACE(negligible);
    std::vector<CVertexWeightArray> weights(9);
    for (uint32_t v = 0; v < 9; ++v) {
      weights[v].WeightArray = {CVertexWeight(0, 0.6f)};
      // The first `negligible` vertices lack joint 1. Three of nine are exactly a third and are
      // accepted, four are more.
      if (v >= negligible) weights[v].WeightArray.emplace_back(1, 0.4f);
    }
    EXPECT_EQ(CActionBindSkinEx::AreNegligibleWeightNotMajority(ring(9), weights, average, 0.01f),
              negligible == 3);
  }
  // Without averaged joints there is nothing to test, so the answer is true and the empty weight
  // array must not be read for the nine vertices.
  EXPECT_TRUE(CActionBindSkinEx::AreNegligibleWeightNotMajority(ring(9), {}, {}, 0.01f));
}

// The pose loop computes in each pose only the vertices its turned joints reach and takes the rest
// from the mesh with no joint turned: every pose must hold the bits of skinning, smoothing and
// unsmoothing the whole mesh in that pose. Given the vertices each joint's poses are read for, a
// pose computes only what those depend on, and they must hold the same bits.
TEST_F(BindSkinExTest, EachPoseHoldsTheBitsOfMushingTheWholeMesh) {
  // A long tube: the top joint's poses reach only its upper part.
  CMesh* tube = Tube("Long", 41, 0.f, 0.1f, _character);
  BindRigid({tube});
  const std::vector<Vec4f>& rest = tube->GetVertexArray();
  // A copy: the blended vertices go into this array alone, and both ways of computing are given
  // it. Vertices 150 to 169 lie on rings 18 to 21, heights 1.8 to 2.1, around J1.
  std::vector<CVertexWeightArray> rigid = tube->GetRigidSkinWeightArray();
  // A few blended vertices, as the rigid clean-up leaves them.
  for (uint32_t v = 150; v < 170; ++v)
    rigid[v].WeightArray = {CVertexWeight(1, 0.7f), CVertexWeight(2, 0.3f)};
  CMeshFn::NeighbourLists neighbours, polygonLists;
  tube->GetVertexNeighbourConnexions(neighbours);
  tube->GetVertex2PrimArray(polygonLists);
  std::vector<Mat4f> binds;
  std::vector<uint32_t> parents;
  BindMatricesAndParents(tube, binds, parents);
  // Each case gives the two smoothing amounts and one method per joint. Fractional and zero
  // amounts are included, and so are joints with different methods in one mesh.
  const struct {
    float face, body;
    std::vector<int32_t> methods;
  } cases[] = {
      {0.5f, 5.f, {0, 0, 0}}, {0.5f, 5.f, {0, 1, 2}}, {2.5f, 3.25f, {1, 0, 0}}, {0.f, 0.f, {0, 0, 0}}};
  // Read lists: J0's poses for a band below the joint J1 (rings 14 to 17), J1's for a band across
  // it and a few vertices near the top, J2's for nothing.
  std::vector<std::vector<uint32_t>> wanted(3);
  for (uint32_t v = 14 * kSegments; v < 18 * kSegments; ++v) wanted[0].push_back(v);
  // Every third vertex from 136 to 190. The two added next, 280 and 317, are higher, so the list
  // stays in rising order.
  for (uint32_t v = 17 * kSegments; v < 24 * kSegments; v += 3) wanted[1].push_back(v);
  for (uint32_t v : {35u * kSegments, 39u * kSegments + 5}) wanted[1].push_back(v);
  for (const auto& c : cases)
    for (const bool restricted : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "face " << c.face << ", body " << c.body << (restricted ? ", read lists" : ""));
      // The deltas are taken from the rest shape with the same amounts and methods as the poses
      // below; deltas from other settings would not undo the smoothing correctly.
      std::vector<Vec4f> deltas;
      CMeshFn::GetDelta(rest, rigid, c.face, c.body, neighbours, polygonLists, tube->GetVertexIArray(),
                        c.methods, tube->GetPolygonArray(), deltas);
      std::vector<CActionBindSkinEx::Pose> poses;
      CActionBindSkinEx::CreatePoseMatrices(binds, parents, poses);
      CActionBindSkinEx::SkinAndMushPoses(poses, rest, rigid, deltas, neighbours, polygonLists,
                                          tube->GetVertexIArray(), tube->GetPolygonArray(), c.methods, c.face,
                                          c.body, 0.f, 70.f, restricted ? &wanted : nullptr);
      for (size_t p = 0; p < poses.size(); ++p) {
        // The reference result: skin, smooth and unsmooth every vertex, in this order and with the
        // settings given to the pose loop.
        std::vector<Vec4f> whole;
        CActionBindSkinEx::SkinVertices(rest, rigid, poses[p].jointMatrices, whole);
        CMeshFn::Smooth(whole, rigid, neighbours, c.methods, c.face, c.body);
        CMeshFn::Unsmooth(whole, deltas, polygonLists, neighbours, tube->GetVertexIArray(),
                          tube->GetPolygonArray());
        // With read lists, a pose holds the vertices of its joint's list, in order.
        std::vector<uint32_t> held(whole.size());
        for (uint32_t v = 0; v < held.size(); ++v) held[v] = v;
        // Each joint has six consecutive poses: 0 to 5 are J0's, 6 to 11 J1's and 12 to 17 J2's.
        // J2's list is empty, so its poses must hold no positions at all.
        if (restricted) held = wanted[p / 6];
        ASSERT_EQ(poses[p].positions.size(), held.size());
        // Whole vectors are compared byte by byte, which is stricter than ==: 0 and -0 would count
        // as different.
        for (size_t i = 0; i < held.size(); ++i)
          ASSERT_EQ(std::memcmp(&poses[p].positions[i], &whole[held[i]], sizeof(Vec4f)), 0)
              << "pose " << p << ", vertex " << held[i];
      }
    }
}

// The skinning of the pose loop: influences without a matrix are left out of a vertex (the total
// weight too), a vertex without influences or with a total weight near 0 stays where it is, and a
// total other than 1 is divided out.
TEST(BindSkinFitTest, TheSkinLeavesOutJointsWithoutMatricesAndDividesByTheTotalWeight) {
  // Two joints have a matrix: joint 0 moves by 1 along x, joint 1 turns by one radian about z.
  // Indices from 2 upward, such as 2, 5 and 70000 below, have none.
  const std::vector<Mat4f> matrices = {glm::translate(Mat4f(1.f), Vec3f(1.f, 0.f, 0.f)),
                                       glm::rotate(Mat4f(1.f), 1.f, Vec3f(0.f, 0.f, 1.f))};
  const Vec4f p(0.5f, 2.f, -1.f, 1.f);
  const Vec4f moved0 = matrices[0] * p, moved1 = matrices[1] * p;
  // Worked cases: with 0.3 on joint 5 and 0.7 on joint 1, the first part is dropped and 0.7 times
  // the moved point is divided by 0.7, which leaves joint 1's result. Weights 1 and 1 give the sum
  // of both results divided by 2. Weights 1 and -1 sum to 0, which cannot be divided by, so the
  // point stays.
  const struct {
    const char* name;
    std::vector<CVertexWeight> weights;
    Vec4f expected;
  } cases[] = {
      {"no influence", {}, p},
      {"only joints without a matrix", {CVertexWeight(2, 0.5f), CVertexWeight(70000, 0.5f)}, p},
      {"a joint without a matrix", {CVertexWeight(5, 0.3f), CVertexWeight(1, 0.7f)}, moved1},
      {"weights summing to 2", {CVertexWeight(0, 1.f), CVertexWeight(1, 1.f)}, 0.5f * (moved0 + moved1)},
      {"weights summing to 0", {CVertexWeight(0, 1.f), CVertexWeight(1, -1.f)}, p},
      {"four influences",
       {CVertexWeight(0, 0.25f), CVertexWeight(1, 0.25f), CVertexWeight(1, 0.25f), CVertexWeight(0, 0.25f)},
       0.5f * (moved0 + moved1)},
  };
  // Each case on its own and all in one pass (the pass skins many vertices at a time).
  std::vector<Vec4f> rest;
  std::vector<CVertexWeightArray> weights;
  for (const auto& c : cases) {
    // All cases use the same point, so entry i of the common pass differs from the others in its
    // weights alone.
    rest.push_back(p);
    weights.emplace_back();
    weights.back().WeightArray = c.weights;
  }
  std::vector<Vec4f> together;
  CActionBindSkinEx::SkinVertices(rest, weights, matrices, together);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::vector<Vec4f> one = {p};
    const std::vector<CVertexWeightArray> itsWeights = {weights[i]};
    std::vector<Vec4f> alone;
    CActionBindSkinEx::SkinVertices(one, itsWeights, matrices, alone);
    ASSERT_EQ(alone.size(), 1u);
    // The bits must not depend on where a vertex stands in a batch or how many are skinned with
    // it.
    EXPECT_EQ(std::memcmp(&alone[0], &together[i], sizeof(Vec4f)), 0);
    // The fourth component is included: the division by the total weight has to bring it back to
    // 1.
    for (int d = 0; d < 4; ++d) EXPECT_NEAR(together[i][d], cases[i].expected[d], 1e-5f);
  }
}

// Solves the same small systems here and in a Python script and compares the results.
TEST_F(BindSkinExTest, LeastSquaresWeightsEqualNumpysOnTheSameSystems) {
  CMesh* tube = BoundTube();
  std::vector<Mat4f> binds;
  std::vector<uint32_t> parents;
  BindMatricesAndParents(tube, binds, parents);
  std::vector<CActionBindSkinEx::Pose> poses;
  CActionBindSkinEx::CreatePoseMatrices(binds, parents, poses);
  const std::vector<Vec4f>& rest = tube->GetVertexArray();
  // Mush-free poses with a blended skin make systems that are not exact fits.
  std::vector<CVertexWeightArray> skin(rest.size());
  for (size_t v = 0; v < rest.size(); ++v) {
    // Runs from 0 at the bottom of the tube to 1 at the top, and the three weights sum to 1. At
    // height 2 they are 0.5, 0.35 and 0.15.
    const float t = std::clamp(rest[v].y / 4.f, 0.f, 1.f);
    skin[v].WeightArray = {CVertexWeight(0, 1.f - t), CVertexWeight(1, t * 0.7f), CVertexWeight(2, t * 0.3f)};
  }
  // The positions come from skinning alone, and the rest positions and matrices used are the ones
  // the systems are built from.
  for (auto& pose : poses) CActionBindSkinEx::SkinVertices(rest, skin, pose.jointMatrices, pose.positions);
  const Vec4f centre = CActionBindSkinEx::GetZeroMeanVector(rest, Mat4f(1.f));
  std::ostringstream script;
  // 17 significant digits bring a double back unchanged from text, so both solvers get the same
  // numbers.
  script.precision(17);
  script << "import numpy as np\n";
  std::vector<std::vector<double>> ours;
  // Vertices from the bottom ring (3) to the very last one (135), with rings 5, 8 and 12 between
  // them, at heights 1.25, 2 and 3.
  for (uint32_t v : {3u, 40u, 71u, 100u, 135u}) {
    std::vector<double> A, b;
    const std::vector<uint32_t> candidates = {0, 1, 2};
    CActionBindSkinEx::BuildSystem(poses, rest, v, candidates, Mat4f(1.f), centre, A, b);
    ours.push_back(CActionBindSkinEx::SolveSystem(A, b, candidates.size()));
    script << "A=np.array([";
    for (double a : A) script << a << ",";
    // `A` is written candidate after candidate, so it is read as three rows. lstsq wants one
    // column per unknown, hence the transpose in the call.
    script << "]).reshape(3,-1)\nb=np.array([";
    for (double x : b) script << x << ",";
    script << "])\nprint(' '.join('%.17g' % x for x in np.linalg.lstsq(A.T, b, rcond=None)[0]))\n";
  }
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("lstsq.py"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(script.str()));
  // Closing writes out what is still buffered, so that the script is complete when Python opens
  // it.
  file.close();
  std::string output;
  ASSERT_TRUE(pomtest::RunNumpyScript(path, output));
  std::istringstream lines(output);
  // The script prints one line of three numbers per system, in the order they were solved. The
  // stream skips line ends like spaces, so a plain read keeps both sides in step.
  for (const std::vector<double>& solution : ours) {
    for (double value : solution) {
      double theirs = 0.0;
      // Stops the test when the output runs short, instead of comparing with a leftover 0.
      ASSERT_TRUE(static_cast<bool>(lines >> theirs));
      // The two solvers may round differently, so the values are compared within 1e-5 and not bit
      // by bit.
      EXPECT_NEAR(value, theirs, 1e-5);
    }
  }
}

}  // namespace
