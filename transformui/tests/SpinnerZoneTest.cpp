// The Spinner's drag zones driven as the toolkit drives them (no OpenGL: the pictures are missing):
// what a drag asks of the transform core in each mode, as one log line and one undo step; the
// move factor of the focused view; which buttons start a drag on which zone; the gizmo axis that
// follows the hovered zone; the pole-vector zones' enabling; and the mode the rest of the program
// reads during a zone drag.

#include "animation/AnimStack.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionSpinnerTransform.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/IKRigFixture.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/SpinnerZone.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "views/MRSManipulator.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using W = CSpinnerDialog;
using Z = CRenderSpinnerZone;

constexpr float kPi = 3.14159265f;

// What a drag step handed to the probe command.
struct ProbeStep {
  CScene* scene = nullptr;
  int mode = -1;
  unsigned frame = 99;
  int axis = -1;
  float amount = NAN;
  unsigned char options = 0xFF;
};
std::vector<ProbeStep> gProbeSteps;

// Records the parameters of each step, as the transform core reads them.
class CActionSpinnerZoneProbe : public CUserAction {
  POM_USER_ACTION(CActionSpinnerZoneProbe)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    ProbeStep step;
    params.ReadParams(
        6, new CReadParameterDirect<CScene*>(&step.scene), new CReadParameterDirect<int>(&step.mode),
        new CReadParameterDirect<unsigned>(&step.frame), new CReadParameterDirect<int>(&step.axis),
        new CReadParameterDirect<float>(&step.amount),
        new CReadParameterDirect<unsigned char>(&step.options));
    gProbeSteps.push_back(step);
  }
};
CUserActionInfo<CActionSpinnerZoneProbe> CActionSpinnerZoneProbe::ActionInfo("CActionSpinnerZoneProbe", 0);

class SpinnerZoneTest : public rigtest::IKRigFixture {
 protected:
  void SetUp() override {
    IKRigFixture::SetUp();
    _stack = NewArmLayer({0, 10, 20});
    _head = Joint("Head", _character, Vec3f(0.f, 15.f, 0.f));
    Finalize("Head");
    _scene->CreateLayouts();
    CMRSManipulator::Get(_scene);
    Finalize("Gizmo");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
    // The focused view looks at the head along -Z through an orthographic projection 3.2 units
    // wide: one unit is 0.625 of the normalised width, so a pixel moves 0.05 x 0.125 / 0.625 = 0.01.
    _view = _scene->GetFocusedView();
    ASSERT_NE(_view, nullptr);
    _view->m_rect = QRectangle(0, 0, 799, 599);
    CCameraBase* camera = _scene->GetCameraList().GetAt(0);
    _view->m_camera = camera;
    camera->SetLTM(
        glm::inverse(glm::lookAt(Vec3f(0.f, 15.f, 100.f), Vec3f(0.f, 15.f, 0.f), Vec3f(0.f, 1.f, 0.f))));
    camera->InvalidateMatrices();
    _view->m_projMatrix = glm::ortho(-1.6f, 1.6f, -1.2f, 1.2f, 1.f, 1000.f);
    Reset();
  }
  void TearDown() override {
    _host.reset();
    Reset();
    CDialogManager::Release();
    IKRigFixture::TearDown();
  }
  void Reset() {
    if (!_preferences) return;
    SetMode(0);
    SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, false);
    for (const auto* member : {&CSpinnerPreferences::__MoveDiscrete, &CSpinnerPreferences::__RotateDiscrete,
                               &CSpinnerPreferences::__ScaleDiscrete})
      SetMemberValue(_preferences, *member, false);
    SetMemberValue(_preferences, CSpinnerPreferences::__MoveStep, 0.1f);
    SetMemberValue(_preferences, CSpinnerPreferences::__RotateStep, 45.f);
    SetMemberValue(_preferences, CSpinnerPreferences::__ScaleStep, 0.5f);
    SetMemberValue(_preferences, CSpinnerPreferences::__StickyAim, false);
  }
  void SetMode(int32_t mode) { SetMemberValue(_preferences, CSpinnerPreferences::__Mode, mode); }

  CSpinnerDialog* Window() {
    _host = std::make_unique<CControlHost>();
    auto* window = static_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(_host->GetRoot()));
    Update(window);
    return window;
  }
  static void Update(CSpinnerDialog* window) {
    window->OnSelectionChanged();
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  CMRSManipulator* Gizmo() const { return CMRSManipulator::Get(_scene); }
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(_scene->GetParent(), n).GetName().isEmpty()) ++n;
    return n;
  }
  static const std::vector<QString>& Log() { return CUserActionManager::Get()->GetLogLines(); }
  // Presses `zone` with `button`, moves once (which fixes the drag origin) and then `up` pixels
  // higher, and releases.
  static void Drag(CRenderSpinnerZone* zone, int up, Qt::MouseButton button = Qt::LeftButton) {
    const QRectangle rect = zone->GetWindowRect();
    const QPoint at(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
    Press(zone, button, at);
    zone->OnMouseMove(1, at + QPoint(0, 2), 0);
    zone->OnMouseMove(1, at + QPoint(0, 2 - up), 0);
    Release(zone, button, at + QPoint(0, 2 - up));
  }
  static void Press(CRenderSpinnerZone* zone, Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton) zone->OnLButtonDown(1, at, 0);
    if (button == Qt::MiddleButton) zone->OnMButtonDown(0x10, at, 0);
    if (button == Qt::RightButton) zone->OnRButtonDown(2, at, 0);
  }
  static void Release(CRenderSpinnerZone* zone, Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton) zone->OnLButtonUp(0, at, 0);
    if (button == Qt::MiddleButton) zone->OnMButtonUp(0, at, 0);
    if (button == Qt::RightButton) zone->OnRButtonUp(0, at, 0);
  }

  CAnimStack* _stack = nullptr;
  CJoint* _head = nullptr;
  CPomeliaView* _view = nullptr;
  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
};

TEST_F(SpinnerZoneTest, ADragAsksTheAmountOfItsMode) {
  Select({_head});
  CSpinnerDialog* window = Window();
  // A zone of axis Z whose left button runs the probe.
  CRenderSpinnerZone::Actions probe;
  probe.left = &CActionSpinnerZoneProbe::ActionInfo;
  auto* zone = new CRenderSpinnerZone(window, CRenderSpinnerZone::Images(), 2, probe);
  // No pivot editing in any transform mode: the option byte stays 0.
  SetMemberValue(_preferences, CSpinnerPreferences::__PivotMask, 0u);
  const float deg45 = 45.f * kPi / 180.f;
  struct Case {
    const char* what;
    int32_t mode;
    const CMemberStructAtom<bool>* discrete;
    const CMemberStructAtom<float>* step;
    float stepValue;
    int up;
    float asked;
  } cases[] = {
      {"move 100 up at 0.01 a pixel", 0, nullptr, nullptr, 0.f, 100, 1.f},
      {"move 100 down", 0, nullptr, nullptr, 0.f, -100, -1.f},
      {"discrete move, step 0.25", 0, &CSpinnerPreferences::__MoveDiscrete, &CSpinnerPreferences::__MoveStep,
       0.25f, 37, 0.25f},
      // A step of 0 (the preferences page allows it) or less leaves the amount as dragged.
      {"discrete move, step 0", 0, &CSpinnerPreferences::__MoveDiscrete, &CSpinnerPreferences::__MoveStep,
       0.f, 37, 0.37f},
      {"discrete move, step -1", 0, &CSpinnerPreferences::__MoveDiscrete, &CSpinnerPreferences::__MoveStep,
       -1.f, 37, 0.37f},
      {"rotate 10 up", 1, nullptr, nullptr, 0.f, 10, 0.15707964f},
      {"discrete rotate 49 up (44.1 degrees)", 1, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 45.f, 49, deg45},
      {"discrete rotate 25 up (half a step)", 1, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 45.f, 25, deg45},
      {"discrete rotate 24 up", 1, &CSpinnerPreferences::__RotateDiscrete, &CSpinnerPreferences::__RotateStep,
       45.f, 24, 0.f},
      {"discrete rotate 49 down", 1, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 45.f, -49, -deg45},
      {"discrete rotate 25 down", 1, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 45.f, -25, -deg45},
      {"discrete rotate 24 down", 1, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 45.f, -24, 0.f},
      {"discrete inherit rotate, step 0", 3, &CSpinnerPreferences::__RotateDiscrete,
       &CSpinnerPreferences::__RotateStep, 0.f, 25, 0.39269910f},
      {"scale 50 up", 2, nullptr, nullptr, 0.f, 50, 1.5f},
      {"scale 100 down", 2, nullptr, nullptr, 0.f, -100, 0.f},
      {"discrete scale 30 up, step 0.5", 2, &CSpinnerPreferences::__ScaleDiscrete,
       &CSpinnerPreferences::__ScaleStep, 0.5f, 30, 1.5f},
      {"discrete toon scale 20 up", 4, &CSpinnerPreferences::__ScaleDiscrete,
       &CSpinnerPreferences::__ScaleStep, 0.5f, 20, 1.f},
      // The blendshape modes take the pixels themselves, never rounded.
      {"mode 5", 5, &CSpinnerPreferences::__ScaleDiscrete, &CSpinnerPreferences::__ScaleStep, 0.5f, 37, 37.f},
      {"mode 6 down", 6, &CSpinnerPreferences::__ScaleDiscrete, &CSpinnerPreferences::__ScaleStep, 0.5f, -13,
       -13.f},
      {"mode 7", 7, &CSpinnerPreferences::__RotateDiscrete, &CSpinnerPreferences::__RotateStep, 45.f, 3, 3.f},
      {"mode 8", 8, &CSpinnerPreferences::__MoveDiscrete, &CSpinnerPreferences::__MoveStep, 0.1f, 21, 21.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetMode(c.mode);
    if (c.discrete) SetMemberValue(_preferences, *c.discrete, true);
    if (c.step) SetMemberValue(_preferences, *c.step, c.stepValue);
    gProbeSteps.clear();
    Drag(zone, c.up);
    EXPECT_NEAR(zone->GetMoveFactor(), 0.01f, 1e-6f);
    ASSERT_EQ(gProbeSteps.size(), 1u) << "the first move only fixes the origin";
    const ProbeStep& step = gProbeSteps.back();
    EXPECT_EQ(step.scene, _scene);
    EXPECT_EQ(step.mode, c.mode);
    EXPECT_EQ(step.frame, 0u);
    EXPECT_EQ(step.axis, 2);
    EXPECT_NEAR(step.amount, c.asked, 1e-5f);
    EXPECT_EQ(step.options, 0u);
    EXPECT_FALSE(zone->IsDragging());
    EXPECT_FALSE(CUserActionManager::Get()->IsMouseActionOpen());
    EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragNone);
    EXPECT_EQ(Gizmo()->GetActiveHandle(), CMRSManipulator::NoHandle);
  }
  // Each move asks the whole amount from the drag's origin; the frame of the mode and the sticky
  // switches come along.
  Reset();
  SetMemberValue(_preferences, CSpinnerPreferences::__SyncMoveRotateModes, false);
  _preferences->SetFrame(CSpinnerPreferences::OrientationScreen);
  SetMemberValue(_preferences, CSpinnerPreferences::__StickyAim, true);
  // Without a current character the pivot bit is the window's pivot-like flag.
  CSpinnerDialog::_pivotLikeBehavior = true;
  gProbeSteps.clear();
  const QPoint at(zone->GetWindowRect().left + 5, zone->GetWindowRect().top + 5);
  zone->OnLButtonDown(1, at, 0);
  EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragSpinner);
  EXPECT_EQ(Gizmo()->GetActiveHandle(), 2u);
  for (const int y : {7, 2, -3, 12}) zone->OnMouseMove(1, QPoint(at.x() + y, y), 0);
  zone->OnLButtonUp(0, at, 0);
  ASSERT_EQ(gProbeSteps.size(), 3u);
  EXPECT_NEAR(gProbeSteps[0].amount, 0.05f, 1e-6f);
  EXPECT_NEAR(gProbeSteps[1].amount, 0.10f, 1e-6f);
  EXPECT_NEAR(gProbeSteps[2].amount, -0.05f, 1e-6f);
  EXPECT_EQ(gProbeSteps[2].frame, unsigned(CSpinnerPreferences::OrientationScreen));
  EXPECT_EQ(gProbeSteps[2].options, 3u) << "pivot editing and sticky aim";
  CSpinnerDialog::_pivotLikeBehavior = false;
  SetMemberValue(_preferences, CSpinnerPreferences::__PivotMask, 10u);
  _preferences->SetFrame(CSpinnerPreferences::OrientationLocal);
  SetMemberValue(_preferences, CSpinnerPreferences::__SyncMoveRotateModes, true);
}

TEST_F(SpinnerZoneTest, AZoneDragMovesTheSelectionAsOneLogLineAndOneUndoStep) {
  Select({_head});
  CSpinnerDialog* window = Window();
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  ASSERT_EQ(x->GetAxis(), 0);
  ASSERT_FALSE(x->IsDisabled());
  const Vec3f before(_head->GetCurrentGTT().matrix[3]);
  const size_t lines = Log().size();
  const uint32_t depth = UndoDepth();
  Drag(x, 100);
  ASSERT_EQ(Log().size(), lines + 1);
  EXPECT_TRUE(Log().back().startsWith(QStringLiteral("TransformAxis "))) << Log().back().toStdString();
  EXPECT_EQ(UndoDepth(), depth + 1);
  const Vec3f after(_head->GetCurrentGTT().matrix[3]);
  EXPECT_NEAR(after.x - before.x, 1.f, 1e-4f);
  EXPECT_NEAR(after.y - before.y, 0.f, 1e-4f);
  EXPECT_NEAR(after.z - before.z, 0.f, 1e-4f);
  Undo(_scene);
  EXPECT_NEAR(_head->GetCurrentGTT().matrix[3].x, before.x, 1e-4f);
  // A discrete rotate drag of 49 pixels turns the head a whole step about the zone's axis.
  SetMode(1);
  SetMemberValue(_preferences, CSpinnerPreferences::__RotateDiscrete, true);
  Update(window);
  Drag(x, 49);
  const Vec3f y(_head->GetCurrentGTT().matrix[1]);
  EXPECT_NEAR(std::atan2(y.z, y.y), 45.f * kPi / 180.f, 1e-4f);
  EXPECT_EQ(UndoDepth(), depth + 1);
}

TEST_F(SpinnerZoneTest, TheMoveFactorFollowsTheObjectsSizeOnScreen) {
  struct Case {
    const char* what;
    Mat4f viewProjection;
    Vec4f right;
    float factor;
  };
  const Mat4f ortho = glm::ortho(-1.6f, 1.6f, -1.2f, 1.2f, 1.f, 1000.f);
  const Mat4f perspective = glm::perspective(glm::radians(90.f), 1.f, 1.f, 1000.f);
  const Case cases[] = {
      {"3.2 units across", ortho, Vec4f(1.f, 0.f, 0.f, 0.f), 0.01f},
      {"no horizontal axis", ortho, Vec4f(0.f, 0.f, 0.f, 0.f), 0.5f},
      // A 90 degree perspective shows 2 d across at depth d: 10 units deep, one unit is 0.1 wide.
      {"perspective, 10 deep", perspective, Vec4f(1.f, 0.f, 0.f, 0.f), 0.0625f},
      // The same point on screen for both ends (x_P = x_Q): an infinite factor.
      {"edge on", ortho, Vec4f(0.f, 0.f, 1.f, 0.f), 0.5f},
      // Huge on screen: a factor too close to 0.
      {"a million times magnified", glm::scale(Mat4f(1.f), Vec3f(1e6f)) * ortho, Vec4f(1.f, 0.f, 0.f, 0.f),
       0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Z::MoveFactor(c.viewProjection, Vec4f(0.f, 0.f, -10.f, 1.f), c.right), c.factor, 1e-6f);
  }
  // A point in the camera's plane (w = 0) gives no measure either.
  EXPECT_EQ(Z::MoveFactor(perspective, Vec4f(0.f, 0.f, 0.f, 1.f), Vec4f(1.f, 0.f, 0.f, 0.f)), 0.5f);

  // Dragging the camera that looks through the view moves it 0.5 a pixel (whether the camera may
  // be moved is not the question here).
  CSpinnerDialog* window = Window();
  Select({_view->m_camera});
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  x->EnableWindow(true);
  Drag(x, 10);
  EXPECT_EQ(x->GetMoveFactor(), 0.5f);
}

TEST_F(SpinnerZoneTest, OnlyTheZonesButtonsStartADrag) {
  Select({_head});
  CSpinnerDialog* window = Window();
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  const QPoint at(x->GetWindowRect().left + 5, x->GetWindowRect().top + 5);
  // A right press on a plain zone does nothing.
  Press(x, Qt::RightButton, at);
  EXPECT_FALSE(x->IsDragging());
  EXPECT_FALSE(x->HasCapture());
  Release(x, Qt::RightButton, at);
  // A middle press in move or scale mode does nothing.
  for (int32_t mode : {0, 2, 4}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
    Press(x, Qt::MiddleButton, at);
    EXPECT_FALSE(x->IsDragging());
    EXPECT_EQ(x->GetPressMask(), 0u);
    EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragNone);
    EXPECT_FALSE(CUserActionManager::Get()->IsMouseActionOpen());
  }
  // In a rotate mode it turns the rotate ball: every axis zone lights up, the gizmo's axis is 3.
  SetMode(1);
  Press(x, Qt::MiddleButton, at);
  ASSERT_TRUE(x->IsDragging());
  EXPECT_EQ(CActionSpinnerTransform::_clickFlag, Z::ClickFlagMiddle);
  EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragSpinner);
  EXPECT_EQ(Gizmo()->GetActiveHandle(), 3u);
  EXPECT_TRUE(window->GetZones(W::ZonesStandard)[1]->ShouldOverlayActiveImage());
  EXPECT_TRUE(window->GetZones(W::ZonesIK)[3]->ShouldShowNormalImageOnly()) << "the pole vector stays plain";
  EXPECT_FALSE(window->GetZones(W::ZonesIK)[3]->ShouldOverlayActiveImage());
  // A left press during the middle drag is ignored.
  x->OnLButtonDown(1, at, 0);
  EXPECT_EQ(x->GetPressMask(), 1u << CRenderButton::ClickMiddle);
  Release(x, Qt::MiddleButton, at);
  EXPECT_FALSE(x->IsDragging());
  EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragNone);
  EXPECT_EQ(Gizmo()->GetLongClickState(), CMRSManipulator::LongClickIdle);
  EXPECT_FALSE(window->GetZones(W::ZonesStandard)[1]->ShouldOverlayActiveImage());

  // Nothing selected: no drag and no capture.
  Select({});
  Press(x, Qt::LeftButton, at);
  EXPECT_FALSE(x->IsDragging());
  EXPECT_FALSE(x->HasCapture());
  EXPECT_EQ(Gizmo()->GetActiveHandle(), CMRSManipulator::NoHandle);
}

TEST_F(SpinnerZoneTest, TheHoveredZoneLightsItsGizmoAxis) {
  Select({_head});
  CSpinnerDialog* window = Window();
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  CRenderSpinnerZone* y = window->GetZones(W::ZonesStandard)[2];
  ASSERT_EQ(y->GetAxis(), 1);
  auto refresh = [window] { window->RecCallMessageMethod(&CRenderControl::OnRefresh); };
  x->MouseMove(0, QPoint(1, 1), 0);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 0u);
  EXPECT_TRUE(x->IsHighlighting());
  // Straight from X to Y: Y takes the highlight.
  x->OnMouseLeave(y);
  y->MouseMove(0, QPoint(1, 1), 0);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 1u);
  EXPECT_FALSE(x->IsHighlighting());
  // Back to X the other way round: X comes first in the refresh and Y leaves it alone.
  y->OnMouseLeave(x);
  x->MouseMove(0, QPoint(1, 1), 0);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 0u);
  // Leaving puts it out.
  x->OnMouseLeave(nullptr);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), CMRSManipulator::NoHandle);
  // While a drag runs the highlight stays as it is.
  const QPoint at(x->GetWindowRect().left + 5, x->GetWindowRect().top + 5);
  x->OnLButtonDown(1, at, 0);
  ASSERT_TRUE(x->IsDragging());
  y->MouseMove(0, QPoint(1, 1), 0);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), CMRSManipulator::NoHandle);
  x->OnLButtonUp(0, at, 0);
  refresh();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 1u);
}

TEST_F(SpinnerZoneTest, TheRotateModeStaysDuringAZoneDragWithTheComboOption) {
  Select({_head});
  CSpinnerDialog* window = Window();
  SetMemberValue(_preferences, CSpinnerPreferences::__ComboMoveRotateMode, true);
  SetMode(1);
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  ASSERT_FALSE(x->IsCursorHover());
  EXPECT_EQ(CSpinnerDialog::GetMRSMode(), 0) << "outside the Spinner the gizmo moves";
  const QPoint at(x->GetWindowRect().left + 5, x->GetWindowRect().top + 5);
  x->OnLButtonDown(1, at, 0);
  ASSERT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragSpinner);
  EXPECT_EQ(CSpinnerDialog::GetMRSMode(), 1);
  x->OnLButtonUp(0, at, 0);
  EXPECT_EQ(CSpinnerDialog::GetMRSMode(), 0);
}

TEST_F(SpinnerZoneTest, ThePoleVectorZoneNeedsAKeyOfTheSelectedControllersTrack) {
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  CAnimStack* emptyLayer = NewKeyedLayer(_animation, {}, {});
  CAnimStack* armOnly = NewKeyedLayer(_animation, {0, 10, 20}, {_shoulder, _elbow, _hand});
  armOnly->CleanTrackList();
  Finalize("Layers");
  Select({_ik});
  SetMode(1);
  CSpinnerDialog* window = Window();
  struct Case {
    const char* what;
    CAnimStack* layer;
    int32_t frame;
    bool selected;
    bool enabled;
  } cases[] = {
      {"on a key", _stack, 10, true, true},
      {"on the first key", _stack, 0, true, true},
      {"between keys", _stack, 5, true, false},
      {"on the entry closing the layer", _stack, 20, true, false},
      {"a layer without keys", emptyLayer, 0, true, false},
      {"no track of the controller", armOnly, 10, true, false},
      {"nothing selected", _stack, 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _animation->SetCurrentStack(c.layer);
    CDialogManager::Get()->SetCurrentStack(c.layer);
    _scene->SetCurrentTimeOnTimeLine(c.frame);
    SetMemberValue(_animation, CAnimation::__CurrentTime, c.frame);
    Select(c.selected ? std::vector<CDataObject*>{_ik} : std::vector<CDataObject*>{});
    Update(window);
    CRenderSpinnerZone* pole = window->GetZones(W::ZonesIK)[3];
    // The zone refreshes while shown; it is shown whenever the IK set is.
    pole->Show(true);
    pole->OnRefresh();
    EXPECT_EQ(!pole->IsDisabled(), c.enabled);
  }
}

// A selected reverse foot in rotate mode: its zones roll, twist and bank it with the right button.
class SpinnerFootZoneTest : public rigtest::ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
    Finalize("Animation");
    _preferences = CSpinnerPreferences::Find();
    SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(1));
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    CSelection::SelectObject(_foot);
    Finalize("Select");
  }
  void TearDown() override {
    _host.reset();
    SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(0));
    CDialogManager::Release();
    ReverseFootFixture::TearDown();
  }
  CKeyReverseFoot* FirstKey() const {
    const std::vector<CAnimTrackBase*>& tracks = *_stack->GetTrackList();
    const auto index = static_cast<size_t>(_foot->GetControllerIndex());
    auto* track = index < tracks.size() ? dynamic_cast<CAnimTrackReverseFoot_VK*>(tracks[index]) : nullptr;
    return track ? track->GetKeyReverseFoot(0) : nullptr;
  }

  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
};

TEST_F(SpinnerFootZoneTest, ARightDragOnAFootZoneRollsTheFootWithItsOwnPicture) {
  _host = std::make_unique<CControlHost>();
  auto* window = static_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(_host->GetRoot()));
  window->OnSelectionChanged();
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  ASSERT_TRUE(window->IsRF());
  CRenderSpinnerZone* roll = window->GetZones(W::ZonesReverseFoot)[0];
  ASSERT_TRUE(roll->IsVisible());
  EXPECT_FALSE(roll->IsDisabled()) << "on the layer's first key";
  ASSERT_EQ(roll->GetAxis(), 0);
  ASSERT_NE(FirstKey(), nullptr);
  const float before = FirstKey()->RollAngle;
  const QPoint at(roll->GetWindowRect().left + 5, roll->GetWindowRect().top + 5);
  roll->OnRButtonDown(2, at, 0);
  ASSERT_TRUE(roll->IsDragging());
  EXPECT_TRUE(roll->ShowsRightPressImage());
  EXPECT_EQ(CActionSpinnerTransform::_clickFlag, Z::ClickFlagRight);
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  roll->OnMouseMove(2, at + QPoint(0, 2), 0);
  roll->OnMouseMove(2, at + QPoint(0, -8), 0);
  roll->OnRButtonUp(0, at, 0);
  EXPECT_FALSE(roll->IsDragging());
  EXPECT_FALSE(roll->ShowsRightPressImage());
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("SpinnerReverseFoot "))) << log.back().toStdString();
  // Ten pixels up: 9 degrees of roll.
  EXPECT_NEAR(FirstKey()->RollAngle - before, 10.f * kPi / 200.f, 1e-5f);
  // The left button moves the foot along the zone's axis.
  roll->OnLButtonDown(1, at, 0);
  EXPECT_FALSE(roll->ShowsRightPressImage());
  EXPECT_EQ(CActionSpinnerTransform::_clickFlag, Z::ClickFlagLeft);
  roll->OnLButtonUp(0, at, 0);
}

}  // namespace
