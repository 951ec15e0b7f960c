// The skeleton generation: the refusals, the geometric rules on small cases, the orientation and
// controller order, and whole runs on procedural humanoids (short, tall, wide, with hands) whose
// joints are checked against the rules applied to the exact shapes.

#include "app/actions/ParamList.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "autorig/ActionAutoRigger.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "autorig/tests/Humanoid.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "skinning/VoxelManager.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>
#include <vector>

namespace {

using autorigtest::Capsule;
using autorigtest::Humanoid;

// Radians in one degree; AngleBetween returns radians, so limits in degrees are multiplied by
// this.
constexpr float kDegree = 3.14159265f / 180.f;

std::string Text(const Vec3f& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Passes when the distance between the two points is within the tolerance, so the limit applies to
// the whole offset and not to each coordinate. A NaN coordinate fails it, because no comparison
// with NaN holds. More text can be streamed after it.
#define EXPECT_VEC_NEAR(actual, expected, tolerance)         \
  EXPECT_LE(glm::length((actual) - (expected)), (tolerance)) \
      << #actual << " " << Text(actual) << " expected " << Text(expected) << " within " << (tolerance)

class AutoRigGenerationTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    // The voxel budget is static and outlives the test, so TearDown sets it back to 0. The
    // humanoid test reads it again to work out the edge length of the voxels.
    CActionAutoRigger::SetBodyVoxelBudget(1000000);
    // The distance binding: quick on small meshes; the voxel binding has its own tests.
    SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__RigidSkinningAlgorithm, 0);
  }
  // The managers are released before the base fixture takes the scene down, so the next test gets
  // new ones and inherits no dialog, preference or voxel grid.
  void TearDown() override {
    CActionAutoRigger::SetBodyVoxelBudget(0);
    VoxelManager::Release();
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }

  // Builds a mesh with two levels of indexing: a polygon lists corner numbers, and the corner
  // array maps each of these to a vertex. Corners are not shared, so after a first quad with
  // corners 0 to 3 the next polygon starts at 4, even where both touch the same vertex.
  CMesh* BodyMesh(const Humanoid& body, int segments = 16) {
    std::vector<Vec4f> vertices;
    std::vector<std::vector<uint32_t>> polygons;
    autorigtest::Tessellate(body, segments, vertices, polygons);
    CMesh* mesh = Make<CMesh>("Body", _scene);
    std::vector<CPolygon> records;
    std::vector<uint32_t> corners;
    for (const std::vector<uint32_t>& polygon : polygons) {
      CPolygon record;
      for (uint32_t vertex : polygon) {
        // Taken before the push below, so the size is the number of the corner about to be added.
        record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(vertex);
      }
      records.push_back(record);
    }
    SetMemberValue(mesh, CMesh::__VertexArray, vertices);
    SetMemberValue(mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(mesh, CMesh::__PolygonArray, records);
    Finalize("Body");
    return mesh;
  }
  // The auto-rigger opened on `mesh` as the Rig Atelier's button does, with hot points at
  // `places`.
  CAutoRiggerDialogManager* Open(CMesh* mesh, const std::vector<Vec3f>& places) {
    // The mesh has to be the selection before the dialog action runs, so earlier selected
    // controllers are dropped first.
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    CSelection::SelectObject(mesh);
    Finalize("Select");
    CDialogManager::Get()->OnAfterCommand();
    EXPECT_TRUE(Run("OpenAutoRiggerDialog"));
    CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
    // Gives null when no auto-rigger opened. Callers assert on the result, which stops the test
    // before the state is used.
    if (!state) return nullptr;
    PlaceHotPoints(state, places);
    return state;
  }
  void PlaceHotPoints(CAutoRiggerDialogManager* state, const std::vector<Vec3f>& places) {
    for (const Vec3f& place : places) {
      CHotPoint* hotPoint = Make<CHotPoint>("Hotpoint", _scene);
      SetMemberValue(hotPoint, CObject3D::__LTM, glm::translate(Mat4f(1.f), place));
      CRefArrayAccessor<CHotPoint> accessor(state, CAutoRiggerDialogManager::__HotPointArray);
      // Inserting at the current count appends, so a hot point's index follows its position in
      // `places`. A later call continues the numbering, as when a fifth point is added to four.
      accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), hotPoint);
    }
    Finalize("Hot points");
  }
  static std::vector<Vec3f> Places(const Humanoid& body, bool tips) {
    // The order is the meaning: index 0 is the pelvis, 1 the neck, 2 the ankle, 3 the shoulder and
    // 4 the wrist, with finger tips from 5 on. The tests move single hot points by these indices.
    std::vector<Vec3f> places{body.pelvis, body.neck, body.ankle, body.shoulder, body.wrist};
    if (tips) places.insert(places.end(), body.tips.begin(), body.tips.end());
    return places;
  }
  static bool Run(const char* name, const CParamListBase& params = CParamList(),
                  CParamList** results = nullptr) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool ran = manager->ExecuteAction(CAtom(QString::fromLatin1(name)), params, results);
    manager->AfterMessage();
    return ran;
  }
  // Runs the first step; whether it reported a failure.
  static bool RunFirstStep(int type, int spines, bool fingers, int phalanges, bool erase) {
    // Stays null if the action hands nothing back, and the run then counts as not failed.
    // Otherwise the first result is the failure flag, and the list is deleted here after reading.
    CParamList* results = nullptr;
    Run("AutoRigger",
        CParamList(5, new CParameterDirect<int>(type), new CParameterDirect<int>(spines),
                   new CParameterDirect<bool>(fingers), new CParameterDirect<int>(phalanges),
                   new CParameterDirect<bool>(erase)),
        &results);
    bool failed = false;
    if (results) {
      results->ReadParams(1, new CReadParameterDirect<bool>(&failed));
      delete results;
    }
    return failed;
  }
  static QString LastLog() {
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    // With no message yet this gives an empty string, so a check on its text fails cleanly instead
    // of reading past the list.
    return all.empty() ? QString() : all.back();
  }
  static std::map<QString, CJoint*> JointsByName(const CCharacter* character) {
    std::vector<CJoint*> joints;
    character->GetChildrenOfKindRec(joints);
    std::map<QString, CJoint*> named;
    // A second joint of the same name replaces the first, so the size of the map counts distinct
    // names. A duplicated name shows up as a count that is too small.
    for (CJoint* joint : joints) named[joint->GetName().GetName()] = joint;
    return named;
  }
  static Vec3f At(const CJoint* joint) { return CActionAutoRigger::JointPosition(joint); }
  static Vec3f AxisOf(const CJoint* joint, int axis) {
    // A matrix column is one of the joint's axes in character space: 0 for X, 2 for Z. Normalizing
    // removes any scale, so the result can be compared with unit directions.
    Mat4f matrix(1.f);
    joint->GetBindPoseOrBuildPoseCTM(matrix);
    return glm::normalize(Vec3f(matrix[axis]));
  }
  static float AngleBetween(const Vec3f& a, const Vec3f& b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that. Neither vector may have zero length, so callers skip bones that are too
    // short.
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f));
  }
};

// ---- Pure rules ---------------------------------------------------------------------------------

TEST_F(AutoRigGenerationTest, DirectionsSnapToTheNearestOfTheTwentySixGridDirections) {
  const float d = 1.f / std::sqrt(2.f);
  struct Case {
    Vec3f in, out;
  };
  // The second case shows why the nearest direction is not the largest axis: (0.5, -1, 0) has a
  // cosine of about 0.894 with straight down but 0.949 with the diagonal (d, -d, 0). The zero
  // vector has no direction and must come back as zero, not NaN.
  const Case cases[] = {
      {Vec3f(0.1f, -1.f, 0.05f), Vec3f(0.f, -1.f, 0.f)},
      {Vec3f(0.5f, -1.f, 0.f), Vec3f(d, -d, 0.f)},
      {Vec3f(-3.f, 0.f, 0.2f), Vec3f(-1.f, 0.f, 0.f)},
      {Vec3f(1.f, 1.f, 1.f), glm::normalize(Vec3f(1.f))},
      {Vec3f(0.f), Vec3f(0.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.in));
    EXPECT_VEC_NEAR(CActionAutoRigger::SnapToCardinalAxis(c.in), c.out, 1e-6f);
  }
  // Centre-line positions nearer than 10 to x = 0 move onto it.
  EXPECT_EQ(CActionAutoRigger::GetYZPlaneSnapPosition(Vec3f(7.f, 95.f, 2.f)), Vec3f(0.f, 95.f, 2.f));
  // At 12 from the plane the point is outside the limit and keeps its x. The cases around it, at 7
  // and 6, check that y and z pass through unchanged when x is cleared.
  EXPECT_EQ(CActionAutoRigger::GetYZPlaneSnapPosition(Vec3f(-12.f, 95.f, 2.f)), Vec3f(-12.f, 95.f, 2.f));
  EXPECT_EQ(CActionAutoRigger::GetYZPlaneSnapPosition(Vec3f(6.f, -3.f, 1.f)), Vec3f(0.f, -3.f, 1.f));
}

TEST_F(AutoRigGenerationTest, TheDesiredAxesFollowTheSideAndTheThumbRollsAQuarterTurn) {
  const float d = 1.f / std::sqrt(2.f);
  // `other` starts with one entry of ones, so the check for 19 zeros below also proves that the
  // call replaces old content and does not append to it.
  std::vector<Vec4f> right, left, other{Vec4f(1.f)};
  CActionAutoRigger::GetJointsDesiredXOrientations(right, CActionAutoRigger::UE4Skeleton,
                                                   CActionAutoRigger::SideRight);
  CActionAutoRigger::GetJointsDesiredXOrientations(left, CActionAutoRigger::CustomSkeleton,
                                                   CActionAutoRigger::SideLeft);
  CActionAutoRigger::GetJointsDesiredXOrientations(other, 7, CActionAutoRigger::SideRight);
  // Fatal checks, since the entries are read by index right after. The indices follow the joint
  // name table: 5 is the shoulder, 6 the upper arm, 8 the hand, 9 the upper leg.
  ASSERT_EQ(right.size(), 19u);
  ASSERT_EQ(left.size(), 19u);
  // The two sides differ in the sign of y for the upper arm, while the shoulder and hand entries
  // checked below share (0, 0, -1).
  EXPECT_EQ(right[6], Vec4f(-d, d, 0.f, 0.f));
  EXPECT_EQ(left[6], Vec4f(-d, -d, 0.f, 0.f));
  EXPECT_EQ(right[5], Vec4f(0.f, 0.f, -1.f, 0.f));
  EXPECT_EQ(left[8], Vec4f(0.f, 0.f, -1.f, 0.f));
  EXPECT_EQ(right[9], Vec4f(-1.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(right[18], Vec4f(0.f, 0.f, 1.f, 0.f));
  EXPECT_EQ(other, std::vector<Vec4f>(19, Vec4f(0.f)));
  // A quarter turn in degrees, not 90 radians.
  EXPECT_VEC_NEAR(
      Vec3f(CActionAutoRigger::ThumbRoll(CActionAutoRigger::SideRight) * Vec4f(1.f, 0.f, 0.f, 0.f)),
      Vec3f(0.f, -1.f, 0.f), 1e-6f);
  // The left side turns the other way, taking X to +Y. An angle of 90 read as radians would be 14
  // full turns plus about 2.035, and X would land near (-0.45, 0.89, 0), far outside the
  // tolerance.
  EXPECT_VEC_NEAR(
      Vec3f(CActionAutoRigger::ThumbRoll(CActionAutoRigger::SideLeft) * Vec4f(1.f, 0.f, 0.f, 0.f)),
      Vec3f(0.f, 1.f, 0.f), 1e-6f);
  // The thumb is the nearest point; the others go from the farthest.
  std::vector<Vec3f> points{Vec3f(3.f, 0.f, 0.f), Vec3f(1.f, 0.f, 0.f), Vec3f(5.f, 0.f, 0.f)};
  // Both calls remove the point they return, so their order matters. From distances 3, 1 and 5 the
  // thumb takes 1, the farthest of the rest is 5, and 3 alone remains.
  EXPECT_EQ(CActionAutoRigger::ExtractThumb(points, Vec3f(0.f)), Vec3f(1.f, 0.f, 0.f));
  EXPECT_EQ(CActionAutoRigger::GetFurthestPoint(points, Vec3f(0.f), true), Vec3f(5.f, 0.f, 0.f));
  EXPECT_EQ(points, std::vector<Vec3f>{Vec3f(3.f, 0.f, 0.f)});
  std::vector<Vec3f> none;
  // With no points left, the reference position itself comes back, and the empty vector is not
  // touched.
  EXPECT_EQ(CActionAutoRigger::GetFurthestPoint(none, Vec3f(2.f), true), Vec3f(2.f));
}

// ---- Refusals -----------------------------------------------------------------------------------

TEST_F(AutoRigGenerationTest, ARunWithoutItsInputsOrWithLateralHotPointsOnBothSidesChangesNothing) {
  // Without an open auto-rigger.
  EXPECT_TRUE(RunFirstStep(0, 1, false, 1, true));
  EXPECT_TRUE(LastLog().contains(QStringLiteral("Auto Rig needs a character"))) << LastLog().toStdString();

  const Humanoid body = autorigtest::MakeHumanoid({1.f, 1.f, false});
  CMesh* mesh = BodyMesh(body, 8);
  // The wrist is missing, so the run has one hot point too few. The dialog stays open afterwards,
  // and the next steps add to the same state.
  CAutoRiggerDialogManager* state = Open(mesh, {body.pelvis, body.neck, body.ankle, body.shoulder});
  ASSERT_NE(state, nullptr);
  CCharacter* character = state->GetCharacterToAutoRig();
  // Four hot points.
  EXPECT_TRUE(RunFirstStep(0, 1, false, 1, true));
  EXPECT_TRUE(LastLog().contains(QStringLiteral("first five hotpoints")));
  // An empty joint array and a mesh still directly under the scene show that the refusal came
  // before the run changed anything.
  EXPECT_TRUE(character->GetJointArray().IsEmpty());
  EXPECT_EQ(mesh->GetParent(), _scene);

  // Ankle at x = 5, shoulder at 12, wrist at -3.
  PlaceHotPoints(state, {Vec3f(-3.f, 14.f, 0.f)});
  // Index 2 is the ankle and 3 the shoulder. With the wrist at x = -3 and these at 5 and 12, the
  // signs disagree, although two of the three share a side.
  SetMemberValue(state->GetHotPointArray().GetAt(2), CObject3D::__LTM,
                 glm::translate(Mat4f(1.f), Vec3f(5.f, 1.f, 0.f)));
  SetMemberValue(state->GetHotPointArray().GetAt(3), CObject3D::__LTM,
                 glm::translate(Mat4f(1.f), Vec3f(12.f, 14.f, 0.f)));
  Finalize("Move");
  EXPECT_TRUE(RunFirstStep(0, 1, false, 1, true));
  EXPECT_TRUE(LastLog().contains(QStringLiteral("Auto Rig lateral hotpoints must be on the same side")))
      << LastLog().toStdString();
  EXPECT_TRUE(character->GetJointArray().IsEmpty());
  EXPECT_EQ(mesh->GetParent(), _scene);
  // The refused run keeps the hot points, which lets the next step move the same five and run
  // again.
  EXPECT_EQ(state->GetHotPointArray().GetCount(), 5u);

  // All three on the centre plane: the right side.
  for (size_t i = 2; i <= 4; ++i) {
    // The transform is edited in place, so clearing x leaves the height and depth of each hot
    // point as they were.
    Mat4f place = state->GetHotPointArray().GetAt(i)->GetLTM();
    place[3].x = 0.f;
    SetMemberValue(state->GetHotPointArray().GetAt(i), CObject3D::__LTM, place);
  }
  Finalize("Centre");
  EXPECT_FALSE(RunFirstStep(0, 1, false, 1, false));
  const std::map<QString, CJoint*> joints = JointsByName(character);
  // One spine and no fingers: the twelve other joints plus the spine give 13. The names then show
  // which side an x of exactly 0 is counted on.
  EXPECT_EQ(joints.size(), 13u);
  for (const char* name :
       {"clavicle_R", "upperArm_R", "lowerArm_R", "hand_R", "thigh_R", "calf_R", "foot_R", "ball_R"})
    EXPECT_EQ(joints.count(QString::fromLatin1(name)), 1u) << name;
  // With the limbs on the centre plane, sideways distances shrink to zero. A division by one of
  // them would show up here as a NaN or infinite position.
  for (const auto& [name, joint] : joints) {
    const Vec3f at = At(joint);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << name.toStdString();
  }
}

TEST_F(AutoRigGenerationTest, TheGridSelectsTheSameVerticesNearTheVoxelsAsTestingEveryEntry) {
  const Humanoid body = autorigtest::MakeHumanoid({});
  CMesh* mesh = BodyMesh(body, 16);
  // Centres around the right hand, some on its surface, some beside it, one far away.
  std::vector<Vec3f> centres;
  // The samples are 0.07 apart in x and 0.09 in z, and the sine moves them up to 0.03 off the
  // plane y = 14 so that they do not all share one height.
  for (float x = -8.9f; x <= -6.9f; x += 0.07f)
    for (float z = -1.1f; z <= 1.4f; z += 0.09f) centres.emplace_back(x, 14.f + 0.03f * std::sin(x * z), z);
  // A centre far outside the mesh must add no vertices and must not upset the lookup in the grid.
  centres.emplace_back(50.f, 50.f, 50.f);
  // The first two edges are smaller than the spacing of the centres and the last is larger, so the
  // neighbourhoods go from separate to overlapping. Overlap is where an entry could be picked
  // twice.
  for (float edge : {0.02f, 0.06f, 0.25f}) {
    SCOPED_TRACE(edge);
    std::vector<Vec4f> gridVertices, bruteVertices;
    std::vector<uint32_t> gridEntries, bruteEntries;
    CActionAutoRigger::SelectVerticesNearVoxels(*mesh, centres, edge, gridVertices, gridEntries);
    CActionAutoRigger::SelectVerticesNearVoxelsBruteForce(*mesh, centres, edge, bruteVertices, bruteEntries);
    // Without this, two empty selections would agree and the comparison would prove nothing. The
    // equality below also covers the order of the entries, as vectors compare element by element.
    EXPECT_FALSE(bruteEntries.empty());
    EXPECT_EQ(gridEntries, bruteEntries);
    EXPECT_EQ(gridVertices, bruteVertices);
  }
}

// ---- Rules on a made skeleton -------------------------------------------------------------------

class AutoRigSkeletonTest : public AutoRigGenerationTest {
 protected:
  // Thirteen joints in a character at the given world places, parented as the generation does,
  // plus fingers (each a chain of places) under the hand.
  std::vector<CJoint*> Skeleton(const std::vector<Vec3f>& places,
                                const std::vector<std::vector<Vec3f>>& fingers = {}) {
    _character = NewCharacter("Rig");
    // Entry i is the parent of joint i, and -1 marks the root. The chain splits at the hips (1)
    // into spine and leg, and at the spine (2) into neck and shoulder. Parents come before their
    // children, so each one exists when it is needed.
    const int parents[13] = {-1, 0, 1, 2, 3, 2, 5, 6, 7, 1, 9, 10, 11};
    std::vector<CJoint*> joints;
    for (int i = 0; i < 13; ++i) {
      CDataObject* parent = i == 0 ? static_cast<CDataObject*>(_character) : joints[size_t(parents[i])];
      // The places are in world space, but a joint is created from its offset to its parent. A
      // plain difference is enough because the joints have no rotation yet.
      const Vec3f from = i == 0 ? Vec3f(0.f) : places[size_t(parents[i])];
      joints.push_back(
          CActionAutoRigger::ManualJointFit(QStringLiteral("j%1").arg(i), parent, places[size_t(i)] - from));
    }
    for (size_t f = 0; f < fingers.size(); ++f) {
      CJoint* parent = joints[8];
      Vec3f from = places[8];
      for (size_t k = 0; k < fingers[f].size(); ++k) {
        CJoint* joint = CActionAutoRigger::ManualJointFit(QStringLiteral("f%1_%2").arg(f).arg(k), parent,
                                                          fingers[f][k] - from);
        // Just the first joint of each finger goes into the list, so finger f sits at index 13 +
        // f. The rest of the chain is reached through its parents.
        if (k == 0) joints.push_back(joint);
        parent = joint;
        from = fingers[f][k];
      }
    }
    Finalize("Skeleton");
    return joints;
  }
  static std::vector<Vec3f> TPose() {
    // Indexed like the parents table, with the right side at negative x. The elbow is 2 behind the
    // line from shoulder to wrist and the knee 2 ahead of the leg, so neither limb is perfectly
    // straight.
    return {Vec3f(0.f),
            Vec3f(0.f, 95.f, 0.f),
            Vec3f(0.f, 130.f, 0.f),
            Vec3f(0.f, 150.f, 0.f),
            Vec3f(0.f, 165.f, 0.f),
            Vec3f(-5.f, 145.f, 0.f),
            Vec3f(-18.f, 145.f, 0.f),
            Vec3f(-45.f, 145.f, -2.f),
            Vec3f(-70.f, 145.f, 0.f),
            Vec3f(-9.f, 90.f, 0.f),
            Vec3f(-9.f, 50.f, 2.f),
            Vec3f(-9.f, 8.f, 0.f),
            Vec3f(-9.f, 5.f, 10.f)};
  }
  // Set by Skeleton; the tests pass it on to the calls that orient or reorder the joints.
  CCharacter* _character = nullptr;
};

TEST_F(AutoRigSkeletonTest, EveryJointAimsItsZAtItsChildWithItsXNearTheWantedAxisAndKeepsItsPlace) {
  std::vector<Vec3f> places = TPose();
  std::vector<CJoint*> joints = Skeleton(places, {{Vec3f(-74.f, 145.f, 3.f), Vec3f(-76.f, 145.f, 5.f)},
                                                  {Vec3f(-76.f, 145.f, 0.f), Vec3f(-80.f, 145.f, 0.f)}});
  CActionAutoRigger::OrientAutoriggerJoints(_character, joints, CActionAutoRigger::UE4Skeleton,
                                            CActionAutoRigger::SideRight);
  Finalize("Orient");
  // Turning a joint would carry its children along. Unchanged places show that the children's
  // offsets were adjusted to the new axes.
  for (size_t i = 0; i < 13; ++i) EXPECT_VEC_NEAR(At(joints[i]), places[i], 1e-3f) << i;
  // Z along each bone; the hips aim at the spine, not at the leg; the hand continues the arm.
  const std::pair<int, int> bones[] = {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {7, 8}, {9, 10}, {10, 11}};
  for (const auto& [joint, child] : bones)
    EXPECT_LT(AngleBetween(AxisOf(joints[size_t(joint)], 2), places[size_t(child)] - places[size_t(joint)]),
              0.01f * kDegree)
        << joint;
  EXPECT_LT(AngleBetween(AxisOf(joints[8], 2), AxisOf(joints[7], 2)), 0.01f * kDegree);
  // The toe, 3 below the ankle and 10 ahead, aims along the ground.
  EXPECT_VEC_NEAR(AxisOf(joints[12], 2), Vec3f(0.f, 0.f, 1.f), 1e-5f);
  // The head (a leaf) takes the neck's axes.
  EXPECT_VEC_NEAR(AxisOf(joints[4], 0), AxisOf(joints[3], 0), 1e-5f);
  // Side 0: the upper arm's X is (-1, 1, 0) / sqrt 2 made perpendicular to the bone.
  const Vec3f bone = glm::normalize(places[7] - places[6]);
  const Vec3f wanted = Vec3f(-1.f, 1.f, 0.f) / std::sqrt(2.f);
  // Subtracting the part of the wanted axis that lies along the bone leaves the perpendicular
  // part. The bone is about (-0.997, 0, -0.074), so the result is close to (-0.005, 0.997, 0.074),
  // nearly straight up.
  EXPECT_VEC_NEAR(AxisOf(joints[6], 0), glm::normalize(wanted - glm::dot(wanted, bone) * bone), 1e-4f);
  // The thumb rolled a quarter turn about its Z; the other finger not.
  const Vec3f thumbBone = glm::normalize(Vec3f(-2.f, 0.f, 2.f));
  // The double cross product is another way to get the part of +Z perpendicular to the thumb's
  // bone, here (0.707, 0, 0.707). After a quarter turn X is at right angles to it, so the dot
  // product below is 0.
  const Vec3f unrolled = glm::normalize(glm::cross(glm::cross(thumbBone, Vec3f(0.f, 0.f, 1.f)), thumbBone));
  EXPECT_LT(AngleBetween(AxisOf(joints[13], 2), thumbBone), 0.01f * kDegree);
  EXPECT_NEAR(glm::dot(AxisOf(joints[13], 0), unrolled), 0.f, 1e-4f);
  // This finger runs along -X, so the wanted +Z is already perpendicular and must arrive
  // unchanged.
  EXPECT_VEC_NEAR(AxisOf(joints[14], 0), Vec3f(0.f, 0.f, 1.f), 1e-4f);
}

TEST_F(AutoRigSkeletonTest, AJointWhoseChildSitsOnItKeepsItsRotationAndAWantedXAlongTheBoneStaysFinite) {
  std::vector<Vec3f> places = TPose();
  places[11] = places[10] + Vec3f(0.000001f, 0.f, 0.f);  // the foot on the knee
  // Here the wanted X has no part perpendicular to the bone, so normalizing what is left would
  // divide by zero. The orientation needs another X for this case.
  places[4] = places[3] + Vec3f(1.f, 0.f, 0.f);  // a head aside of the neck: the neck aims along its X
  std::vector<CJoint*> joints = Skeleton(places);
  CActionAutoRigger::OrientAutoriggerJoints(_character, joints, CActionAutoRigger::UE4Skeleton,
                                            CActionAutoRigger::SideRight);
  Finalize("Orient");
  // With a child almost on top of it the knee has no bone direction to aim along, so it must keep
  // the unrotated axes it was created with.
  EXPECT_VEC_NEAR(AxisOf(joints[10], 0), Vec3f(1.f, 0.f, 0.f), 1e-6f);
  EXPECT_VEC_NEAR(AxisOf(joints[10], 2), Vec3f(0.f, 0.f, 1.f), 1e-6f);
  const Vec3f z = AxisOf(joints[3], 2), x = AxisOf(joints[3], 0);
  EXPECT_VEC_NEAR(z, Vec3f(1.f, 0.f, 0.f), 1e-5f);
  EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z));
  // Which perpendicular the neck gets is left open; the test asks that it is finite and at right
  // angles to Z.
  EXPECT_NEAR(glm::dot(x, z), 0.f, 1e-5f);
}

TEST_F(AutoRigSkeletonTest, ReorderingPutsTheFingersAfterTheHandAndChangesNothingWithoutThem) {
  std::vector<CJoint*> joints = Skeleton(TPose());
  std::vector<CObject3D*> before;
  // The order is copied before the call, so that a run without fingers can be compared entry by
  // entry.
  for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
    before.push_back(_character->GetControllers().GetAt(i));
  CActionAutoRigger::ReorderJoints(_character, joints);
  Finalize("Reorder");
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(_character->GetControllers().GetAt(i), before[i]) << i;

  // Both joints are created after the legs, so the reordering has to move them forward to reach
  // the hand.
  CJoint* thumb =
      CActionAutoRigger::ManualJointFit(QStringLiteral("thumb"), joints[8], Vec3f(-2.f, 0.f, 2.f));
  CJoint* thumbTip =
      CActionAutoRigger::ManualJointFit(QStringLiteral("thumb2"), thumb, Vec3f(-1.f, 0.f, 1.f));
  // The tip is not added: ReorderJoints has to find it below the thumb and move it too.
  joints.push_back(thumb);
  Finalize("Thumb");
  CActionAutoRigger::ReorderJoints(_character, joints);
  Finalize("Reorder");
  const int32_t hand = joints[8]->GetControllerIndex();
  // Hand, thumb and tip are followed by the four leg joints 9 to 12, which gives offsets 3 to 6
  // and leaves no gap.
  EXPECT_EQ(thumb->GetControllerIndex(), hand + 1);
  EXPECT_EQ(thumbTip->GetControllerIndex(), hand + 2);
  EXPECT_EQ(joints[9]->GetControllerIndex(), hand + 3);
  EXPECT_EQ(joints[12]->GetControllerIndex(), hand + 6);
  // The poses follow the order: every joint keeps its place.
  EXPECT_VEC_NEAR(At(thumbTip), TPose()[8] + Vec3f(-3.f, 0.f, 3.f), 1e-4f);
  EXPECT_VEC_NEAR(At(joints[12]), TPose()[12], 1e-4f);
}

// ---- Whole runs on procedural humanoids ---------------------------------------------------------

// Where the rules put the joints on the exact shapes.
struct Expected {
  // The outer edge of the body on the hip line, on the right.
  static float HipEdge(const Humanoid& body, const Vec3f& hips, float reach, float step) {
    // Walks outward from the hips towards negative x and remembers the last sample inside the
    // body. One miss does not end the walk; it stops once the edge is more than a step behind.
    // That keeps it from crossing the gap and taking a lowered arm for the hip.
    float edge = hips.x;
    for (float x = hips.x; x >= hips.x - reach; x -= step)
      if (autorigtest::Inside(body, Vec3f(x, hips.y, hips.z)))
        edge = x;
      else if (edge > x + step)
        break;
    return edge;
  }
  // The point of the leg's axis as far from the ankle as from the upper leg.
  static Vec3f Knee(const Capsule& leg, const Vec3f& ankle, const Vec3f& upperLeg) {
    // Takes the leg's axis as the vertical line through leg.a and solves equal squared distances
    // for y. With both joints on that line, the ankle at 1 and the upper leg at 9, y = (81 - 1) /
    // 16 = 5, the midpoint. The two heights must differ, as their difference is the divisor.
    const float lx = leg.a.x, lz = leg.a.z;
    auto sq = [](float v) { return v * v; };
    const float y = (sq(lx - upperLeg.x) - sq(lx - ankle.x) + sq(upperLeg.y) - sq(ankle.y) +
                     sq(lz - upperLeg.z) - sq(lz - ankle.z)) /
                    (2.f * (upperLeg.y - ankle.y));
    return Vec3f(lx, y, lz);
  }
  // The toe: 85 % of the way from the ankle to the foot's far end, as the mean of the body within
  // one voxel edge of that ratio.
  static Vec3f Toe(const Humanoid& body, const Vec3f& ankle, float edge) {
    const Capsule& foot = body.rightFoot;
    // The surface point of the foot's rounded end that lies farthest from the ankle: the end
    // centre pushed outward by the radius.
    const Vec3f tip = foot.b + foot.radius * glm::normalize(foot.b - ankle);
    const float reach = glm::length(tip - ankle);
    // Three samples per voxel edge make this mean finer than the grid it is compared with.
    const float step = edge / 3.f;
    Vec3f sum(0.f);
    float count = 0.f;
    for (float x = tip.x - reach; x <= tip.x + reach; x += step)
      for (float y = tip.y - reach; y <= tip.y + reach; y += step)
        for (float z = tip.z - reach; z <= tip.z + reach; z += step) {
          const Vec3f c(x, y, z);
          // Limits the samples to the sphere around the tip that reaches back to the ankle, which
          // leaves out the higher parts of the leg.
          if (glm::length(c - tip) > reach || !autorigtest::Inside(body, c)) continue;
          const float toAnkle = glm::length(c - ankle);
          // The ratio is 0 at the ankle and 1 at the tip: a sample 8.5 from the ankle and 1.5 from
          // the tip has 0.85. The accepted samples form a slice through the foot, and their mean
          // is its centre.
          if (std::fabs(toAnkle / (toAnkle + glm::length(c - tip)) - 0.85f) < edge) {
            sum += c;
            count += 1.f;
          }
        }
    return sum / count;
  }
};

struct HumanoidCase {
  const char* name;
  autorigtest::Proportions proportions;
  int fingers;  // 0 none, -1 found automatically, else that many tip hot points
  int type;
  int spines;
  float neckOffset = 0.f;  // the neck hot point's x
};

class AutoRigHumanoidTest : public AutoRigGenerationTest, public testing::WithParamInterface<HumanoidCase> {};

TEST_P(AutoRigHumanoidTest, EveryJointLiesWhereTheRulesPutItOnTheExactShapesAndOneUndoRemovesAll) {
  const HumanoidCase& c = GetParam();
  const Humanoid body = autorigtest::MakeHumanoid(c.proportions);
  CMesh* mesh = BodyMesh(body, 24);
  std::vector<Vec3f> places = Places(body, false);
  // Shifts just the hot point. `body` keeps the exact neck, so the expected places below do not
  // move with it.
  places[1].x += c.neckOffset;
  // Tips are added for a positive count. For -1 the hot points stay at five while the run is still
  // asked for fingers, so it has to find them itself.
  if (c.fingers > 0) places.insert(places.end(), body.tips.begin(), body.tips.begin() + c.fingers);
  CAutoRiggerDialogManager* state = Open(mesh, places);
  ASSERT_NE(state, nullptr);
  CCharacter* character = state->GetCharacterToAutoRig();
  // A joint of the artist's whose name holds the tip name stays.
  CJoint* own = Make<CJoint>("my_tip_joint", character);
  Finalize("Own joint");

  ASSERT_FALSE(RunFirstStep(c.type, c.spines, c.fingers != 0, 3, true));
  EXPECT_TRUE(LastLog().startsWith(QStringLiteral("Half skeleton generated in "))) << LastLog().toStdString();
  // The body grid's edge (the manager holds the hand's grid when fingers were made).
  float edge = 0.f, ox = 0.f, oy = 0.f, oz = 0.f;
  uint32_t nx = 0, ny = 0, nz = 0;
  // Repeats the size calculation with the same vertices and budget as the body grid, because the
  // tolerances below are measured in its voxel edges.
  VoxelManager::Get()->ComputeVoxelSize(mesh->GetVertexArray(),
                                        uint32_t(CActionAutoRigger::GetBodyVoxelBudget()), ox, oy, oz, nx, ny,
                                        nz, edge);
  std::vector<QString> names;
  CActionAutoRigger::GenerateJointsNames(names, c.type, CActionAutoRigger::SideRight);
  std::map<QString, CJoint*> joints = JointsByName(character);
  auto joint = [&](int entry, int number = -1) -> CJoint* {
    const QString& pattern = names[size_t(entry)];
    // Entries with a %1 placeholder, such as the spines, take the number; a fixed name ignores it.
    // An unknown name records a failure and gives null, which the assertion on the main joints
    // catches.
    const QString name = number < 0 || !pattern.contains(QLatin1String("%1")) ? pattern : pattern.arg(number);
    auto it = joints.find(name);
    EXPECT_NE(it, joints.end()) << name.toStdString();
    return it == joints.end() ? nullptr : it->second;
  };
  const int fingerCount = c.fingers < 0 ? 5 : c.fingers;
  // The artist's own joint, twelve fixed joints, the spines and three per finger. For "TwoTips"
  // that is 1 + 12 + 3 + 6 = 22, so a leftover tip joint would raise the count.
  EXPECT_EQ(joints.size(), size_t(1 + 12 + c.spines + 3 * fingerCount))
      << "the tips are gone, the own joint stays";
  EXPECT_EQ(joints.count(QStringLiteral("my_tip_joint")), 1u);
  EXPECT_TRUE(state->GetHotPointArray().IsEmpty());

  CJoint* root = joint(0);
  CJoint* hips = joint(1);
  CJoint* topSpine = c.spines == 1 ? joint(2, 1) : joint(2, c.spines);
  CJoint* neck = joint(3);
  CJoint *head = joint(4), *shoulder = joint(5), *upperArm = joint(6), *lowerArm = joint(7), *hand = joint(8);
  CJoint *upperLeg = joint(9), *lowerLeg = joint(10), *foot = joint(11), *toe = joint(12);
  ASSERT_TRUE(root && hips && topSpine && neck && head && shoulder && upperArm && lowerArm && hand &&
              upperLeg && lowerLeg && foot && toe);
  // Joints derived from the voxel grid may be off by up to one and a half voxel edges. Those taken
  // straight from hot points are held to 1e-4 instead.
  const float tolerance = 1.5f * edge;
  EXPECT_VEC_NEAR(At(root), Vec3f(0.f), 1e-4f);
  EXPECT_VEC_NEAR(At(hips), body.pelvis, 1e-4f);
  EXPECT_NEAR(At(topSpine).x, 0.f, 1e-4f);
  EXPECT_GT(At(topSpine).y, body.pelvis.y);
  EXPECT_LT(At(topSpine).y, body.neck.y);
  // The neck stays on the spine's line whatever the hot point's x.
  EXPECT_VEC_NEAR(At(neck), Vec3f(At(topSpine).x, body.neck.y, body.neck.z), 1e-4f);
  // The top spine is named from entry 2 and the ones below from entry 20. With three spines its
  // parent is number 2 of entry 20; with a single spine it hangs from the hips.
  EXPECT_EQ(topSpine->GetParent(), c.spines == 1 ? static_cast<CDataObject*>(hips) : joint(20, c.spines - 1));
  const Vec3f skullTop(At(neck).x, body.head.b.y + body.head.radius, At(neck).z);
  // The head belongs halfway between the neck and the top of the skull, measured straight above
  // the neck.
  EXPECT_VEC_NEAR(At(head), At(neck) + 0.5f * (skullTop - At(neck)), tolerance);
  const Vec3f s = At(topSpine), h = body.shoulder;
  // A quarter of the way from the top spine to the shoulder hot point in x and z, but at the full
  // height of the hot point. From x = 0 to x = -2 that gives -0.5.
  EXPECT_VEC_NEAR(At(shoulder), Vec3f(s.x + 0.25f * (h.x - s.x), h.y, s.z + 0.25f * (h.z - s.z)), 1e-4f);
  EXPECT_VEC_NEAR(At(upperArm), body.shoulder, 1e-4f);
  EXPECT_VEC_NEAR(At(lowerArm), 0.5f * (body.shoulder + body.wrist), tolerance);
  EXPECT_VEC_NEAR(At(hand), body.wrist, 1e-4f);
  const float hipEdge = Expected::HipEdge(body, body.pelvis, std::fabs(body.shoulder.x), 0.001f);
  // Halfway from the centre plane to the outer hip edge, at the height and depth of the pelvis.
  EXPECT_VEC_NEAR(At(upperLeg), Vec3f(0.5f * hipEdge, body.pelvis.y, body.pelvis.z), tolerance);
  // The knee is measured from the upper leg the run actually placed, since the generation derives
  // one from the other. A small error there does not count twice.
  EXPECT_VEC_NEAR(At(lowerLeg), Expected::Knee(body.rightLeg, body.ankle, At(upperLeg)), tolerance);
  EXPECT_VEC_NEAR(At(foot), body.ankle, 1e-4f);
  EXPECT_VEC_NEAR(At(toe), Expected::Toe(body, body.ankle, edge), tolerance);

  // Z along every bone within a degree; the hand continues the lower arm; the toe aims level.
  std::vector<CJoint*> all;
  character->GetChildrenOfKindRec(all);
  for (CJoint* j : all) {
    // The artist's joint is not part of the generated skeleton, and the hand and toe follow rules
    // of their own, checked after the loop.
    if (j == own || j == hand || j == toe) continue;
    const CJoint* child = nullptr;
    // The first child that is a joint is taken as the bone's end. For the hips this must be the
    // spine and not the leg, so the check relies on the order in which the children were added.
    for (CDataObject* object : j->GetChildren())
      if (object->IsKindOf(CJoint::ClassReg())) {
        child = static_cast<const CJoint*>(object);
        break;
      }
    // Leaves have no bone, and an almost zero length has no usable direction; AngleBetween would
    // return NaN for it.
    if (!child || glm::length(At(child) - At(j)) < 1e-4f) continue;
    EXPECT_LT(AngleBetween(AxisOf(j, 2), At(child) - At(j)), kDegree) << j->GetName().GetName().toStdString();
  }
  EXPECT_LT(AngleBetween(AxisOf(hand, 2), AxisOf(lowerArm, 2)), kDegree);
  EXPECT_NEAR(AxisOf(toe, 2).y, 0.f, 1e-4f);

  // Fingers: the thumb first, each chain along its finger.
  if (fingerCount > 0) {
    for (int f = 0; f < fingerCount; ++f) {
      SCOPED_TRACE(f);
      // Phalanges count from 0, so 0 and 2 are the two ends of a three-joint finger. A missing
      // name makes the map return null, which the assertion catches.
      CJoint* first =
          joints[CActionAutoRigger::GetFingerJointName(names, f, 0, 3, CActionAutoRigger::SideRight)];
      CJoint* last =
          joints[CActionAutoRigger::GetFingerJointName(names, f, 2, 3, CActionAutoRigger::SideRight)];
      ASSERT_TRUE(first && last);
      EXPECT_EQ(first->GetParent(), hand);
      const Capsule& finger = body.rightFingers[size_t(f)];
      // The last joint may sit anywhere inside the finger's thickness, plus 0.05 of slack.
      // Matching by index also checks that finger 0, the thumb, was not swapped with another.
      EXPECT_LE(autorigtest::DistanceToAxis(finger, At(last)), finger.radius + 0.05f);
      EXPECT_EQ(last->GetControllerIndex() < upperLeg->GetControllerIndex(), true)
          << "fingers follow the hand";
    }
  }

  // The root never takes weights.
  uint32_t rootIndex = 0;
  ASSERT_TRUE(character->GetJointIndex(root, rootIndex));
  // One weight list per vertex is required first; with an empty array the loop below would pass
  // without checking a thing.
  ASSERT_EQ(mesh->GetSkinWeightArray().size(), mesh->GetVertexArray().size());
  for (const CVertexWeightArray& weights : mesh->GetSkinWeightArray())
    for (const CVertexWeight& weight : weights.WeightArray) ASSERT_NE(weight.BoneIndex, rootIndex);

  // One undo takes the whole run back.
  Undo(_scene);
  // The joint left is the artist's, made before the run. The mesh is back under the scene and the
  // hot points have returned, so the joints, the binding and the clearing of the hot points form a
  // single undo step.
  EXPECT_EQ(JointsByName(character).size(), 1u);
  EXPECT_EQ(mesh->GetParent(), _scene);
  EXPECT_EQ(state->GetHotPointArray().GetCount(), places.size());
}

// The cases mix both naming types with one to four spines. "Tall" also moves the neck hot point
// 0.4 off centre, and "TwoTips" marks two fingers on a hand that has more, so two chains are
// expected there.
INSTANTIATE_TEST_SUITE_P(Bodies, AutoRigHumanoidTest,
                         testing::Values(HumanoidCase{"Plain", {1.f, 1.f, false}, 0, 0, 1},
                                         HumanoidCase{"Short", {0.8f, 1.f, false}, 0, 1, 2},
                                         HumanoidCase{"Tall", {1.25f, 1.f, false}, 0, 0, 3, 0.4f},
                                         HumanoidCase{"Wide", {1.f, 1.4f, false}, 0, 1, 4},
                                         HumanoidCase{"TwoTips", {1.f, 1.f, true}, 2, 0, 3},
                                         HumanoidCase{"AutoFingers", {1.f, 1.f, true}, -1, 1, 3}),
                         [](const testing::TestParamInfo<HumanoidCase>& info) {
                           // The test framework needs unique names made of letters and digits
                           // here, so a new case must not use spaces or dashes.
                           return std::string(info.param.name);
                         });

}  // namespace
