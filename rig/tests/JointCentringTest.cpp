// Centring a joint among selected vertices: the search for each vertex's selected neighbours on
// small graphs, the middle against a numpy transcription (reference/joint_centring_reference.py)
// on seeded tubes, and the command on meshes of a scene: plain means, a quad, a crowded ring, lone
// vertices, two meshes, the children with and without pivot editing, its enabling rule, and one
// undo step and one log line. Also where a placed element lands for a pointer ray.

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/Polygon.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionAddIK.h"
#include "rig/ActionCenterJointAmongVertices.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "tests/support/NumpyRun.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Centring = CActionCenterJointAmongVertices;
using Adjacency = std::vector<std::vector<unsigned>>;

// The adjacency of a graph given by its edges.
Adjacency Graph(unsigned count, const std::vector<std::pair<unsigned, unsigned>>& edges) {
  Adjacency adjacency(count);
  for (const auto& [a, b] : edges) {
    adjacency[a].push_back(b);
    adjacency[b].push_back(a);
  }
  return adjacency;
}

// A path 0 - 1 - ... - (count - 1), closed into a cycle with `closed`.
Adjacency Chain(unsigned count, bool closed) {
  std::vector<std::pair<unsigned, unsigned>> edges;
  for (unsigned v = 0; v + 1 < count; ++v) edges.emplace_back(v, v + 1);
  if (closed) edges.emplace_back(count - 1, 0);
  return Graph(count, edges);
}

TEST(JointCentringNeighbours, EachVertexFindsTheNearestRingHoldingTwoSelectedVertices) {
  struct Case {
    const char* name;
    Adjacency adjacency;
    std::vector<unsigned> selected;
    std::vector<std::set<unsigned>> expected;
  } const cases[] = {
      {"a quad face: each corner links its two neighbours",
       Chain(4, true),
       {0, 1, 2, 3},
       {{1, 3}, {0, 2}, {1, 3}, {0, 2}}},
      // The second ring of each vertex holds the vertex itself too.
      {"every other vertex of a hexagon: two rings out",
       Chain(6, true),
       {0, 2, 4},
       {{0, 2, 4}, {0, 2, 4}, {0, 2, 4}}},
      // From 0 the first ring finds 1 alone; the search never passes through 1, and the second
      // ring is empty: 0 is isolated. 1 finds both ends at once.
      {"the ends of a selected path", Chain(3, false), {0, 1, 2}, {{}, {0, 2}, {}}},
      // A vertex with one selected neighbour finds itself again in the second ring.
      {"back to the start", Graph(4, {{0, 1}, {0, 2}, {2, 3}, {3, 0}}), {0, 1, 3}, {{1, 3}, {}, {0, 3}}},
      {"six edges apart: too far", Chain(7, false), {0, 6}, {{}, {}}},
      // Two vertices five edges away in either direction round a cycle of eleven: found in the
      // fifth ring. From 5 and 6 the rings find one vertex at a time.
      {"the fifth ring still counts", Chain(11, true), {0, 5, 6}, {{5, 6}, {}, {}}},
      {"an index past the adjacency links nothing", Chain(3, false), {0, 2, 9}, {{0, 2}, {0, 2}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::set<unsigned>> out{{42}};
    Centring::SelectedNeighbors(out, c.selected, c.adjacency);
    // Appended after what the caller had.
    ASSERT_EQ(out.size(), c.expected.size() + 1);
    EXPECT_EQ(out[0], std::set<unsigned>{42});
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i + 1], c.expected[i]) << "vertex " << i;
  }
}

// ---- The numpy model ------------------------------------------------------------------------------

struct PeerCase {
  std::vector<Centring::MeshVertices> meshes;
  std::vector<Adjacency> adjacency;
  Vec3f centre;
};

std::vector<PeerCase> ReadPeerCases(const std::string& text) {
  return pomtest::ReadPeerRecords<PeerCase>(
      text, "case", [](PeerCase&, std::istringstream&) {},
      [](PeerCase& peer, const std::string& kind, std::istringstream& in) {
        if (kind == "mesh") {
          peer.meshes.emplace_back();
          peer.adjacency.emplace_back();
        } else if (kind == "sel") {
          unsigned v = 0;
          Vec4f p;
          in >> v >> p.x >> p.y >> p.z >> p.w;
          peer.meshes.back().selected.push_back(v);
          peer.meshes.back().points.push_back(p);
        } else if (kind == "adj") {
          unsigned v = 0;
          in >> v;
          Adjacency& adjacency = peer.adjacency.back();
          if (adjacency.size() <= v) adjacency.resize(v + 1);
          pomtest::ReadAll(in, adjacency[v]);
        } else if (kind == "centre") {
          in >> peer.centre.x >> peer.centre.y >> peer.centre.z;
        }
      });
}

TEST(JointCentringPeer, TheMiddleEqualsTheNumpyModel) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/rig/tests/reference/joint_centring_reference.py"), peerOutput));
  std::vector<PeerCase> cases = ReadPeerCases(peerOutput);
  ASSERT_EQ(cases.size(), 60u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    PeerCase& c = cases[i];
    for (size_t m = 0; m < c.meshes.size(); ++m)
      Centring::SelectedNeighbors(c.meshes[m].neighbours, c.meshes[m].selected, c.adjacency[m]);
    Vec3f centre;
    ASSERT_TRUE(Centring::ComputeCentre(c.meshes, centre));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], c.centre[k], 1e-5f) << "component " << k;
  }
}

// ---- The command --------------------------------------------------------------------------------

void ExpectPoint(const Vec3f& actual, const Vec3f& expected, float tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " component " << k;
}

// A character "Hero" in its reference pose with a joint "Pelvis" (turned) under which "Spine"
// stands; meshes are built beside it under the scene.
class CenterJointTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _root =
        Joint("Root", _character,
              glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.5f, 1.f, -1.f)), 0.4f, Vec3f(0.f, 1.f, 0.f)));
    _pelvis =
        Joint("Pelvis", _root,
              glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)), 0.7f, Vec3f(1.f, 0.f, 0.f)));
    _spine = Joint("Spine", _pelvis, Vec3f(0.f, 1.5f, 0.f));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    CSpinnerDialog::_pivotLikeBehavior = false;
    CUserActionManager::Release();
    CDialogManager::Release();
    SceneFixture::TearDown();
  }

  // A mesh placed by `placement` with the given vertices and polygons.
  CMesh* NewMesh(const char* name, const std::vector<Vec3f>& vertices,
                 const std::vector<std::vector<uint32_t>>& polygons, const Mat4f& placement = Mat4f(1.f)) {
    CMesh* mesh = Make<CMesh>(name, _scene);
    std::vector<Vec4f> stored;
    for (const Vec3f& v : vertices) stored.emplace_back(v, 1.f);
    std::vector<CPolygon> records;
    std::vector<uint32_t> corners;
    for (const std::vector<uint32_t>& polygon : polygons) {
      CPolygon record;
      for (uint32_t vertex : polygon) {
        record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(vertex);
      }
      records.push_back(record);
    }
    SetMemberValue(mesh, CMesh::__VertexArray, stored);
    SetMemberValue(mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(mesh, CMesh::__PolygonArray, records);
    mesh->SetLTM(placement);
    Finalize("Mesh");
    return mesh;
  }
  // A ring of `count` vertices of radius `radius` about `centre` in the plane z = centre.z: one
  // polygon, whose edges join each vertex to the next.
  CMesh* NewRing(const char* name, unsigned count, float radius, const Vec3f& centre) {
    std::vector<Vec3f> vertices;
    std::vector<uint32_t> polygon;
    for (unsigned s = 0; s < count; ++s) {
      const float angle = 2.f * 3.14159265f * float(s) / float(count);
      vertices.push_back(centre + radius * Vec3f(std::cos(angle), std::sin(angle), 0.f));
      polygon.push_back(s);
    }
    return NewMesh(name, vertices, {polygon});
  }
  static void SelectVertices(CMesh* mesh, const std::vector<unsigned>& vertices) {
    std::vector<bool> bits(mesh->GetVertexArray().size(), false);
    for (unsigned v : vertices) bits[v] = true;
    auto* selection = CSelection::Create_();
    selection->SetParent(mesh);
    selection->SetTargetMember(mesh->GetMemberData(CMesh::__VertexArray));
    selection->SelectElements(bits);
    Finalize("Vertices");
  }
  void SelectObjects(const std::vector<CDataObject*>& objects) {
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  Mat4f Global(CObject3D* object) const {
    return _character->GetPoseCTM(_character->GetCurrentPose(), object);
  }
  static bool Run() {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool ran = manager->ExecuteActionSelf(CAtom(QStringLiteral("CenterJointAmongVertices")));
    manager->AfterMessage();
    return ran;
  }

  CCharacter* _character = nullptr;
  CJoint* _root = nullptr;
  CJoint* _pelvis = nullptr;
  CJoint* _spine = nullptr;
};

TEST_F(CenterJointTest, UpToThreeVerticesGiveTheirPlainMean) {
  // A mesh moved and turned: its vertices count where they stand in the world.
  const Mat4f placement =
      glm::rotate(glm::translate(Mat4f(1.f), Vec3f(2.f, -1.f, 3.f)), 0.5f, Vec3f(0.f, 0.f, 1.f));
  CMesh* mesh = NewMesh("Box", {{0.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {2.f, 2.f, 1.f}, {0.f, 2.f, 4.f}},
                        {{0, 1, 2, 3}}, placement);
  const Mat4f pelvisBefore = Global(_pelvis);
  struct Case {
    std::vector<unsigned> vertices;
  } const cases[] = {{{1}}, {{0, 2}}, {{0, 1, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices.size());
    CSelectionManager::Get(_scene)->DeselectAllGeometry();
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    SelectVertices(mesh, c.vertices);
    SelectObjects({_pelvis});
    ASSERT_TRUE(Run());
    Vec3f mean(0.f);
    for (unsigned v : c.vertices) mean += Vec3f(placement * mesh->GetVertexArray()[v]);
    mean /= float(c.vertices.size());
    const Mat4f after = Global(_pelvis);
    ExpectPoint(Vec3f(after[3]), mean, 1e-5f, "joint");
    // Only the translation changes.
    for (int column = 0; column < 3; ++column)
      ExpectPoint(Vec3f(after[column]), Vec3f(pelvisBefore[column]), 1e-5f, "axis");
  }
}

TEST_F(CenterJointTest, AQuadFaceGivesItsCentreAndACrowdedRingItsMiddle) {
  // A quad face: its centre.
  CMesh* quad =
      NewMesh("Quad", {{0.f, 0.f, 1.f}, {4.f, 0.f, 1.f}, {4.f, 2.f, 1.f}, {0.f, 2.f, 1.f}}, {{0, 1, 2, 3}});
  SelectVertices(quad, {0, 1, 2, 3});
  SelectObjects({_spine});
  ASSERT_TRUE(Run());
  ExpectPoint(Vec3f(Global(_spine)[3]), Vec3f(2.f, 1.f, 1.f), 1e-5f, "quad");

  // Every vertex of one half of a ring, every third of the other half.
  CSelectionManager::Get(_scene)->DeselectAllGeometry();
  const Vec3f middle(1.f, 2.f, 3.f);
  const float radius = 2.f;
  CMesh* ring = NewRing("Ring", 24, radius, middle);
  std::vector<unsigned> crowded;
  for (unsigned s = 0; s < 24; ++s)
    if (s < 12 || s % 3 == 0) crowded.push_back(s);
  SelectVertices(ring, crowded);
  ASSERT_TRUE(Run());
  Vec3f mean(0.f);
  for (unsigned v : crowded) mean += Vec3f(ring->GetVertexArray()[v]);
  mean /= float(crowded.size());
  const Vec3f centred(Global(_spine)[3]);
  EXPECT_NEAR(centred.z, middle.z, 1e-5f);
  EXPECT_LT(glm::length(centred - middle), 0.1f * radius);
  EXPECT_GT(glm::length(mean - middle), 0.25f * radius);
}

TEST_F(CenterJointTest, ALoneVertexCountsOnItsOwnAndTwoMeshesBothCount) {
  // An eight-vertex ring about the origin and a vertex of another mesh far out on its plane.
  CMesh* ring = NewRing("Ring", 8, 1.f, Vec3f(0.f));
  CMesh* far = NewMesh("Far", {{9.f, 0.f, 0.f}, {9.f, 1.f, 0.f}, {10.f, 1.f, 0.f}}, {{0, 1, 2}});
  SelectVertices(ring, {0, 1, 2, 3, 4, 5, 6, 7});
  SelectVertices(far, {0});
  SelectObjects({_spine});
  ASSERT_TRUE(Run());
  // The ring's wire centre (the origin) counts for its eight vertices, the lone vertex for one.
  ExpectPoint(Vec3f(Global(_spine)[3]), Vec3f(1.f, 0.f, 0.f), 1e-5f, "lone");

  // Two quads of two meshes with the same vertex numbers: each links only within its own mesh.
  CSelectionManager::Get(_scene)->DeselectAllGeometry();
  const std::vector<std::vector<uint32_t>> face = {{0, 1, 2, 3}};
  CMesh* left =
      NewMesh("Left", {{-1.f, -1.f, 0.f}, {1.f, -1.f, 0.f}, {1.f, 1.f, 0.f}, {-1.f, 1.f, 0.f}}, face);
  CMesh* right =
      NewMesh("Right", {{3.f, -1.f, 0.f}, {7.f, -1.f, 0.f}, {7.f, 1.f, 0.f}, {3.f, 1.f, 0.f}}, face);
  SelectVertices(left, {0, 1, 2, 3});
  SelectVertices(right, {0, 1, 2, 3});
  ASSERT_TRUE(Run());
  // Wires of lengths 8 (centre x 0) and 12 (centre x 5).
  ExpectPoint(Vec3f(Global(_spine)[3]), Vec3f(3.f, 0.f, 0.f), 1e-5f, "two meshes");
}

TEST_F(CenterJointTest, TheChildrenFollowUnlessPivotsAreEdited) {
  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  CMesh* quad =
      NewMesh("Quad", {{4.f, 0.f, 0.f}, {6.f, 0.f, 0.f}, {6.f, 2.f, 0.f}, {4.f, 2.f, 0.f}}, {{0, 1, 2, 3}});
  SelectVertices(quad, {0, 1, 2, 3});
  SelectObjects({_pelvis});
  const Mat4f spineBefore = Global(_spine);
  const Mat4f pelvisBefore = Global(_pelvis);
  struct Case {
    const char* name;
    bool pivot;      // pivot editing of the reference pose (mode 4)
    bool pivotLike;  // the last selected object behaves like a pivot
    bool childStays;
  } const cases[] = {
      {"pivot editing off: the child follows", false, false, false},
      {"pivot editing on", true, false, true},
      {"a pivot-like selection", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spinner->SetPivotValue(4, c.pivot);
    CSpinnerDialog::_pivotLikeBehavior = c.pivotLike;
    Finalize("Pivot");
    ASSERT_TRUE(Run());
    ExpectPoint(Vec3f(Global(_pelvis)[3]), Vec3f(5.f, 1.f, 0.f), 1e-5f, "joint");
    const Vec3f moved = Vec3f(Global(_pelvis)[3]) - Vec3f(pelvisBefore[3]);
    if (c.childStays)
      EXPECT_TRUE(pomtest::MatricesNear(Global(_spine), spineBefore, 1e-5f));
    else
      ExpectPoint(Vec3f(Global(_spine)[3]), Vec3f(spineBefore[3]) + moved, 1e-5f, "following child");
    Undo(_character);
    EXPECT_TRUE(pomtest::MatricesNear(Global(_pelvis), pelvisBefore, 1e-6f));
  }
}

TEST_F(CenterJointTest, OfferedForOneFreeJointAndAVertexSelectionOnly) {
  CMesh* quad =
      NewMesh("Quad", {{4.f, 0.f, 0.f}, {6.f, 0.f, 0.f}, {6.f, 2.f, 0.f}, {4.f, 2.f, 0.f}}, {{0, 1, 2, 3}});
  EXPECT_FALSE(Centring::CanSelfExec());
  SelectObjects({_pelvis});
  EXPECT_FALSE(Centring::CanSelfExec());  // no vertices
  SelectVertices(quad, {1, 2});
  EXPECT_TRUE(Centring::CanSelfExec());
  SelectObjects({_spine});
  EXPECT_FALSE(Centring::CanSelfExec());  // two joints
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Finalize("Deselect");
  ASSERT_NE(CActionAddIK::PublicExecute(_root, _spine), nullptr);
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Finalize("IK");
  SelectObjects({_pelvis});
  EXPECT_FALSE(Centring::CanSelfExec());  // driven by the IK chain
}

TEST_F(CenterJointTest, WithoutASelectedVertexTheJointStays) {
  // Run as a replayed log line would run it, with the joint but no vertex selected.
  SelectObjects({_pelvis});
  const Mat4f before = Global(_pelvis);
  CActionCenterJointAmongVertices action;
  action.Execute(CParamList(1, new CParameterDirect<CScene*>(_scene)), nullptr);
  Finalize("Centre");
  EXPECT_EQ(Global(_pelvis), before);
}

TEST_F(CenterJointTest, OneUndoStepAndOneLogLine) {
  CMesh* quad =
      NewMesh("Quad", {{4.f, 0.f, 0.f}, {6.f, 0.f, 0.f}, {6.f, 2.f, 0.f}, {4.f, 2.f, 0.f}}, {{0, 1, 2, 3}});
  SelectVertices(quad, {0, 1, 2, 3});
  SelectObjects({_pelvis});
  CUserActionManager* manager = CUserActionManager::Get();
  const Mat4f before = Global(_pelvis);
  const size_t lines = manager->GetLogLines().size();
  ASSERT_TRUE(Run());
  ASSERT_EQ(manager->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(manager->GetLogLines().back().startsWith(QLatin1String("CenterJointAmongVertices ")));
  CUndoRedoManager::Get()->Undo(_scene->GetFileRoot<CFileObject>());
  EXPECT_EQ(Global(_pelvis), before);
}

}  // namespace
