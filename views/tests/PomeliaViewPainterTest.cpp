// The weight and zone painter: the brush falloff and radius, one brush step in each weight mode,
// the paint joint, the scanner, zone painting and the stroke's undo step.
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/TestHome.h"
#include "ui/dialogs/DialogManager.h"
#include "views/PomeliaViewPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Prefs = CSkinWorkshopPreferences;

// Fixture that puts the painter singleton on a small skinned cylinder and drives it directly
// through DoMesh or DoAt, without mouse events. The tests write brush settings into the
// preferences, project a vertex to a window pixel with PixelOf, paint there, and read the weights
// back from the mesh. ClearPaintTargetsMap marks the border between two strokes, and Finalize
// closes the undo step.
class PomeliaViewPainterTest : public meshtest::SkinnedCylinderFixture {
 protected:
  // The data folder is redirected before the base fixture runs, so preferences loaded afterwards
  // come from an empty temporary folder and not from the user's own settings.
  void SetUp() override {
    CPreferences::Release();
    _data = std::make_unique<pomtest::EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("painter"));
    SkinnedCylinderFixture::SetUp();
    SetMemberValue(_character, CCharacter::__StartMode, false);
    _scene->SetCurrentCharacter(_character);
    // Every vertex 0.8 on J0 and 0.2 on J1.
    SetWeights({{0, 0.8f}, {1, 0.2f}});
    Finalize("Weights");
    // The order of this table gives the joint indices the painter works with: J0 is 0 and J1 is 1,
    // matching the bone indices in the weights above.
    CSkinWorkshopInfo::GetInfo(_scene)->SetWeightTable({{_joints[0]}, {_joints[1]}});
    _scene->CreateLayouts();
    _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
    // An 800 by 600 window puts its centre at (400, 300), the point PixelOf uses to pick the view.
    _scene->OnSize(800, 600);
    _painter = CPomeliaViewPainter::Get();
    _painter->m_scene = _scene;
    // Painting through the cylinder keeps vertices on its far side within reach of the brush, so
    // tests need not care which way a vertex faces.
    Set(Prefs::__FrontBackPaint, true);
  }
  // The painter is shared between tests, so its scene pointer, stroke targets and the neighbour
  // cache keyed by mesh pointer are emptied before the base fixture tears down the scene they
  // refer to.
  void TearDown() override {
    _painter->m_scene = nullptr;
    _painter->ClearPaintTargetsMap();
    _painter->m_smoothConnections.clear();
    SkinnedCylinderFixture::TearDown();
    CPreferences::Release();
  }

  // T is deduced from both the member and the value, so the two types must match exactly. That is
  // why callers write int32_t{...}, uint8_t{1} or 1.f; a plain int for a uint8_t member would not
  // compile.
  template <class T>
  static void Set(const CMemberStructAtom<T>& member, T value) {
    SetMemberValue(Prefs::Find(), member, value);
  }
  // Replaces the whole weight array with one copy of the list per vertex. The influences should
  // add up to 1, since the tests expect J0 to hold whatever J1 does not.
  void SetWeights(const std::vector<CVertexWeight>& influences) {
    CVertexWeightArray list;
    list.WeightArray = influences;
    SetMemberValue(_mesh, CMesh::__SkinWeightArray,
                   std::vector<CVertexWeightArray>(_mesh->GetVertexArray().size(), list));
  }
  float Weight(uint32_t vertex, uint32_t joint) const {
    return _mesh->GetSkinWeightArray()[vertex].GetWeight(joint);
  }
  // Closing the step here keeps the selection out of the undo step of a stroke painted afterwards.
  void SelectJoint(CJoint* joint) {
    CSelection::SelectObject(joint);
    Finalize("Select");
  }

  // The window pixel where vertex `vertex` is drawn in the single view (whole pixels), its depth in
  // `depth`.
  QPoint PixelOf(uint32_t vertex, float* depth = nullptr) {
    // UpdateView has to come first: it makes the view under the centre the painter's current one,
    // which the matrix and m_rect below then describe.
    const QPoint centre(400, 300);
    EXPECT_TRUE(_painter->UpdateView(centre));
    Mat4f matrix;
    EXPECT_TRUE(_painter->ComputeCamProjViewMatrix(matrix, centre));
    const Vec4f clip = matrix * _mesh->GetRenderGTM() * Vec4f(Vec3f(_mesh->GetVertexArray()[vertex]), 1.f);
    if (depth) *depth = clip.z / clip.w;
    // After the division by w the matrix yields pixels relative to the view, so the view's left
    // and top are added to get window coordinates. Rounding can move the result by up to half a
    // pixel on each axis.
    return QPoint(static_cast<int>(std::lround(clip.x / clip.w)) + _painter->m_rect.left,
                  static_cast<int>(std::lround(clip.y / clip.w)) + _painter->m_rect.top);
  }

  std::unique_ptr<pomtest::EnvOverride> _data;
  CPomeliaViewPainter* _painter = nullptr;
};

TEST_F(PomeliaViewPainterTest, TheSoftBrushFallsOffAlongItsTable) {
  // Pairs of relative distance from the brush centre and expected factor. Full effect holds at the
  // centre, half at 0.5, and the brush already reaches 0 at 0.9, before its rim at 1.
  const std::pair<float, float> cases[] = {{0.f, 1.f},        {0.5f, 0.5f}, {0.26f, 0.921f},
                                           {0.875f, 0.0075f}, {0.9f, 0.f},  {1.f, 0.f}};
  for (auto [distance, factor] : cases)
    EXPECT_NEAR(CPomeliaViewPainter::GetDiffuseBrushFactor(distance), factor, 1e-5f)
        << "distance " << distance;
}

TEST_F(PomeliaViewPainterTest, FrontOnlyTheRadiusIsAQuarterOfTheScreenRadiusAndAtLeastOne) {
  // Worked through for the first two rows: 0.6 * 1000 / 5 = 120 pixels when painting front and
  // back, and a quarter of that, 30, for front only. With 0.01 and a height of 300 the quarter is
  // 0.15, which is raised to 1. The scanner has 4 pixels whatever the large factor would give, and
  // its quarter is 1.
  struct Case {
    bool scanning, frontAndBack;
    float factor;
    int clientHeight, radius;
  } const cases[] = {
      {false, true, 0.6f, 1000, 120}, {false, false, 0.6f, 1000, 30}, {false, false, 0.01f, 300, 1},
      {true, true, 0.6f, 1000, 4},    {true, false, 0.6f, 1000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CPomeliaViewPainter::BrushRadius(c.scanning, c.frontAndBack, c.factor, c.clientHeight),
              c.radius)
        << c.scanning << c.frontAndBack << " " << c.factor << " " << c.clientHeight;
}

TEST_F(PomeliaViewPainterTest, EachStepMovesTheWeightTowardTheTargetFixedAtTheStrokesFirstStep) {
  // J1 starts at 0.2. Hard add aims at 0.2 + 0.3 = 0.5 and stays there on the second step; adding
  // 1 stops at 1; removing 0.15 gives 0.05. The hard brush ignores the distance of 0.5. The soft
  // brush halves the way to 1, so the target is 0.2 + 0.8 * 0.5 = 0.6, and strength 0.5 covers
  // half the remaining gap per step: 0.4, 0.5, 0.55.
  struct Case {
    const char* what;
    int mode;
    uint8_t brushType;  // 1 hard
    float value, strength;
    bool alt;
    std::vector<float> afterSteps;  // J1's weight after each step of one stroke, distance factor 0.5
  } const cases[] = {
      {"hard add", 0, 1, 0.3f, 1.f, false, {0.5f, 0.5f}},
      {"hard add beyond 1", 0, 1, 1.f, 1.f, false, {1.f}},
      {"hard remove", 0, 1, 0.15f, 1.f, true, {0.05f, 0.05f}},
      {"soft aim toward 0.6", 1, 0, 1.f, 0.5f, false, {0.4f, 0.5f, 0.55f}},
  };
  std::vector<bool> bits(_mesh->GetVertexArray().size(), false);
  // Vertex 0 alone is under the brush; vertex 1 serves as the control that must not move.
  bits[0] = true;
  const std::vector<float> factors(bits.size(), 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWeights({{0, 0.8f}, {1, 0.2f}});
    Set(Prefs::__PaintMode, int32_t{c.mode});
    Set(Prefs::__BrushType, c.brushType);
    Set(Prefs::__Value, c.value);
    Set(Prefs::__Strength, c.strength);
    Set(Prefs::__IsAltMode, c.alt);
    // Starts a new stroke for this case. Without it the target stored for vertex 0 by the previous
    // case would still apply.
    _painter->ClearPaintTargetsMap();
    for (float expected : c.afterSteps) {
      std::vector<Vec4f> positions = _mesh->GetVertexArray();
      EXPECT_TRUE(_painter->DoMesh(true, _mesh, positions, bits, factors, _character, _joints[1], 1));
      EXPECT_NEAR(Weight(0, 1), expected, 1e-5f);
      // J0 is the one other joint, so it gives or takes exactly what J1 gains or loses and the sum
      // stays 1.
      EXPECT_NEAR(Weight(0, 0), 1.f - expected, 1e-5f);
      EXPECT_NEAR(Weight(1, 1), 0.2f, 1e-6f);  // not under the brush
    }
  }
}

TEST_F(PomeliaViewPainterTest, SmoothingAimsAtTheMeanOfTheVertexAndItsNeighbours) {
  // Vertex 0 holds 0.6 on J1, its three neighbours (1, 7 on its ring and 8 above) 0.2.
  std::vector<CVertexWeightArray> weights = _mesh->GetSkinWeightArray();
  // Vertex 0 alone differs from its surroundings, so the mean is (0.6 + 3 * 0.2) / 4 = 0.3 and J0
  // ends at 0.7. The vertex counts itself, hence the 4 for three neighbours.
  weights[0].WeightArray = {{0, 0.4f}, {1, 0.6f}};
  SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
  Set(Prefs::__PaintMode, int32_t{CPomeliaViewPainter::PaintSmooth});
  Set(Prefs::__BrushType, uint8_t{1});
  Set(Prefs::__Strength, 1.f);
  std::vector<bool> bits(weights.size(), false);
  bits[0] = true;
  // Distance 0 puts the vertex at the brush centre, so with full strength a single step reaches
  // the mean.
  const std::vector<float> factors(bits.size(), 0.f);
  _painter->ClearPaintTargetsMap();
  EXPECT_TRUE(
      _painter->DoMesh(true, _mesh, _mesh->GetVertexArray(), bits, factors, _character, _joints[1], 1));
  EXPECT_NEAR(Weight(0, 1), (0.6f + 3 * 0.2f) / 4.f, 1e-5f);
  EXPECT_NEAR(Weight(0, 0), 1.f - (0.6f + 3 * 0.2f) / 4.f, 1e-5f);
  // The neighbours found on the first smoothing step are kept per mesh. Vertex 9, diagonally
  // across the face, is not among them: faces connect along their edges.
  EXPECT_EQ(_painter->m_smoothConnections.at(_mesh)[0], (std::vector<uint32_t>{1, 7, 8}));
}

TEST_F(PomeliaViewPainterTest, LockedSkinsAndLockedJointsKeepTheirWeights) {
  std::vector<bool> bits(_mesh->GetVertexArray().size(), true);
  const std::vector<float> factors(bits.size(), 0.f);
  Set(Prefs::__Value, 0.3f);
  // A locked skin is refused as a whole, which DoMesh reports by returning false.
  SetMemberValue(_mesh, CMesh::__SkinnedMeshIsLocked, true);
  EXPECT_FALSE(
      _painter->DoMesh(true, _mesh, _mesh->GetVertexArray(), bits, factors, _character, _joints[1], 1));
  EXPECT_FLOAT_EQ(Weight(0, 1), 0.2f);
  SetMemberValue(_mesh, CMesh::__SkinnedMeshIsLocked, false);
  // J0, the only other joint, locked: no joint can give weight.
  SetMemberValue(CSkinWorkshopInfo::GetInfo(_scene), CSkinWorkshopInfo::__LockedStateArray,
                 std::vector<uint8_t>{1, 0});
  _painter->DoMesh(true, _mesh, _mesh->GetVertexArray(), bits, factors, _character, _joints[1], 1);
  EXPECT_FLOAT_EQ(Weight(0, 1), 0.2f);
  EXPECT_FLOAT_EQ(Weight(0, 0), 0.8f);
}

TEST_F(PomeliaViewPainterTest, WithoutASelectedListedJointNothingIsPainted) {
  float depth = 2.f;
  const QPoint pixel = PixelOf(3 * Segments, &depth);  // a vertex of the ring at height 3
  ASSERT_LE(depth, 1.f);
  Set(Prefs::__Value, 0.3f);
  Set(Prefs::__RadiusFactor, 0.05f);
  const std::vector<CVertexWeightArray> before = _mesh->GetSkinWeightArray();
  CJoint* joint = nullptr;
  uint32_t index = 0;
  CCharacter* character = nullptr;
  // Nothing selected, then a joint the workshop does not list: no paint joint.
  EXPECT_FALSE(_painter->RetrieveObjectStuff(joint, index, character));
  EXPECT_FALSE(_painter->DoAt(false, pixel));
  // This joint belongs to the skeleton but was never put into the weight table, so it has no index
  // to paint with.
  CJoint* unlisted = Joint("Unlisted", _joints[1], Vec3f(1.f, 0.f, 0.f));
  SelectJoint(unlisted);
  EXPECT_FALSE(_painter->RetrieveObjectStuff(joint, index, character));
  EXPECT_FALSE(_painter->DoAt(false, pixel));
  EXPECT_EQ(_mesh->GetSkinWeightArray().size(), before.size());
  for (size_t v = 0; v < before.size(); ++v) ASSERT_FLOAT_EQ(Weight(static_cast<uint32_t>(v), 1), 0.2f);
  // The listed joint selected last is painted.
  SelectJoint(_joints[1]);
  // The out parameters are read only after a successful return. The painting that follows gives
  // 0.2 + 0.3 = 0.5 at the vertex under the pixel.
  ASSERT_TRUE(_painter->RetrieveObjectStuff(joint, index, character));
  EXPECT_EQ(joint, _joints[1]);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(character, _character);
  EXPECT_TRUE(_painter->DoAt(false, pixel));
  EXPECT_NEAR(Weight(3 * Segments, 1), 0.5f, 1e-5f);
}

TEST_F(PomeliaViewPainterTest, TheScannerReportsOneVertexWithinFourPixelsAndChangesNothing) {
  SelectJoint(_joints[1]);
  const uint32_t vertex = 2 * Segments + 2;
  const QPoint pixel = PixelOf(vertex);
  // Three pixels off the vertex: found; far from the cylinder: nothing.
  EXPECT_TRUE(_painter->DoAt(true, pixel + QPoint(3, 0)));
  ASSERT_EQ(CPomeliaViewPainter::_sScannedMesh, _mesh);
  ASSERT_GE(CPomeliaViewPainter::_sScannedMeshVertexIndex, 0);
  const QPoint found = PixelOf(static_cast<uint32_t>(CPomeliaViewPainter::_sScannedMeshVertexIndex));
  const QPoint off = found - (pixel + QPoint(3, 0));
  // The scanner may report another vertex than the one aimed at, for instance one drawn close by
  // on the far side. The check is therefore on distance, with one pixel beyond the radius of 4 to
  // absorb rounding.
  EXPECT_LT(off.x() * off.x() + off.y() * off.y(), 5 * 5);
  EXPECT_FALSE(_painter->DoAt(true, QPoint(2, 2)));
  // A miss resets the shared scan result, so a reader cannot pick up the vertex of an earlier
  // scan.
  EXPECT_EQ(CPomeliaViewPainter::_sScannedMesh, nullptr);
  EXPECT_EQ(CPomeliaViewPainter::_sScannedMeshVertexIndex, -1);
  for (uint32_t v = 0; v < _mesh->GetVertexArray().size(); ++v) ASSERT_FLOAT_EQ(Weight(v, 1), 0.2f);
}

TEST_F(PomeliaViewPainterTest, HiddenVerticesKeepTheirWeights) {
  SelectJoint(_joints[1]);
  Set(Prefs::__Value, 0.3f);
  Set(Prefs::__RadiusFactor, 1.f);  // a brush over the whole cylinder
  const uint32_t hidden = 3 * Segments;
  // One flag per vertex, nonzero meaning hidden.
  std::vector<uint32_t> hide(_mesh->GetVertexArray().size(), 0);
  hide[hidden] = 1;
  SetMemberValue(_mesh, CMesh::__SavedSelectedVerticesToHide, hide);
  Finalize("Hide");
  // The brush is centred on a visible vertex of the same ring and also covers the hidden one, so
  // the untouched weight comes from hiding and not from distance.
  EXPECT_TRUE(_painter->DoAt(false, PixelOf(hidden + 2)));
  EXPECT_NEAR(Weight(hidden + 2, 1), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Weight(hidden, 1), 0.2f);
}

TEST_F(PomeliaViewPainterTest, AStrokeIsOneUndoStep) {
  SelectJoint(_joints[1]);
  Set(Prefs::__Value, 0.2f);
  Set(Prefs::__RadiusFactor, 0.05f);
  const uint32_t vertex = 3 * Segments;
  const QPoint pixel = PixelOf(vertex);
  _painter->ClearPaintTargetsMap();
  EXPECT_TRUE(_painter->DoAt(false, pixel));
  // One pixel along, the brush still covers the vertex. The target of 0.4 was fixed by the first
  // step, so the second does not add another 0.2 and reach 0.6.
  EXPECT_TRUE(_painter->DoAt(false, pixel + QPoint(1, 0)));
  _painter->ClearPaintTargetsMap();
  Finalize("Paint");
  EXPECT_NEAR(Weight(vertex, 1), 0.4f, 1e-5f);
  // A single undo has to take back both brush steps, returning to the weights set up by the
  // fixture.
  Undo(_scene);
  EXPECT_NEAR(Weight(vertex, 1), 0.2f, 1e-6f);
  EXPECT_NEAR(Weight(vertex, 0), 0.8f, 1e-6f);
}

TEST_F(PomeliaViewPainterTest, TheSelectBrushSelectsTheVerticesUnderItAndTheRemoveModeDeselectsThem) {
  SelectJoint(_joints[1]);
  Set(Prefs::__PaintMode, int32_t(CPomeliaViewPainter::PaintSelect));
  Set(Prefs::__RadiusFactor, 0.05f);
  const uint32_t vertex = 3 * Segments;
  // The vertex selection is stored as a child object of the mesh with one flag per vertex. When
  // there is no such child, or its array is too short, the vertex counts as not selected.
  const auto selected = [this](uint32_t v) {
    for (CDataObject* child : _mesh->GetChildren())
      if (auto* selection = dynamic_cast<CSelection*>(child))
        if (selection->IsElementSelection() && v < selection->GetSelectionArray().size())
          return bool(selection->GetSelectionArray()[v]);
    return false;
  };
  const std::vector<float> before = {Weight(vertex, 0), Weight(vertex, 1)};
  EXPECT_TRUE(_painter->DoAt(false, PixelOf(vertex)));
  _painter->ClearPaintTargetsMap();
  Finalize("Select");
  EXPECT_TRUE(selected(vertex));
  EXPECT_EQ(Weight(vertex, 0), before[0]) << "selecting paints no weight";
  EXPECT_EQ(Weight(vertex, 1), before[1]);
  // Alt turns the select brush into a deselect brush, as it turns adding weight into removing it.
  Set(Prefs::__IsAltMode, true);
  EXPECT_TRUE(_painter->DoAt(false, PixelOf(vertex)));
  _painter->ClearPaintTargetsMap();
  Finalize("Deselect");
  EXPECT_FALSE(selected(vertex));
}

TEST_F(PomeliaViewPainterTest, AddingAZoneTakesTheFaceFromItsOwnerAndAltRemovesIt) {
  CBlendshapeFaceController* brow = Make<CBlendshapeFaceController>("Brow", _character);
  CBlendshapeFaceController* jaw = Make<CBlendshapeFaceController>("Jaw", _character);
  for (CBlendshapeFaceController* controller : {brow, jaw})
    SetMemberValue(controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(_mesh));
  // Face 0 joins the rings at heights 0 and 1; the jaw owns it.
  SetMemberValue(jaw, CBlendshapeFaceController::__InteractiveFaces, std::vector<uint32_t>{0});
  Finalize("Controllers");
  // Vertices 0 and Segments + 1 are opposite corners of face 0, so the midpoint of their pixels
  // falls inside it.
  const QPoint a = PixelOf(0), b = PixelOf(Segments + 1);
  const QPoint inside((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
  Set(Prefs::__BlendshapeRadiusFactor, 0.05f);
  CSelection::SelectObject(brow);
  Finalize("Select");
  EXPECT_TRUE(_painter->DoAt(false, inside));
  EXPECT_EQ(jaw->GetInteractiveFaces(), std::vector<uint32_t>{});
  const std::vector<uint32_t>& faces = brow->GetInteractiveFaces();
  // The brush may reach adjacent faces too, so the test looks for face 0 instead of comparing the
  // whole list.
  EXPECT_NE(std::find(faces.begin(), faces.end(), 0u), faces.end());
  Set(Prefs::__IsAltMode, true);
  EXPECT_TRUE(_painter->DoAt(false, inside));
  EXPECT_EQ(std::count(brow->GetInteractiveFaces().begin(), brow->GetInteractiveFaces().end(), 0u), 0);
}

TEST_F(PomeliaViewPainterTest, ThePainterFollowsTheCurrentDocumentAndLetsGoOfItWhenNoneIsLeft) {
  // Cleared first, so that finding the scene again proves the notification set it and not the
  // fixture.
  _painter->m_scene = nullptr;
  MakeCurrent();
  CDialogManager::Get()->OnFileChanged();
  EXPECT_EQ(_painter->m_scene, _scene);
  // No current document any more: the painter keeps no scene that may go away.
  CWorkspaceManager::Get()->ActivateFile(nullptr);
  CDialogManager::Get()->OnFileChanged();
  EXPECT_EQ(_painter->m_scene, nullptr);
  // With no scene, a paint request is turned down at the window centre too, where the cylinder
  // could be hit before.
  EXPECT_FALSE(_painter->DoAt(false, QPoint(400, 300)));
}

}  // namespace
