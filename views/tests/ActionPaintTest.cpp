// The weight brush with scripted mouse events: its radius, which presses are handed back to vertex
// selection, how a stroke opens and closes its one undo step, the select mode's fresh selection,
// the right press of the aim and smooth modes, the scanner's texts, and which brush the activation
// command starts.
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/services/HeldModifiers.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexSelectionActions.h"
#include "mesh/VertexWeightArray.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/NumpyRun.h"
#include "tests/support/TestHome.h"
#include "ui/core/HostInput.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Prefs = CSkinWorkshopPreferences;

// Reported by HeldForTest as the keys held down, in place of the real keyboard. SetUp puts it back
// to 0, so a test that stops early cannot pass its modifiers on to the next one.
int s_heldModifiers = 0;
int HeldForTest() {
  return s_heldModifiers;
}

// Puts the skinned cylinder into the state in which weights are painted and gives the tests a
// known brush. The painter and the two managers are reached through Get(), so TearDown has to
// close what a test left open and unhook the scene and the provider.
class ActionPaintTest : public meshtest::SkinnedCylinderFixture {
 protected:
  // The preferences are released and the data folder is redirected before the base fixture runs,
  // so preferences created from here on cannot be the object an earlier test changed.
  void SetUp() override {
    CPreferences::Release();
    _data = std::make_unique<pomtest::EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("brush"));
    SkinnedCylinderFixture::SetUp();
    // The former provider is kept, because TearDown has to put it back for the tests that follow.
    _savedProvider = heldmodifiers::SetProvider(&HeldForTest);
    s_heldModifiers = 0;
    SetMemberValue(_character, CCharacter::__StartMode, false);
    // Rigging without a current pose: the state in which weights are painted.
    SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    _scene->SetCurrentCharacter(_character);
    // Every vertex starts with 0.8 on joint 0 and 0.2 on joint 1. The expected weights in the
    // tests below are counted from these two numbers, whose sum is 1.
    SetWeights({{0, 0.8f}, {1, 0.2f}});
    CSkinWorkshopInfo::GetInfo(_scene)->SetWeightTable({{_joints[0]}, {_joints[1]}});
    _scene->CreateLayouts();
    _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
    // An 800 x 600 view has its middle at (400, 300), the point that PixelOf and the plane test
    // hand to the painter. A change of size here has to be carried over to both.
    _scene->OnSize(800, 600);
    Finalize("Set up");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _painter = CPomeliaViewPainter::Get();
    _painter->m_scene = _scene;
    // The preferences from here on are the brush that every test starts from. With a factor of
    // 0.05, a client height of 600 would give a radius of about 6 pixels, by the formula checked
    // in the radius test.
    Set(Prefs::__FrontBackPaint, true);
    Set(Prefs::__BrushType, uint8_t{1});
    Set(Prefs::__Strength, 1.f);
    Set(Prefs::__RadiusFactor, 0.05f);
    Set(Prefs::__Scanner, false);
    // Joint 1 is the selected joint and so the one being painted, which is why the tests read
    // Weight(vertex, 1).
    CSelection::SelectObject(_joints[1]);
    Finalize("Select");
    // The dialog manager is notified by hand after the selection has been finalized. The assertion
    // below makes sure that it has taken up the character before a test relies on it.
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), _character);
  }
  // Undoes SetUp from the inside out: the stroke, then the tool, then the provider and the
  // painter's scene pointer, and only then the base fixture. The painter outlives the test, so it
  // must not keep pointing at this test's scene.
  void TearDown() override {
    CUserActionManager* manager = CUserActionManager::Get();
    // A failed ASSERT in the middle of a stroke leaves the test at once, with its mouse action
    // still open.
    if (manager->IsMouseActionOpen()) manager->EndMouseAction();
    while (manager->GetActiveTool()) manager->EndInteractiveAction();
    heldmodifiers::SetProvider(_savedProvider);
    _painter->m_scene = nullptr;
    _painter->ClearPaintTargetsMap();
    SkinnedCylinderFixture::TearDown();
    CPreferences::Release();
  }

  // T is deduced from both arguments, so the value must have exactly the member's type. That is
  // why callers write uint8_t{1}, int32_t(mode) or 1.f; a plain 1 for a float member does not
  // compile.
  template <class T>
  static void Set(const CMemberStructAtom<T>& member, T value) {
    SetMemberValue(Prefs::Find(), member, value);
  }
  // Gives the same influences to every vertex. The new array is as long as the vertex array, so
  // each vertex index also finds its entry in Weight.
  void SetWeights(const std::vector<CVertexWeight>& influences) {
    CVertexWeightArray list;
    list.WeightArray = influences;
    SetMemberValue(_mesh, CMesh::__SkinWeightArray,
                   std::vector<CVertexWeightArray>(_mesh->GetVertexArray().size(), list));
  }
  float Weight(uint32_t vertex, uint32_t joint) const {
    return _mesh->GetSkinWeightArray()[vertex].GetWeight(joint);
  }
  // The weight brush, switched on as the activation command does.
  CActionPaint* Brush() {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->BeginInteractiveAction(CActionPaint::ActionInfo);
    // The cast is unchecked and relies on the tool just begun being the active one. If none is
    // active, the result is null.
    return static_cast<CActionPaint*>(manager->GetActiveTool());
  }
  // Window pixel under which a vertex is drawn. The divided coordinates are used as pixels without
  // further scaling, so the matrix already contains the viewport's size; only the offset of the
  // view's rectangle is added. The checks are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  QPoint PixelOf(uint32_t vertex) {
    const QPoint centre(400, 300);
    EXPECT_TRUE(_painter->UpdateView(centre));
    Mat4f matrix;
    EXPECT_TRUE(_painter->ComputeCamProjViewMatrix(matrix, centre));
    const Vec4f clip = matrix * _mesh->GetRenderGTM() * Vec4f(Vec3f(_mesh->GetVertexArray()[vertex]), 1.f);
    return QPoint(static_cast<int>(std::lround(clip.x / clip.w)) + _painter->m_rect.left,
                  static_cast<int>(std::lround(clip.y / clip.w)) + _painter->m_rect.top);
  }
  // Looks for a nonzero entry and not merely for a selection object, so an element selection whose
  // entries are all 0 counts as no selection.
  bool HasVertexSelection() const {
    for (CDataObject* child : _mesh->GetChildren())
      if (auto* selection = dynamic_cast<CSelection*>(child))
        if (selection->IsElementSelection())
          for (uint32_t bit : selection->GetSelectionArray())
            if (bit) return true;
    return false;
  }
  // The flags need one entry per vertex, with a single one set. Finalizing makes the selection an
  // undo step of its own, apart from any stroke that follows.
  void SelectVertex(uint32_t vertex) {
    std::vector<bool> bits(_mesh->GetVertexArray().size(), false);
    bits[vertex] = true;
    CActionSelectVertices::Apply(_mesh, bits, 0);
    Finalize("Select vertex");
  }
  void DeselectAllGeometry() {
    CUserActionManager::Get()->ExecuteAction(CActionDeselectAllGeometry::ActionInfo,
                                             CParamList(1, new CParameterDirect<CScene*>(_scene)), nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // Index 0 is the latest step: after a stroke it reads Paint, and after the undo it reads the
  // name seen before the stroke.
  QString LastUndoName() const {
    return CUndoRedoManager::Get()->GetUndoCmdName(_scene->GetFileRoot(), 0).GetName();
  }

  // Destroyed with the fixture object, after TearDown, so the redirected data folder also covers
  // the base fixture's own teardown.
  std::unique_ptr<pomtest::EnvOverride> _data;
  CPomeliaViewPainter* _painter = nullptr;
  heldmodifiers::Provider _savedProvider = nullptr;
};

TEST_F(ActionPaintTest, TheRadiusIsAFifthOfTheClientHeightTimesTheFactor) {
  // The product is cut, not rounded: 1 x 279 / 5 = 55.8 gives 55, and 0.01 x 100 / 5 = 0.2 gives
  // 0. A radius of 0 is therefore a possible result for a small window.
  const struct {
    float factor;
    int height, radius;
  } cases[] = {{0.1f, 800, 16}, {0.6f, 1000, 120}, {1.f, 279, 55}, {0.01f, 100, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CActionPaint::ComputeBrushRadius(c.factor, c.height), c.radius) << c.factor << " " << c.height;
}

TEST_F(ActionPaintTest, PressesWithSelectionModifiersAreHandedBackToVertexSelection) {
  // The rows show the rule. In modes 0 to 2, Shift hands the press back even when no vertex is
  // selected, while Control and Alt do so only when one is; a plain press paints either way. Mode
  // 3 keeps its modified presses for itself.
  struct Case {
    const char* what;
    int mode;
    bool vertexSelected;
    int held;
    bool handedBack;
  } const cases[] = {
      {"plain press paints", 0, false, 0, false},
      {"shift without vertices", 0, false, Qt::ShiftModifier, true},
      {"control without vertices paints", 0, false, Qt::ControlModifier, false},
      {"alt without vertices paints", 1, false, Qt::AltModifier, false},
      {"control with vertices", 0, true, Qt::ControlModifier, true},
      {"alt with vertices", 2, true, Qt::AltModifier, true},
      {"plain press with vertices paints", 0, true, 0, false},
      {"select mode keeps shift", 3, true, Qt::ShiftModifier, false},
      {"select mode keeps control", 3, true, Qt::ControlModifier, false},
  };
  CActionPaint* brush = Brush();
  ASSERT_NE(brush, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(Prefs::__PaintMode, int32_t(c.mode));
    // The selection is changed only when the row needs another state than the one the previous row
    // left.
    if (c.vertexSelected != HasVertexSelection()) {
      if (c.vertexSelected)
        SelectVertex(0);
      else
        DeselectAllGeometry();
    }
    ASSERT_EQ(HasVertexSelection(), c.vertexSelected);
    // Set only after the selection has been prepared and cleared at the end of the row, so the
    // selection commands above run without held keys.
    s_heldModifiers = c.held;
    EXPECT_EQ(CActionPaint::IsSelectingVerticesWithoutPainter(), c.handedBack);
    // A true result means that the brush took the press, hence the negation. The point (5, 5) lies
    // away from the mesh, so the presses that do paint reach no vertex.
    EXPECT_EQ(brush->OnLButtonDown(0, QPoint(5, 5)), !c.handedBack);
    // Sent for the presses handed back as well, so that no row starts with the stroke of the one
    // before.
    brush->OnLButtonUp(0, QPoint(5, 5));
    s_heldModifiers = 0;
  }
}

TEST_F(ActionPaintTest, AStrokeIsOneUndoStepNamedPaint) {
  CActionPaint* brush = Brush();
  Set(Prefs::__PaintMode, int32_t{0});
  Set(Prefs::__Value, 0.2f);
  const uint32_t vertex = 3 * Segments;
  const QPoint pixel = PixelOf(vertex);
  // Remembered so that the end of the test can tell that exactly one step was added: a single undo
  // has to bring this name back.
  const QString before = LastUndoName();
  ASSERT_TRUE(brush->OnLButtonDown(CHostInput::FlagLeft, pixel));
  EXPECT_TRUE(CUserActionManager::Get()->IsMouseActionOpen());
  // A move shorter than the step distance paints nothing more; a longer one paints again.
  brush->OnMouseMove(CHostInput::FlagLeft, pixel + QPoint(1, 0));
  // The point stays at the press, so short moves are measured from the last painted step and not
  // from the last event. One pixel squared is 1, below the 11.25 named in the next check.
  EXPECT_EQ(brush->GetLastStepPoint(), pixel);
  brush->OnMouseMove(CHostInput::FlagLeft, pixel + QPoint(4, 0));
  EXPECT_EQ(brush->GetLastStepPoint(), pixel + QPoint(4, 0)) << "225 x 0.05 = 11.25 < 16";
  EXPECT_TRUE(brush->OnLButtonUp(0, pixel + QPoint(4, 0)));
  EXPECT_FALSE(CUserActionManager::Get()->IsMouseActionOpen());
  EXPECT_FALSE(brush->HasCapture());
  // Two steps were painted, yet the value was added once: 0.2 + 0.2 = 0.4 at strength 1, not 0.6.
  // A vertex does not gain again for each step of the same stroke.
  EXPECT_NEAR(Weight(vertex, 1), 0.4f, 1e-5f);
  EXPECT_EQ(LastUndoName(), QStringLiteral("Paint"));
  Undo(_scene);
  // Both influences are checked, so a change left behind on the joint that was not painted would
  // show too.
  EXPECT_NEAR(Weight(vertex, 1), 0.2f, 1e-6f);
  EXPECT_NEAR(Weight(vertex, 0), 0.8f, 1e-6f);
  EXPECT_EQ(LastUndoName(), before);
}

TEST_F(ActionPaintTest, ARightPressInAimOrSmoothModePaintsNothingAndLeavesNoStep) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CActionPaint* brush = Brush();
    Set(Prefs::__PaintMode, int32_t(mode));
    // Far from the present weight of 0.2, so that any painting towards it would be plain to see.
    Set(Prefs::__Value, 1.f);
    const uint32_t vertex = 3 * Segments;
    const QPoint pixel = PixelOf(vertex);
    const QString before = LastUndoName();
    ASSERT_TRUE(brush->OnRButtonDown(CHostInput::FlagRight, pixel));
    EXPECT_TRUE(CUserActionManager::Get()->IsMouseActionOpen()) << "the stroke is open";
    // Moves of 30 pixels are far beyond the step distance of about 3.4 pixels (the root of 11.25),
    // so the weights do not stay as they are merely because the moves were too short.
    brush->OnMouseMove(CHostInput::FlagRight, pixel + QPoint(30, 0));
    brush->OnMouseMove(CHostInput::FlagRight, pixel + QPoint(60, 0));
    EXPECT_TRUE(brush->OnRButtonUp(0, pixel + QPoint(60, 0)));
    EXPECT_FLOAT_EQ(Weight(vertex, 1), 0.2f);
    // A mouse action that was opened but changed nothing closes without adding a step, so the
    // latest name is still the old one.
    EXPECT_EQ(LastUndoName(), before) << "no undo step";
    // Read after the release: the alt mode is still on when the stroke has ended.
    EXPECT_TRUE(Prefs::Find()->GetIsAltMode());
  }
}

TEST_F(ActionPaintTest, ASelectModePressClearsTheSelectionsNotKeptForCopyAndOpensNoMouseAction) {
  SelectVertex(1);
  ASSERT_TRUE(HasVertexSelection());
  CActionPaint* brush = Brush();
  Set(Prefs::__PaintMode, int32_t{3});
  // Far from the mesh: the press clears the old selection and selects nothing new.
  ASSERT_TRUE(brush->OnLButtonDown(CHostInput::FlagLeft, QPoint(5, 5)));
  EXPECT_FALSE(CUserActionManager::Get()->IsMouseActionOpen());
  EXPECT_FALSE(HasVertexSelection());
  EXPECT_TRUE(brush->OnLButtonUp(0, QPoint(5, 5)));
  // With Control the press extends the selection instead.
  SelectVertex(1);
  // Control comes with the flags of the event here, while s_heldModifiers stays 0. The select mode
  // thus takes this modifier from the mouse event.
  ASSERT_TRUE(brush->OnLButtonDown(CHostInput::FlagLeft | CHostInput::FlagControl, QPoint(5, 5)));
  EXPECT_TRUE(HasVertexSelection());
  brush->OnLButtonUp(0, QPoint(5, 5));
}

TEST_F(ActionPaintTest, ScannerLabelsAndWeightTexts) {
  // Names longer than ten characters are cut to ten and given three dots. A name of exactly ten
  // stays whole, while one of eleven is shortened although the result, with 13 characters, is
  // longer than the name.
  EXPECT_EQ(CActionPaint::ScannerLabel(QStringLiteral("LeftForeArmTwist")), QStringLiteral("LeftForeAr..."));
  EXPECT_EQ(CActionPaint::ScannerLabel(QStringLiteral("LeftForeAr")), QStringLiteral("LeftForeAr"));
  EXPECT_EQ(CActionPaint::ScannerLabel(QStringLiteral("LeftForeArm")), QStringLiteral("LeftForeAr..."));
  // Below 1 the leading zero is dropped and the third decimal is cut, so 0.2574 reads .25 and not
  // .26. A weight as near to 1 as 0.9996 already reads as 1, and 1.25 shows three decimals.
  const std::pair<float, const char*> weights[] = {{0.2574f, ".25"}, {1.f, "1."},   {0.9996f, "1."},
                                                   {0.f, ".00"},     {0.5f, ".50"}, {1.25f, "1.250"}};
  for (auto [weight, text] : weights)
    EXPECT_EQ(CActionPaint::ScannerWeightText(weight), QString::fromLatin1(text));
}

TEST_F(ActionPaintTest, TheOutlineIsAFortySegmentPolygonJustOutsideTheRadius) {
  // With 40 points, index 10 is a quarter turn and index 20 a half turn. The expected points lie
  // 21 pixels from (99, 50): 99 + 21 = 120, 50 + 21 = 71 and 99 - 21 = 78. The ring is thus one
  // pixel wider than the radius of 20 and sits one pixel to the left.
  const std::vector<QPoint> points = CActionPaint::BorderPoints(100, 50, 20);
  ASSERT_EQ(points.size(), 40u);
  EXPECT_EQ(points[0], QPoint(120, 50));
  EXPECT_EQ(points[10], QPoint(99, 71));
  EXPECT_EQ(points[20], QPoint(78, 50));
}

TEST_F(ActionPaintTest, ActivationStartsTheZoneBrushForAFaceControllerAndTheWeightBrushOtherwise) {
  CUserActionManager* manager = CUserActionManager::Get();
  // Gives an empty string when no tool is active, so a stopped brush can be compared like a
  // running one.
  const auto activeName = [manager] {
    const CInteractiveUserAction* tool = manager->GetActiveTool();
    return tool ? tool->GetActionInfo().GetAtom().GetName() : QString();
  };
  const auto activate = [manager] {
    manager->ExecuteAction(CActionActivatePaint::ActionInfo, CParamList(), nullptr);
    manager->AfterMessage();
  };
  activate();
  EXPECT_EQ(activeName(), QStringLiteral("Paint"));
  EXPECT_EQ(Prefs::Find()->GetPaintTool(), Prefs::PaintToolWeights);
  // The same command switches the brush off again when it is running, and the stored paint tool
  // follows.
  activate();
  EXPECT_EQ(activeName(), QString());
  EXPECT_EQ(Prefs::Find()->GetPaintTool(), Prefs::PaintToolNone);

  CBlendshapeFaceController* brow = Make<CBlendshapeFaceController>("Brow", _character);
  CSelection::SelectObject(brow);
  Finalize("Select");
  // Only the weight brush refuses here. The activation command itself still works and picks the
  // zone brush instead.
  EXPECT_FALSE(CActionPaint::CanActivate()) << "a blendshape controller is last selected";
  activate();
  EXPECT_EQ(activeName(), QStringLiteral("PaintBlendshapesZones"));
  EXPECT_EQ(Prefs::Find()->GetPaintTool(), Prefs::PaintToolZones);
  activate();
  EXPECT_EQ(activeName(), QString());

  // Outside the paint state neither brush starts.
  SetMemberValue(_character, CCharacter::__CurrentPose, _character->GetRefPose());
  Finalize("Pose");
  activate();
  EXPECT_EQ(activeName(), QString());
}

// A three-step stroke of the soft brush in aim mode (strength 0.5, weight 1) through the tool's
// mouse handlers over a 20 x 20 plane, with one of the three joints locked: after every step each
// weight of the plane equals the numpy model of reference/brush_stroke_reference.py (falloff table,
// targets fixed at the stroke's first reach, compensation over the unlocked joints).
TEST_F(ActionPaintTest, AStrokeThroughTheToolMatchesTheNumpyModel) {
  // With J0 locked and J1 painted, J2 is the one joint left to take up the change in weight.
  CJoint* j2 = Joint("J2", _joints[1], Vec3f(0.f, 1.f, 0.f));
  constexpr int Side = 20;
  // Each quad lists its corners in order around the cell. The loops stop one short of Side, so 20
  // x 20 vertices give 19 x 19 quads.
  std::vector<std::vector<uint32_t>> quads;
  for (uint32_t r = 0; r + 1 < Side; ++r)
    for (uint32_t c = 0; c + 1 < Side; ++c)
      quads.push_back({r * Side + c, r * Side + c + 1, (r + 1) * Side + c + 1, (r + 1) * Side + c});
  CMesh* plane = NewMesh("Plane", Side * Side, quads, _character);
  std::vector<Vec4f> vertices;
  // Neighbours are 5 apart and the grid runs from -47.5 to 47.5 in both directions, so it is
  // centred on the origin. Vertex 9 * Side + 9, where the stroke starts, is at (-2.5, -2.5).
  for (int r = 0; r < Side; ++r)
    for (int c = 0; c < Side; ++c)
      vertices.emplace_back(5.f * (float(c) - 9.5f), 5.f * (float(r) - 9.5f), 10.f, 1.f);
  plane->SetVertexArray(vertices);
  plane->SetSkinned(true);
  // Influences and reference rows are addressed by the character's joint index, which is looked up
  // here and not assumed to follow the order of creation.
  uint32_t index[3] = {};
  ASSERT_TRUE(_character->GetJointIndex(_joints[0], index[0]));
  ASSERT_TRUE(_character->GetJointIndex(_joints[1], index[1]));
  ASSERT_TRUE(_character->GetJointIndex(j2, index[2]));
  const uint32_t jointCount = _character->GetJointArray().GetCount();
  ASSERT_EQ(jointCount, 3u);
  // J1 at 0.2 everywhere; J0 from 0.3 to 0.6 across, J2 the rest.
  std::vector<CVertexWeightArray> weights;
  for (int r = 0; r < Side; ++r)
    for (int c = 0; c < Side; ++c) {
      // J0 runs from 0.3 in column 0 to 0.6 in column 19, and J2 from 0.5 down to 0.2. With the
      // 0.2 of J1, each vertex sums to 1.
      const float w0 = 0.3f + 0.3f * float(c) / (Side - 1);
      CVertexWeightArray list;
      list.WeightArray = {CVertexWeight(index[0], w0), CVertexWeight(index[2], 0.8f - w0),
                          CVertexWeight(index[1], 0.2f)};
      // The influences were written in the order J0, J2, J1; they are sorted before the list is
      // stored.
      list.Sort();
      weights.push_back(list);
    }
  SetMemberValue(plane, CMesh::__SkinWeightArray, weights);
  SetMemberValue(plane, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  // Replaces the fixture's table, which lists two joints only, by one that also has J2. The lock
  // on J0 is set afterwards.
  info->SetWeightTable({{_joints[0]}, {_joints[1]}, {j2}});
  info->SetLocked(_joints[0], true);
  Finalize("Plane");
  // Drawn at rest, so that the skinned plane lies where its vertices say.
  j2->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 3.f, 0.f)));
  CSelection::SelectObject(_joints[1]);
  Finalize("Select");

  // The plane's window pixels, as the painter projects them.
  const QPoint middle(400, 300);
  ASSERT_TRUE(_painter->UpdateView(middle));
  Mat4f matrix;
  ASSERT_TRUE(_painter->ComputeCamProjViewMatrix(matrix, middle));
  QJsonArray pixels;
  std::vector<QPointF> points;
  // The same projection as in PixelOf, but unrounded, because the model measures distances from
  // the brush to these points.
  for (const Vec4f& v : vertices) {
    const Vec4f clip = matrix * plane->GetRenderGTM() * Vec4f(Vec3f(v), 1.f);
    points.emplace_back(clip.x / clip.w + _painter->m_rect.left, clip.y / clip.w + _painter->m_rect.top);
    pixels.append(QJsonArray{points.back().x(), points.back().y()});
  }
  const double spacing = points[1].x() - points[0].x();
  ASSERT_GT(spacing, 3.) << "the plane faces the view";
  // A brush about three vertices wide; steps more than the step distance apart.
  const int height = _painter->m_rect.Height();
  // The radius formula solved for the factor, for a radius of three vertex spacings. With a
  // spacing of 4 pixels and a height of 600, the factor is 60 / 600 = 0.1 and the radius 12.
  const float factor = float(5. * 3. * spacing / height);
  Set(Prefs::__RadiusFactor, factor);
  Set(Prefs::__PaintMode, int32_t{1});
  Set(Prefs::__BrushType, uint8_t{0});
  Set(Prefs::__Strength, 0.5f);
  Set(Prefs::__Value, 1.f);
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__TransformMode, int32_t{5});
  // The model receives the tool's own cut radius, not the exact 3 x spacing, since a fraction of a
  // pixel would change the falloff.
  const int radius = CActionPaint::ComputeBrushRadius(factor, height);
  const QPointF centre = points[9 * Side + 9];
  // A step is painted when the squared distance exceeds 225 x factor. For a factor of 0.1 the root
  // of 22.5 is 4.74, so the length becomes 5 + 1 = 6, and each move is sure to paint.
  const int stepLength = int(std::ceil(std::sqrt(225. * factor))) + 1;
  const std::vector<QPoint> centres = {QPoint(int(centre.x()), int(centre.y())),
                                       QPoint(int(centre.x()) + stepLength, int(centre.y())),
                                       QPoint(int(centre.x()) + stepLength, int(centre.y()) + stepLength)};

  QJsonArray weightRows;
  // Read back from the mesh and not from the local list, so the model starts from the weights the
  // mesh really holds, with one column per joint index.
  for (const CVertexWeightArray& list : plane->GetSkinWeightArray()) {
    QJsonArray row;
    for (uint32_t j = 0; j < jointCount; ++j) row.append(double(list.GetWeight(j)));
    weightRows.append(row);
  }
  QJsonArray centreList;
  for (const QPoint& p : centres) centreList.append(QJsonArray{p.x(), p.y()});
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString input = folder.filePath(QStringLiteral("stroke.json"));
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(QJsonObject{{QStringLiteral("pixels"), pixels},
                                       {QStringLiteral("weights"), weightRows},
                                       {QStringLiteral("joint"), int(index[1])},
                                       {QStringLiteral("locked"), QJsonArray{int(index[0])}},
                                       {QStringLiteral("radius"), radius},
                                       {QStringLiteral("value"), 1.},
                                       {QStringLiteral("strength"), 0.5},
                                       {QStringLiteral("centres"), centreList}})
                 .toJson());
  // Closing writes out what is still buffered; the script opens the file by its path and needs it
  // complete.
  file.close();
  pomtest::EnvOverride inputVariable("BRUSH_STROKE_INPUT", input);
  std::string output;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/views/tests/reference/brush_stroke_reference.py"), output));
  // Output that is not valid JSON parses to an empty array, which the size check below turns into
  // a failure before any step is indexed.
  const QJsonArray expected = QJsonDocument::fromJson(QByteArray::fromStdString(output)).array();
  ASSERT_EQ(expected.size(), 3);

  CActionPaint* brush = Brush();
  // Compares the mesh with one step of the model, indexed by step, vertex and joint. It runs
  // between the mouse events, so the weights must already be in the mesh while the stroke is still
  // open.
  const auto compare = [&](int step) {
    SCOPED_TRACE(step);
    const QJsonArray rows = expected[step].toArray();
    int changed = 0;
    for (int v = 0; v < Side * Side; ++v) {
      const QJsonArray row = rows[v].toArray();
      for (uint32_t j = 0; j < jointCount; ++j) {
        const float mine = plane->GetSkinWeightArray()[size_t(v)].GetWeight(j);
        EXPECT_NEAR(mine, row[int(j)].toDouble(), 1e-5) << "vertex " << v << " joint " << j;
        // Counts the vertices whose painted joint has left its initial 0.2. Without this count, a
        // stroke that missed the plane in both the tool and the model would pass.
        if (j == index[1] && std::fabs(mine - 0.2f) > 1e-4f) ++changed;
      }
    }
    EXPECT_GT(changed, 3) << "the brush reached several vertices";
  };
  ASSERT_TRUE(brush->OnLButtonDown(CHostInput::FlagLeft, centres[0]));
  compare(0);
  brush->OnMouseMove(CHostInput::FlagLeft, centres[1]);
  compare(1);
  brush->OnMouseMove(CHostInput::FlagLeft, centres[2]);
  compare(2);
  brush->OnLButtonUp(0, centres[2]);
  EXPECT_EQ(LastUndoName(), QStringLiteral("Paint"));
}

}  // namespace
