// The vertex selection commands on small grids: picks on locked, hiding and skin-copy meshes, the
// order stamps, growing, shrinking, filling and inverting, the locks, the logged form of a pick and
// its replay, one undo step per command, and the loop and group walks they build on.

#include "app/actions/ParamList.h"
#include "app/actions/ParamListString.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "mesh/VertexSelectionActions.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

using Bits = std::vector<bool>;

Bits BitsOf(size_t count, std::initializer_list<uint32_t> set) {
  Bits bits(count, false);
  for (uint32_t v : set) bits[v] = true;
  return bits;
}

class VertexSelectionTest : public meshtest::MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    UserActionHooks().sendActionInformation = nullptr;
    CUserActionManager::Release();
    CDialogManager::Release();
    MeshFixture::TearDown();
  }

  // A grid of cols x rows quads under `parent`; vertex r * (cols + 1) + c.
  CMesh* Grid(const char* name, uint32_t cols, uint32_t rows, CDataObject* parent = nullptr) {
    std::vector<std::vector<uint32_t>> quads;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < cols; ++c) {
        const uint32_t v = r * (cols + 1) + c;
        quads.push_back({v, v + 1, v + cols + 2, v + cols + 1});
      }
    return NewMesh(name, (cols + 1) * (rows + 1), quads, parent);
  }

  static CSelection* SelectionOf(CMesh* mesh) {
    for (CDataObject* child : mesh->GetChildren())
      if (child->IsKindOf(CSelection::ClassReg())) return static_cast<CSelection*>(child);
    return nullptr;
  }
  // The selected vertices of the mesh.
  static std::set<uint32_t> Selected(CMesh* mesh) {
    std::set<uint32_t> set;
    if (CSelection* selection = SelectionOf(mesh))
      for (size_t v = 0; v < selection->GetSelectionArray().size(); ++v)
        if (selection->GetSelectionArray()[v]) set.insert(static_cast<uint32_t>(v));
    return set;
  }
  static std::vector<uint32_t> Stamps(CMesh* mesh) {
    CSelection* selection = SelectionOf(mesh);
    return selection ? selection->GetSelectionArray() : std::vector<uint32_t>();
  }
  // A pick as the views run it, closed as one step.
  void Pick(CMesh* mesh, const Bits& bits, unsigned flags = 0) {
    Manager()->ExecuteAction(CActionSelectVertices::ActionInfo,
                             CParamList(3, new CParameterDirect<CObject3D*>(mesh),
                                        new CParameterDirect<CVertexFlags>(CVertexFlags(bits)),
                                        new CParameterDirect<unsigned>(flags)),
                             nullptr);
    Manager()->AfterMessage();
  }
  void RunOnScene(const CUserActionInfoBase& info) {
    Manager()->ExecuteAction(info, CParamList(1, new CParameterDirect<CScene*>(_scene)), nullptr);
    Manager()->AfterMessage();
  }
  void Lock(unsigned mode) {
    Manager()->ExecuteAction(
        CActionLockSkinnedMeshes::ActionInfo,
        CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned>(mode)), nullptr);
    Manager()->AfterMessage();
  }
  // Hides `vertices` (and so every polygon with a corner on one).
  void Hide(CMesh* mesh, std::initializer_list<uint32_t> vertices) {
    std::vector<uint32_t> hide(mesh->GetVertexArray().size(), 0);
    for (uint32_t v : vertices) hide[v] = 1;
    SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, hide);
    Finalize("Hide");
  }
  void Skin(CMesh* mesh, bool locked = false) {
    mesh->SetSkinned(true);
    SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, locked);
    Finalize("Skin");
  }
  static CUserActionManager* Manager() { return CUserActionManager::Get(); }
};

TEST_F(VertexSelectionTest, ThePickFollowsTheMeshsLockHiddenVerticesAndSkinCopy) {
  // A 2 x 1 grid: vertices 0 1 2 / 3 4 5. Hiding vertex 2 hides the right quad, so 2 and 5 are
  // hidden; 1 and 4 stay shown through the left quad.
  struct Case {
    const char* name;
    bool skinned, locked, hide, copySkin;
    std::initializer_list<uint32_t> pick;
    std::set<uint32_t> expected;
  } const cases[] = {
      {"plain", false, false, false, false, {0, 4}, {0, 4}},
      {"locked skinned mesh", true, true, false, false, {0, 4}, {}},
      {"locked flag on an unskinned mesh", false, true, false, false, {0, 4}, {0, 4}},
      {"hidden only, skinned", true, false, true, false, {2, 5}, {}},
      {"hidden only, unskinned", false, false, true, false, {2, 5}, {2, 5}},
      {"shown and hidden, skinned", true, false, true, false, {1, 2, 5}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMesh* mesh = Grid(c.name, 2, 1);
    if (c.skinned || c.locked) {
      if (c.skinned) mesh->SetSkinned(true);
      SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, c.locked);
      Finalize("Skin");
    }
    if (c.hide) Hide(mesh, {2});
    Pick(mesh, BitsOf(6, c.pick));
    EXPECT_EQ(Selected(mesh), c.expected);
    if (c.expected.empty()) {
      EXPECT_EQ(SelectionOf(mesh), nullptr);
    }
  }
}

TEST_F(VertexSelectionTest, SkinCopySelectionsAndDeselectionsWithoutASelectionChangeNothing) {
  CMesh* mesh = Grid("Copy", 2, 1);
  Pick(mesh, BitsOf(6, {0}));
  SelectionOf(mesh)->SetForCopySkin(true);
  Finalize("Copy");
  Pick(mesh, BitsOf(6, {3}));
  Pick(mesh, BitsOf(6, {0}), CActionSelectVertices::FlagDeselect);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{0}));

  CMesh* bare = Grid("Bare", 2, 1);
  Pick(bare, BitsOf(6, {0}), CActionSelectVertices::FlagDeselect);
  EXPECT_EQ(SelectionOf(bare), nullptr);
  // Only the sign bit of the low half deselects; other bits are ignored.
  Pick(bare, BitsOf(6, {0, 1}), 0x10004u);
  Pick(bare, BitsOf(6, {1}), 0x18000u);
  EXPECT_EQ(Selected(bare), (std::set<uint32_t>{0}));
}

TEST_F(VertexSelectionTest, APickOnASelectedMeshMakesItsObjectSelectionAVertexSelection) {
  CMesh* mesh = Grid("Object", 2, 1);
  CSelection::SelectObject(mesh);
  Finalize("Select");
  CSelection* object = SelectionOf(mesh);
  ASSERT_FALSE(object->IsElementSelection());
  Pick(mesh, BitsOf(6, {1, 3}));
  EXPECT_EQ(SelectionOf(mesh), object);
  EXPECT_TRUE(object->IsElementSelection());
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{1, 3}));
}

TEST_F(VertexSelectionTest, ReselectingGivesNewHigherStampsInIndexOrder) {
  CMesh* mesh = Grid("Stamps", 2, 1);
  Pick(mesh, BitsOf(6, {4, 1}));
  const std::vector<uint32_t> first = Stamps(mesh);
  EXPECT_LT(first[1], first[4]);
  Pick(mesh, BitsOf(6, {1}));
  const std::vector<uint32_t> second = Stamps(mesh);
  EXPECT_GT(second[1], first[4]);
  EXPECT_EQ(second[4], first[4]);
}

TEST_F(VertexSelectionTest, AViewPickIsUndoneWhole) {
  // Selections never modify the document: their steps are undone with the document change before
  // them. The pick as a view runs it (clearing, then selecting, in one message) comes back whole.
  CMesh* mesh = Grid("Whole", 2, 1);
  Pick(mesh, BitsOf(6, {0}));
  mesh->SetName(CAtom("Renamed"));
  Finalize("Rename");
  Manager()->ExecuteAction(CActionDeselectAll_NotForCopySkin_Geometry::ActionInfo,
                           CParamList(1, new CParameterDirect<CScene*>(_scene)), nullptr);
  Manager()->ExecuteAction(CActionSelectVertices::ActionInfo,
                           CParamList(3, new CParameterDirect<CObject3D*>(mesh),
                                      new CParameterDirect<CVertexFlags>(CVertexFlags(BitsOf(6, {3, 5}))),
                                      new CParameterDirect<unsigned>(0u)),
                           nullptr);
  Manager()->AfterMessage();
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{3, 5}));
  Undo(mesh);
  EXPECT_EQ(mesh->GetName(), CAtom("Whole"));
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{0}));
}

TEST_F(VertexSelectionTest, GrowShrinkFillAndInvertOnAGrid) {
  // A 4 x 4 grid: 25 vertices, centre 12.
  CMesh* mesh = Grid("Grid", 4, 4);
  Pick(mesh, BitsOf(25, {12}));
  RunOnScene(CActionExpandVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{7, 11, 12, 13, 17}));
  RunOnScene(CActionExpandVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{2, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18, 22}));
  RunOnScene(CActionContractVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{7, 11, 12, 13, 17}));
  RunOnScene(CActionInvertVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh).size(), 20u);
  EXPECT_EQ(Selected(mesh).count(12), 0u);
  // Inverted back, the cross shrinks to its centre, then to nothing, which erases the selection.
  RunOnScene(CActionInvertVerticesSelection::ActionInfo);
  RunOnScene(CActionContractVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{12}));
  mesh->SetName(CAtom("Renamed"));
  Finalize("Rename");
  RunOnScene(CActionContractVerticesSelection::ActionInfo);
  EXPECT_EQ(SelectionOf(mesh), nullptr);
  // The erased selection comes back with the undo.
  Undo(mesh);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{12}));
}

TEST_F(VertexSelectionTest, InvertingAFullSelectionErasesIt) {
  CMesh* mesh = Grid("Full", 1, 1);
  Pick(mesh, Bits(4, true));
  RunOnScene(CActionInvertVerticesSelection::ActionInfo);
  EXPECT_EQ(SelectionOf(mesh), nullptr);
}

TEST_F(VertexSelectionTest, FillTakesTheWholePieceAndNothingOfAnother) {
  // Two separate quads in one mesh: 0 1 2 3 and 4 5 6 7.
  CMesh* mesh = NewMesh("Pieces", 8, {{0, 1, 2, 3}, {4, 5, 6, 7}});
  Pick(mesh, BitsOf(8, {5}));
  RunOnScene(CActionFloodVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{4, 5, 6, 7}));
}

TEST_F(VertexSelectionTest, MeshesWithoutEdgesAndSkinCopySelectionsFollowTheirRules) {
  CMesh* points = NewMesh("Points", 3, {});
  Pick(points, BitsOf(3, {1}));
  CMesh* copy = Grid("Copy", 2, 1);
  Pick(copy, BitsOf(6, {0}));
  SelectionOf(copy)->SetForCopySkin(true);
  Finalize("Copy");
  RunOnScene(CActionExpandVerticesSelection::ActionInfo);
  EXPECT_EQ(Selected(points), (std::set<uint32_t>{1}));
  // Growing also grows the skin-copy selection; the other commands leave it.
  EXPECT_EQ(Selected(copy), (std::set<uint32_t>{0, 1, 3}));
  for (const CUserActionInfoBase* info :
       {static_cast<const CUserActionInfoBase*>(&CActionContractVerticesSelection::ActionInfo),
        static_cast<const CUserActionInfoBase*>(&CActionFloodVerticesSelection::ActionInfo),
        static_cast<const CUserActionInfoBase*>(&CActionInvertVerticesSelection::ActionInfo)}) {
    RunOnScene(*info);
    EXPECT_EQ(Selected(copy), (std::set<uint32_t>{0, 1, 3})) << info->GetAtom().GetName().toStdString();
  }
}

TEST_F(VertexSelectionTest, GrowFillAndInvertNeverAddAHiddenVertex) {
  // 2 x 1 grid, vertex 2 hidden with the right quad: 2 and 5 are hidden.
  for (const CUserActionInfoBase* info :
       {static_cast<const CUserActionInfoBase*>(&CActionExpandVerticesSelection::ActionInfo),
        static_cast<const CUserActionInfoBase*>(&CActionFloodVerticesSelection::ActionInfo),
        static_cast<const CUserActionInfoBase*>(&CActionInvertVerticesSelection::ActionInfo)}) {
    SCOPED_TRACE(info->GetAtom().GetName().toStdString());
    CMesh* mesh = Grid("Hiding", 2, 1);
    Skin(mesh);
    Hide(mesh, {2});
    Pick(mesh, BitsOf(6, {1}));
    RunOnScene(*info);
    const std::set<uint32_t> selected = Selected(mesh);
    EXPECT_EQ(selected.count(2) + selected.count(5), 0u);
    EXPECT_FALSE(selected.empty());
    mesh->Erase();
    Finalize("Erase");
  }
}

TEST_F(VertexSelectionTest, LockingIsolatingAndUnlocking) {
  CCharacter* character = NewCharacter("Hero");
  CMesh* body = Grid("Body", 1, 1, character);
  CMesh* head = Grid("Head", 1, 1, character);
  CMesh* prop = Grid("Prop", 1, 1, character);
  Skin(body);
  Skin(head);
  _scene->SetCurrentCharacter(character);
  Finalize("Character");
  Pick(body, BitsOf(4, {0}));
  Pick(head, BitsOf(4, {1}));
  // Isolating with nothing selected as an object locks every mesh, unskinned ones too, and erases
  // their vertex selections.
  Lock(CActionLockSkinnedMeshes::Isolate);
  for (CMesh* mesh : {body, head, prop}) {
    EXPECT_TRUE(mesh->IsSkinnedMeshLocked()) << mesh->GetName().GetName().toStdString();
    EXPECT_EQ(SelectionOf(mesh), nullptr);
  }
  // Isolating the head unlocks it alone.
  CSelection::SelectObject(head);
  Finalize("Select");
  Lock(CActionLockSkinnedMeshes::Isolate);
  EXPECT_FALSE(head->IsSkinnedMeshLocked());
  EXPECT_TRUE(body->IsSkinnedMeshLocked());
  // Unlocking all keeps the object selection and leaves the unskinned prop's flag.
  Lock(CActionLockSkinnedMeshes::UnlockAll);
  EXPECT_FALSE(body->IsSkinnedMeshLocked());
  EXPECT_TRUE(prop->IsSkinnedMeshLocked());
  EXPECT_NE(SelectionOf(head), nullptr);
  // Locking the selected head finds its object selection first and erases nothing.
  Lock(CActionLockSkinnedMeshes::LockSelected);
  EXPECT_TRUE(head->IsLockedSkinned());
  EXPECT_NE(SelectionOf(head), nullptr);
  Lock(CActionLockSkinnedMeshes::UnlockSelected);
  EXPECT_FALSE(head->IsSkinnedMeshLocked());
  // Unknown modes change nothing; a lock is one undo step.
  Lock(7);
  EXPECT_FALSE(head->IsSkinnedMeshLocked());
  Lock(CActionLockSkinnedMeshes::LockSelected);
  Undo(head);
  EXPECT_FALSE(head->IsSkinnedMeshLocked());
}

TEST_F(VertexSelectionTest, ButtonRunsReportTheirNameFirst) {
  static std::vector<QString> events;
  events.clear();
  UserActionHooks().sendActionInformation = [](const QString& name) { events.push_back(name); };
  CMesh* mesh = Grid("Grid", 2, 1);
  Pick(mesh, BitsOf(6, {0}));
  ASSERT_TRUE(Manager()->ExecuteActionSelf(CActionExpandVerticesSelection::ActionInfo.GetAtom()));
  Manager()->AfterMessage();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], CActionExpandVerticesSelection::ActionInfo.GetAtom().GetName());
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{0, 1, 3}));
  // The pick itself needs parameters: run bare it only reports.
  ASSERT_TRUE(Manager()->ExecuteActionSelf(CActionSelectVertices::ActionInfo.GetAtom()));
  EXPECT_EQ(events.back(), CActionSelectVertices::ActionInfo.GetAtom().GetName());
  EXPECT_EQ(Selected(mesh), (std::set<uint32_t>{0, 1, 3}));
}

TEST_F(VertexSelectionTest, APickIsLoggedAsPathAndRangesAndReplaysOnlyOntoAMesh) {
  CMesh* mesh = Grid("Grid", 2, 1);
  Pick(mesh, BitsOf(6, {0, 1, 2, 4}));
  ASSERT_FALSE(Manager()->GetLogLines().empty());
  const QString line = Manager()->GetLogLines().back();
  const QString path = paramtext::ObjectToString(mesh);
  EXPECT_EQ(line.trimmed(), QStringLiteral("SelectVertices ") + path + QStringLiteral(" {0-2, 4} 0"));
  CDataObject* scene = _scene;
  const QString scenePath = paramtext::ObjectToString(scene);
  CSelectionManager::Get(_scene)->DeselectAllGeometry();
  Finalize("Clear");
  struct Case {
    QString tokens;
    std::set<uint32_t> expected;
  } const cases[] = {
      {path + QStringLiteral(" {0-2, 4} 0"), {0, 1, 2, 4}},
      // Past the vertex count, malformed or not a mesh: refused.
      {path + QStringLiteral(" {0-6} 0"), {}},
      {path + QStringLiteral(" {4294967295} 0"), {}},
      {path + QStringLiteral(" {3, 1} 0"), {}},
      {path + QStringLiteral(" 0x5566aa00 0"), {}},
      {scenePath + QStringLiteral(" {0} 0"), {}},
      {QStringLiteral("\"Nothing\" {0} 0"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens.toStdString());
    std::vector<QString> tokens = CParamListString::SplitLine(QStringLiteral("X ") + c.tokens);
    tokens.erase(tokens.begin());
    EXPECT_TRUE(Manager()->ExecuteAction(CActionSelectVertices::ActionInfo.GetAtom(),
                                         CParamListString(tokens), nullptr));
    Manager()->AfterMessage();
    EXPECT_EQ(Selected(mesh), c.expected);
    CSelectionManager::Get(_scene)->DeselectAllGeometry();
    Finalize("Clear");
  }
}

TEST(VertexFlagsTest, LogFormRoundTripsAndRefusesOtherText) {
  const Bits bits = BitsOf(12, {0, 1, 2, 3, 7, 9, 10, 11});
  const CVertexFlags flags(bits);
  EXPECT_EQ(flags.ToString(), QStringLiteral("{0-3, 7, 9-11}"));
  CVertexFlags back;
  ASSERT_TRUE(back.FromString(flags.ToString()));
  Bits again;
  ASSERT_TRUE(back.ToBits(12, again));
  EXPECT_EQ(again, bits);
  // Longer than the mesh: refused, nothing written.
  Bits untouched{true};
  EXPECT_FALSE(back.ToBits(11, untouched));
  EXPECT_EQ(untouched, Bits{true});
  EXPECT_TRUE(back.FromString(QStringLiteral("{}")));
  EXPECT_TRUE(back.IsEmpty());
  for (const char* bad :
       {"{3, 1}", "{1, 1}", "{0-3, 2}", "{2-1}", "{-1}", "{+1}", "{1 2}", "{0x10}", "{4294967296}", "{1-}",
        "{-}", "{1,,2}", "0-3", "{1", "Null", "{a}", "{99999999999999999999}"}) {
    CVertexFlags parsed(BitsOf(2, {1}));
    EXPECT_FALSE(parsed.FromString(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(parsed.IsEmpty()) << bad;
  }
}

// ---- Walks ----

// A cylinder of `rings` rings of `segments` vertices (ring r, segment s at r * segments + s) with
// quads between rings: the rings are loops, the lines along the height are not.
void Cylinder(int rings, int segments, std::vector<Vec4f>& positions, CMeshFn::NeighbourLists& neighbours) {
  positions.clear();
  neighbours.assign(size_t(rings * segments), {});
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const float a = 6.2831853f * float(s) / float(segments);
      positions.emplace_back(std::cos(a), float(r), std::sin(a), 1.f);
    }
  auto join = [&](int a, int b) {
    neighbours[size_t(a)].push_back(uint32_t(b));
    neighbours[size_t(b)].push_back(uint32_t(a));
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      join(r * segments + s, r * segments + (s + 1) % segments);
      if (r + 1 < rings) join(r * segments + s, (r + 1) * segments + s);
    }
}

TEST(MeshFnTest, RingsCloseRoundACylinderAndNotAlongIt) {
  std::vector<Vec4f> positions;
  CMeshFn::NeighbourLists neighbours;
  Cylinder(4, 8, positions, neighbours);
  // The edge 9-10 on ring 1: the loop is ring 1, walked away from 10.
  std::vector<uint32_t> ring{9};
  ASSERT_TRUE(CMeshFn::GetRing(9, 10, 9, positions, neighbours, ring));
  EXPECT_EQ(std::set<uint32_t>(ring.begin(), ring.end()), (std::set<uint32_t>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(ring.size(), 8u);
  EXPECT_EQ(ring[1], 8u);
  // The edge 9-17 runs along the height: the walk ends at the last ring.
  ring = {9};
  EXPECT_FALSE(CMeshFn::GetRing(9, 17, 9, positions, neighbours, ring));
  // Out of range vertices fail without reading.
  ring.clear();
  EXPECT_FALSE(CMeshFn::GetRing(100, 9, 100, positions, neighbours, ring));
}

TEST(MeshFnTest, NeighbourGroupsAreTheConnectedPiecesAroundASet) {
  std::vector<Vec4f> positions;
  CMeshFn::NeighbourLists neighbours;
  Cylinder(3, 8, positions, neighbours);
  std::vector<std::set<uint32_t>> groups;
  // Around the middle ring: the rings below and above, two groups.
  CMeshFn::GetVerticesNeighbourGroup({8, 9, 10, 11, 12, 13, 14, 15}, neighbours, groups, {});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(groups[1], (std::set<uint32_t>{16, 17, 18, 19, 20, 21, 22, 23}));
  // Excluding the lower ring leaves the upper group, appended after what was there.
  CMeshFn::GetVerticesNeighbourGroup({8, 9, 10, 11, 12, 13, 14, 15}, neighbours, groups,
                                     {0, 1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2], groups[1]);
  // Excluding two vertices of a ring splits it.
  groups.clear();
  CMeshFn::GetVerticesNeighbourGroup({8, 9, 10, 11, 12, 13, 14, 15}, neighbours, groups,
                                     {16, 20, 0, 1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (std::set<uint32_t>{17, 18, 19}));
  EXPECT_EQ(groups[1], (std::set<uint32_t>{21, 22, 23}));
}

TEST(MeshFnTest, FloodMarksMatchRepeatedPassesOnRandomGraphs) {
  std::mt19937 random(53);
  for (int round = 0; round < 200; ++round) {
    const size_t count = 1 + random() % 60;
    CMeshFn::NeighbourLists neighbours(count);
    const size_t edges = random() % (count * 2);
    for (size_t e = 0; e < edges; ++e) {
      const auto a = uint32_t(random() % count), b = uint32_t(random() % count);
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    }
    std::vector<bool> selected(count);
    for (size_t v = 0; v < count; ++v) selected[v] = random() % 7 == 0;
    // The passes: in index order, marks of the same pass count, until a pass marks nothing.
    std::vector<bool> expected(count, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t v = 0; v < count; ++v) {
        if (selected[v] || expected[v]) continue;
        for (uint32_t n : neighbours[v])
          if (selected[n] || expected[n]) {
            expected[v] = changed = true;
            break;
          }
      }
    }
    ASSERT_EQ(CMeshFn::FloodMarks(selected, neighbours), expected) << "round " << round;
  }
}

}  // namespace
