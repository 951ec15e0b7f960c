// Picking the vertices of skinned meshes in the running program: with a joint of the character
// selected, a Shift-drag draws a rectangle and Shift with middle presses draws a lasso over the
// view; releasing or closing selects the vertices inside, all as one undo step. A short Shift
// click takes the one nearest vertex, which the grow shortcut widens and the view shows; vertices
// behind another mesh count only with the skin workshop's front-and-back selection; ring picks
// take vertex loops. The picked points are drawn as the golden picture shows.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// A tube round the vertical through (x0, 0, 0): 4 rings of 8 vertices (ring k at y 3k, vertex 8k + s
// at angle 45 s degrees from +x toward +z, the camera's side), quads between the rings.
CMesh* AddTube(CDataObject* character, float x0) {
  std::vector<Vec4f> vertices;
  for (int k = 0; k < 4; ++k)
    for (int s = 0; s < 8; ++s) {
      const float a = 0.7853982f * float(s);
      vertices.emplace_back(x0 + 6.f * std::cos(a), 3.f * float(k), 6.f * std::sin(a), 1.f);
    }
  std::vector<std::array<uint32_t, 4>> quads;
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t s = 0; s < 8; ++s) {
      const uint32_t a = 8 * k + s, b = 8 * k + (s + 1) % 8;
      quads.push_back({a, a + 8, b + 8, b});
    }
  return UserSession::AddSkinnedQuads(character, QStringLiteral("Tube"), vertices, quads);
}

class VertexPickSession : public UserSession {
 protected:
  void SetUp() override {
    UserSession::SetUp();
    ASSERT_NE(Open(WriteCharacterDocument("vertices.pom", 0)), nullptr);
    CObject3D* hip = Find(JointNames.first());
    ASSERT_NE(hip, nullptr);
    _character = CCharacter::FindCharacter(hip);
    // The skin workshop picks every side by default; these tests pick the front unless they say.
    SetFrontBack(false);
    Edit([&] {
      _grid = AddSkinnedPlane(_character, QStringLiteral("Grid"), -10.f, 0.f, 0.f, 5.f, 5.f);
      CSelection::SelectObject(hip);
    });
    Frame();
  }
  void TearDown() override {
    SetFrontBack(true);
    UserSession::TearDown();
  }

  static void SetFrontBack(bool on) {
    CPreferences* preferences = CPreferences::GetOrNot();
    auto* node = preferences ? preferences->GetPrefNode<CSkinWorkshopPreferences>() : nullptr;
    if (node) SetMemberValue(node, CSkinWorkshopPreferences::__FrontBackSelect, on);
  }
  // The selected vertices of `mesh`.
  static std::set<uint32_t> SelectedVertices(CMesh* mesh) {
    std::set<uint32_t> set;
    for (CDataObject* child : mesh->GetChildren())
      if (auto* selection = dynamic_cast<CSelection*>(child)) {
        if (!selection->IsElementSelection()) continue;
        for (size_t v = 0; v < selection->GetSelectionArray().size(); ++v)
          if (selection->GetSelectionArray()[v]) set.insert(static_cast<uint32_t>(v));
      }
    return set;
  }
  static std::set<uint32_t> Columns(std::initializer_list<uint32_t> columns) {
    std::set<uint32_t> set;
    for (uint32_t c : columns)
      for (uint32_t r = 0; r < 5; ++r) set.insert(r * 5 + c);
    return set;
  }
  // A drag of the left button from `from` to `to`, in steps, with Shift (or other modifiers) held.
  void ShiftDrag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::ShiftModifier) {
    Move(from, Qt::NoButton, modifiers);
    Press(Qt::LeftButton, from, modifiers);
    for (int i = 1; i <= 10; ++i) {
      Move(from + (to - from) * i / 10, _held, modifiers);
      Wait(1);
    }
    Release(Qt::LeftButton, to, modifiers);
  }
  QPoint At(float x, float y, float z = 0.f) const { return OnScreen(Vec3f(x, y, z)); }

  CCharacter* _character = nullptr;
  CMesh* _grid = nullptr;
};

TEST_F(VertexPickSession, AShiftDragOverASkinnedMeshSelectsItsVerticesAsOneUndoStep) {
  // A document change first: a selection is no change of the document, and its undo goes with the
  // change before it.
  Edit([&] { _grid->SetName(CAtom(QStringLiteral("Plane"))); });
  ShiftDrag(At(-12.f, 22.f), At(12.f, -2.f));
  EXPECT_EQ(SelectedVertices(_grid).size(), 25u);
  // The joint stays selected; one undo takes the vertices back with the change before them.
  EXPECT_EQ(Selected(), "Hip");
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_TRUE(SelectedVertices(_grid).empty());
  EXPECT_EQ(_grid->GetName(), CAtom(QStringLiteral("Grid")));
  EXPECT_EQ(Selected(), "Hip");
  // A new drag replaces the selection.
  ShiftDrag(At(-12.f, 22.f), At(-2.5f, -2.f));
  EXPECT_EQ(SelectedVertices(_grid), Columns({0, 1}));
  ShiftDrag(At(7.5f, 22.f), At(12.f, -2.f));
  EXPECT_EQ(SelectedVertices(_grid), Columns({4}));
  // With Control, while vertices are selected, a drag adds to them.
  ShiftDrag(At(-12.f, 22.f), At(-7.5f, -2.f), Qt::ControlModifier);
  EXPECT_EQ(SelectedVertices(_grid), Columns({0, 4}));
}

TEST_F(VertexPickSession, AShiftClickTakesTheNearestVertexAndTheGrowShortcutAddsItsNeighbours) {
  const QPoint at = At(5.f, 10.f) + QPoint(1, 1);
  Move(at, Qt::NoButton, Qt::ShiftModifier);
  Press(Qt::LeftButton, at, Qt::ShiftModifier);
  Release(Qt::LeftButton, at, Qt::ShiftModifier);
  EXPECT_EQ(SelectedVertices(_grid), (std::set<uint32_t>{2 * 5 + 3}));
  // The grow command, run as its shortcut runs it, adds the ring of neighbours.
  ASSERT_TRUE(Run("ExpandVerticesSelection"));
  EXPECT_EQ(SelectedVertices(_grid), (std::set<uint32_t>{8, 12, 13, 14, 18}));
  // The view shows the picked vertices as points of the selected-vertex colour.
  const QImage frame = Frame();
  const RGBAi selected = CColorsPreferences::DefaultVertexSelectedColor;
  EXPECT_TRUE(ColourNear(frame, At(5.f, 10.f), qRgb(selected.r, selected.g, selected.b), 3));
  EXPECT_FALSE(ColourNear(frame, At(-5.f, 15.f), qRgb(selected.r, selected.g, selected.b), 3));
}

TEST_F(VertexPickSession, AShiftLassoOfMiddlePressesSelectsTheVerticesInsideIt) {
  // A triangle whose long side passes between (10, 0) and (10, 5).
  const std::vector<QPoint> corners{At(2.5f, 25.f), At(20.f, 25.f), At(2.5f, -12.f)};
  for (const QPoint& corner : corners) {
    Move(corner, Qt::NoButton, Qt::ShiftModifier);
    Press(Qt::MiddleButton, corner, Qt::ShiftModifier);
    Release(Qt::MiddleButton, corner, Qt::ShiftModifier);
  }
  // Back on the first corner: the lasso closes.
  Move(corners[0], Qt::NoButton, Qt::ShiftModifier);
  Press(Qt::MiddleButton, corners[0], Qt::ShiftModifier);
  Release(Qt::MiddleButton, corners[0], Qt::ShiftModifier);
  std::set<uint32_t> expected = Columns({3});
  for (uint32_t r = 1; r < 5; ++r) expected.insert(r * 5 + 4);
  EXPECT_EQ(SelectedVertices(_grid), expected);
  // The grid as drawn, with the picked points.
  const QImage frame = Frame();
  const QPoint topLeft = At(-12.f, 22.f), bottomRight = At(12.f, -2.f);
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(QRect(topLeft, bottomRight)),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/LassoPickedVertices.png")));
}

TEST_F(VertexPickSession, VerticesBehindAnotherMeshCountOnlyWithFrontAndBackSelection) {
  // A wall in front of the grid's three left columns.
  CMesh* wall = nullptr;
  Edit([&] { wall = AddSkinnedPlane(_character, QStringLiteral("Wall"), -14.f, -2.f, 10.f, 3.75f, 6.f); });
  Frame();
  ShiftDrag(At(-12.f, 22.f), At(12.f, -2.f));
  const std::set<uint32_t> front = SelectedVertices(_grid);
  for (uint32_t v : Columns({3, 4})) EXPECT_TRUE(front.count(v)) << v;
  for (uint32_t v : Columns({0, 1})) EXPECT_FALSE(front.count(v)) << v;
  EXPECT_FALSE(SelectedVertices(wall).empty());

  SetFrontBack(true);
  ShiftDrag(At(-12.f, 22.f), At(12.f, -2.f));
  EXPECT_EQ(SelectedVertices(_grid).size(), 25u);
}

TEST_F(VertexPickSession, RingPicksTakeTheLoopThenTheGroupsBesideItAndWarnOnceWithoutALoop) {
  CMesh* tube = nullptr;
  Edit([&] { tube = AddTube(_character, -30.f); });
  Frame();
  CPomeliaView::ResetVertexRing();
  // As the view host runs it: on the GUI thread, the commands closed after the message.
  auto ringPick = [&](QPoint at) {
    Scene()->HierarchyVertexPick(nullptr, 0, at, at, true, {});
    CUserActionManager::Get()->AfterMessage();
  };
  auto midpoint = [&](Vec3f a, Vec3f b) { return (OnScreen(a) + OnScreen(b)) / 2; };
  auto onTube = [](int k, int s) {
    const float a = 0.7853982f * float(s);
    return Vec3f(-30.f + 6.f * std::cos(a), 3.f * float(k), 6.f * std::sin(a));
  };
  // The edge between segments 1 and 2 of ring 1, on the camera's side: the whole ring.
  ringPick(midpoint(onTube(1, 1), onTube(1, 2)));
  std::set<uint32_t> ring1;
  for (uint32_t v = 8; v < 16; ++v) ring1.insert(v);
  EXPECT_EQ(SelectedVertices(tube), ring1);
  // Passing over an edge of ring 2 next takes that ring, the group beside the first.
  ringPick(midpoint(onTube(2, 2), onTube(2, 3)));
  std::set<uint32_t> both = ring1;
  for (uint32_t v = 16; v < 24; ++v) both.insert(v);
  EXPECT_EQ(SelectedVertices(tube), both);
  CPomeliaView::ResetVertexRing();

  // A row of the flat grid ends at its border: no loop, one warning until the ring state resets.
  CLogProgressManager* log = CLogProgressManager::Get();
  auto warnings = [&] {
    log->Flush();
    return std::count(
        log->GetMessages().begin(), log->GetMessages().end(),
        CLogProgressManager::FormatLine(QStringLiteral("Pomelia did not find a vertex loop to select."),
                                        CLogProgressManager::LogWarning));
  };
  const auto before = warnings();
  const QPoint gridEdge = midpoint(Vec3f(0.f, 10.f, 0.f), Vec3f(5.f, 10.f, 0.f));
  ringPick(gridEdge);
  ringPick(gridEdge);
  EXPECT_EQ(warnings(), before + 1);
  EXPECT_TRUE(SelectedVertices(_grid).empty());
  CPomeliaView::ResetVertexRing();
  ringPick(gridEdge);
  EXPECT_EQ(warnings(), before + 2);
  CPomeliaView::ResetVertexRing();
}

}  // namespace
