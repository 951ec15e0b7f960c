// View gestures on a real scene through the GL host: clicks select the joint under the mouse
// through the selection commands (one undo step each), Control adds, empty space clears when the
// preference says so, drags past 5 pixels orbit instead, the other buttons start their
// navigation, and a Shift drag draws its rectangle's outline in the frame.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "interaction/CameraNavigation.h"
#include "interaction/ViewGestures.h"
#include "interaction/ViewInteraction.h"
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/NamedObject.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QImage>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using interactiontest::ViewFixture;

class ViewGestures : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    SetDeselectOnEmptySpace(false);
    SetRotateAroundSelection(false);
    ASSERT_TRUE(IsViewSpace(Empty()));
  }
  static CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }
  static void SetDeselectOnEmptySpace(bool on) {
    SetMemberValue(General(), CGeneralPreferences::__DeselectByClickingEmptySpace, on);
  }
  static void SetRotateAroundSelection(bool on) {
    SetMemberValue(General(), CGeneralPreferences::__RotateAroundSelection, on);
  }
  // A change the document stores, closed as its own step: undo stops at such steps, taking the
  // selection steps after it along.
  void Rename(CDataObject* object, const char* name) {
    object->SetName(CAtom(name));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rename"), 0);
  }
  void Click(Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(button, point, modifiers);
    Release(button, point, modifiers);
    AfterMessage();
  }
  void Undo() { CUndoRedoManager::Get()->Undo(_document); }
  CHostInput& Input() { return _host->GetInput(); }
};

using Objects = std::vector<CObject3D*>;

TEST_F(ViewGestures, ClicksSelectTheJointUnderTheMouseAndOneUndoGivesTheSelectionBack) {
  Click(Qt::LeftButton, ScreenOf(_knee));
  EXPECT_EQ(Selected(), Objects{_knee});
  // A plain click replaces the selection.
  Click(Qt::LeftButton, ScreenOf(_hip));
  EXPECT_EQ(Selected(), Objects{_hip});
  // Control adds, and Control on a selected joint removes it again.
  Click(Qt::LeftButton, ScreenOf(_knee), Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Objects{_hip, _knee}));
  Rename(_hip, "Pelvis");
  Click(Qt::LeftButton, ScreenOf(_hip), Qt::ControlModifier);
  EXPECT_EQ(Selected(), Objects{_knee});
  Click(Qt::LeftButton, ScreenOf(_hip));
  EXPECT_EQ(Selected(), Objects{_hip});
  // The clicks are undone with the stored change before them, and nothing of what came before.
  Undo();
  EXPECT_EQ(Selected(), (Objects{_hip, _knee}));
  EXPECT_EQ(_hip->GetName(), CAtom("Hip"));
  EXPECT_EQ(Input()._viewManipMode, 0);
}

TEST_F(ViewGestures, AClickOnEmptySpaceDeselectsOnlyWithThePreference) {
  Click(Qt::LeftButton, ScreenOf(_knee));
  ASSERT_EQ(Selected(), Objects{_knee});
  Click(Qt::LeftButton, Empty());
  EXPECT_EQ(Selected(), Objects{_knee}) << "the preference is off";
  SetDeselectOnEmptySpace(true);
  Rename(_hip, "Pelvis");
  Click(Qt::LeftButton, Empty());
  EXPECT_TRUE(Selected().empty());
  Undo();
  EXPECT_EQ(Selected(), Objects{_knee});
}

TEST_F(ViewGestures, RightAndMiddleClicksSelectHierarchies) {
  // Right: the hip's whole hierarchy, the hip last.
  Click(Qt::RightButton, ScreenOf(_hip));
  EXPECT_EQ(Selected(), (Objects{_knee, _hip}));
  // The gizmo now stands on the hip: a middle press there is the gizmo's.
  Click(Qt::MiddleButton, ScreenOf(_hip));
  EXPECT_EQ(Selected(), (Objects{_knee, _hip}));
  // Control with the right button toggles the hierarchy off.
  Click(Qt::RightButton, ScreenOf(_knee), Qt::ControlModifier);
  EXPECT_EQ(Selected(), Objects{_hip});
  Click(Qt::RightButton, ScreenOf(_knee), Qt::ControlModifier);
  Click(Qt::RightButton, ScreenOf(_hip), Qt::ControlModifier);
  EXPECT_TRUE(Selected().empty());
  // Middle, with nothing selected: the hierarchies of the hip's children instead.
  Click(Qt::MiddleButton, ScreenOf(_hip));
  EXPECT_EQ(Selected(), Objects{_knee});
}

// A left drag of 5 pixels or more orbits the focused camera around the point "_targetDistance"
// ahead and selects nothing; 4 pixels is still a click.
TEST_F(ViewGestures, ALeftDragPastFivePixelsOrbitsTheCameraInsteadOfSelecting) {
  struct Case {
    int dx;
    bool orbits;
  } cases[] = {{4, false}, {5, true}, {60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
    SetDeselectOnEmptySpace(true);
    Click(Qt::LeftButton, Empty());  // nothing under the mouse: nothing selected
    ASSERT_TRUE(Selected().empty());
    const QPoint start = ScreenOf(_knee);
    Press(Qt::LeftButton, start);
    EXPECT_EQ(Input()._viewManipMode, int(CCameraNavigation::ManipOrbit));
    Move(start + QPoint(c.dx, 0), Qt::LeftButton);
    EXPECT_EQ(Input()._cameraManipulating, c.orbits);
    Release(Qt::LeftButton, start + QPoint(c.dx, 0));
    AfterMessage();
    EXPECT_EQ(Input()._viewManipMode, 0);
    EXPECT_FALSE(Input()._cameraManipulating);
    EXPECT_EQ(Selected(), c.orbits ? Objects{} : Objects{_knee});
    // The camera turned about the vertical through the origin: 0.005 rad a pixel, same distance.
    const Vec3f position(CameraLTM()[3]);
    EXPECT_NEAR(glm::length(position), 70.f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::atan2(position.x, position.z)), c.orbits ? 0.005f * float(c.dx) : 0.f, 1e-4f);
  }
}

// The other buttons and both together start their navigation on empty space; a move past the
// threshold is applied to the camera.
TEST_F(ViewGestures, TheOtherButtonsStartTheirNavigation) {
  struct Case {
    const char* what;
    Qt::MouseButtons buttons;
    int mode;
  } cases[] = {{"middle pans", Qt::MiddleButton, CCameraNavigation::ManipPan},
               {"right zooms", Qt::RightButton, CCameraNavigation::ManipZoom},
               {"both tilt", Qt::LeftButton | Qt::RightButton, CCameraNavigation::ManipTilt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint start = Empty();
    if (c.buttons == (Qt::LeftButton | Qt::RightButton)) {
      Press(Qt::LeftButton, start);
      Press(Qt::RightButton, start);
    } else {
      Press(Qt::MouseButton(int(c.buttons)), start);
    }
    EXPECT_EQ(Input()._viewManipMode, c.mode);
    Move(start + QPoint(0, 20), c.buttons);
    EXPECT_TRUE(Input()._cameraManipulating);
    if (c.buttons == (Qt::LeftButton | Qt::RightButton)) {
      Release(Qt::RightButton, start + QPoint(0, 20));
      Release(Qt::LeftButton, start + QPoint(0, 20));
    } else {
      Release(Qt::MouseButton(int(c.buttons)), start + QPoint(0, 20));
    }
    AfterMessage();
    EXPECT_EQ(Input()._viewManipMode, 0);
    EXPECT_TRUE(Selected().empty()) << "a drag selects nothing";
  }
}

// A middle drag pans so that the pivot follows the cursor; a right drag and the wheel zoom along
// the line of sight, the other way with "ReverseRMBZoomView"; a drag that ends selects nothing.
TEST_F(ViewGestures, TheFocusedCameraPansAndZoomsWithTheDragsAndTheWheel) {
  const QPoint start = Empty();
  const QPoint hip = ScreenOf(_hip);
  Press(Qt::MiddleButton, start);
  Move(start + QPoint(30, 0), Qt::MiddleButton);
  Release(Qt::MiddleButton, start + QPoint(30, 0));
  AfterMessage();
  Frame();
  EXPECT_NEAR(ScreenOf(_hip).x(), hip.x() + 30, 1);
  EXPECT_NEAR(ScreenOf(_hip).y(), hip.y(), 1);
  EXPECT_NEAR(CameraLTM()[3].z, 70.f, 1e-3f);

  // The zoom's direction: the distance change of a right drag down by 20 pixels.
  auto zoomBy = [&](bool reversed) {
    SetMemberValue(General(), CGeneralPreferences::__ReverseRMBZoomView, reversed);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
    Press(Qt::RightButton, start);
    Move(start + QPoint(0, 20), Qt::RightButton);
    Release(Qt::RightButton, start + QPoint(0, 20));
    AfterMessage();
    const Vec3f eye(CameraLTM()[3]);
    EXPECT_NEAR(eye.x, 0.f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.f, 1e-3f);
    return eye.z - 70.f;
  };
  const float normal = zoomBy(false);
  const float reversed = zoomBy(true);
  EXPECT_NE(normal, 0.f);
  EXPECT_LT(normal * reversed, 0.f) << normal << " " << reversed;
  SetMemberValue(General(), CGeneralPreferences::__ReverseRMBZoomView, false);

  // The wheel turned away from the user zooms as a right drag up does.
  SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
  Wheel(start, 120);
  const float away = CameraLTM()[3].z - 70.f;
  EXPECT_LT(away * normal, 0.f);
  Wheel(start, -120);
  Wheel(start, -120);
  EXPECT_GT((CameraLTM()[3].z - 70.f) * normal, 0.f);
  EXPECT_TRUE(Selected().empty());
}

// The focused view showing an animated camera without a target: a left drag turns it about its
// target point by 0.005 radian per pixel since the press (each move redoes the turn from the
// press), the drag is one undoable step, both buttons roll it, and the wheel leaves it alone.
TEST_F(ViewGestures, AnAnimatedCameraTurnsByTheDragSinceThePressAsOneStep) {
  CCameraAnimated* shot = pomtest::MakeNamed<CCameraAnimated>("Shot", _scene);
  const Mat4f placed = glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f));
  SetMemberValue(shot, CObject3D::__LTM, placed);
  _scene->GetFocusedView()->ChangeCamera(shot);
  Rename(_hip, "Pelvis");
  ASSERT_EQ(_scene->GetFocusedCam(), shot);
  auto global = [&] { return Mat4f(shot->GetCurrentGTT().matrix); };

  const QPoint start = Empty();
  Wheel(start, 120);
  EXPECT_EQ(global(), placed) << "no wheel zoom";

  Press(Qt::LeftButton, start);
  Move(start - QPoint(50, 0), Qt::LeftButton);
  Move(start - QPoint(100, 0), Qt::LeftButton);
  Release(Qt::LeftButton, start - QPoint(100, 0));
  AfterMessage();
  // 100 pixels to the left: half a radian about the vertical through the point the camera looks
  // at, its target distance in front of it.
  const Vec3f pivot(0.f, 0.f, 70.f - shot->GetTargetDistance());
  const Mat4f turned = glm::translate(Mat4f(1.f), pivot) *
                       glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 1.f, 0.f)) *
                       glm::translate(Mat4f(1.f), -pivot) * placed;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(global()[c][r], turned[c][r], 1e-3f) << c << "," << r;
  EXPECT_TRUE(Selected().empty());
  Undo();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(global()[c][r], placed[c][r], 1e-5f) << c << "," << r;
  EXPECT_EQ(_hip->GetName(), CAtom("Pelvis")) << "the drag alone is undone";

  // Both buttons: 20 pixels down roll it by 0.1 radian about its line of sight.
  Press(Qt::LeftButton, start);
  Press(Qt::RightButton, start);
  Move(start + QPoint(0, 20), Qt::LeftButton | Qt::RightButton);
  Release(Qt::RightButton, start + QPoint(0, 20));
  Release(Qt::LeftButton, start + QPoint(0, 20));
  AfterMessage();
  const Vec3f up(global()[1]);
  EXPECT_NEAR(std::fabs(std::atan2(up.x, up.y)), 0.1f, 1e-4f);
  EXPECT_NEAR(up.z, 0.f, 1e-5f);
}

// The routing's capture recovery (a button released outside the widget) clears the host's drag
// state; the next press then starts a new drag instead of being taken for the lost one.
TEST_F(ViewGestures, ANavigationClearedByTheRoutingDoesNotBlockTheNextOne) {
  Press(Qt::RightButton, Empty());
  ASSERT_EQ(Input()._viewManipMode, int(CCameraNavigation::ManipZoom));
  Input()._viewManipMode = 0;
  Input()._cameraManipulating = false;
  Release(Qt::RightButton, ScreenOf(_knee));
  AfterMessage();
  EXPECT_TRUE(Selected().empty()) << "the release of a cleared drag is no click";
  Press(Qt::LeftButton, ScreenOf(_knee));
  EXPECT_EQ(Input()._viewManipMode, int(CCameraNavigation::ManipOrbit));
  Release(Qt::LeftButton, ScreenOf(_knee));
  AfterMessage();
  EXPECT_EQ(Selected(), Objects{_knee});
}

// With "RotateAroundSelection", the orbit turns about the selected joint while it is in the view,
// and about the point "_targetDistance" ahead once it is off screen.
TEST_F(ViewGestures, TheOrbitPivotsAroundTheSelectionWhileItIsInTheView) {
  SetRotateAroundSelection(true);
  Click(Qt::LeftButton, ScreenOf(_knee));
  ASSERT_EQ(Selected(), Objects{_knee});
  struct Case {
    const char* what;
    Vec3f knee;
    Vec3f pivot;
  } cases[] = {{"in the view", Vec3f(20.f, 0.f, 0.f), Vec3f(20.f, 0.f, 0.f)},
               {"off screen", Vec3f(500.f, 0.f, 0.f), Vec3f(0.f, 0.f, 0.f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _character->FindRefPose()->SetMatrix(_knee->GetControllerIndex(), glm::translate(Mat4f(1.f), c.knee));
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
    Frame();
    const float before = glm::length(Vec3f(CameraLTM()[3]) - c.pivot);
    const QPoint start = Empty();
    Press(Qt::LeftButton, start);
    Move(start + QPoint(40, 0), Qt::LeftButton);
    Release(Qt::LeftButton, start + QPoint(40, 0));
    AfterMessage();
    EXPECT_NE(Vec3f(CameraLTM()[3]), Vec3f(0.f, 0.f, 70.f));
    EXPECT_NEAR(glm::length(Vec3f(CameraLTM()[3]) - c.pivot), before, 1e-3f);
  }
}

// With the rigging context's current character, a Shift drag draws a rectangle outline,
// half-transparent white, in the frame; releasing Shift cancels it.
TEST_F(ViewGestures, AShiftDragIsOutlinedInTheFrameAndReleasingShiftCancelsIt) {
  const QPoint start = Empty() - QPoint(100, 150), end = start + QPoint(101, 81);
  Press(Qt::LeftButton, start, Qt::ShiftModifier);
  Move(end, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_TRUE(Input()._selectionDrag);
  EXPECT_EQ(Input()._viewManipMode, 0);
  const QImage frame = _host->grabFramebuffer();
  QRgb edge = 0;
  for (int x = start.x() - 2; x <= start.x() + 2; ++x) {
    const QRgb p = frame.pixel(x, start.y() + 40);
    if (qGreen(p) > qGreen(edge)) edge = p;
  }
  const QRgb inside = frame.pixel(start.x() + 50, start.y() + 40);
  EXPECT_GT(qGreen(edge), qGreen(inside) + 50);
  EXPECT_NEAR(qRed(edge), qGreen(edge), 12);  // grey-white over the blue-grey background
  // Shift let go during the drag: cancelled, nothing drawn, nothing selected.
  Move(end + QPoint(5, 5), Qt::LeftButton);
  EXPECT_FALSE(Input()._selectionDrag);
  Release(Qt::LeftButton, end + QPoint(5, 5));
  AfterMessage();
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Input()._viewManipMode, 0);
}

// A lasso drawn with Shift and the middle button gains a corner whenever the pointer is more than
// the closing distance (6 pixels) from the last one, stays open between middle presses, and closes
// when it comes back within that distance of its start; a left press in selection mode starts a
// rectangle instead, discarding an open lasso.
TEST_F(ViewGestures, ALassoGrowsWithTheMiddleButtonAndClosesNearItsStart) {
  CViewGestures& gestures = *CViewInteraction::Get().GetGestures();
  const QPoint start = ScreenOf(_hip) + QPoint(50, 30);
  for (QPoint corner : {start, start + QPoint(60, 0), start + QPoint(60, 60), start + QPoint(0, 60)})
    ASSERT_TRUE(IsViewSpace(corner)) << corner.x() << "," << corner.y();
  Press(Qt::MiddleButton, start, Qt::ShiftModifier);
  ASSERT_TRUE(Input()._selectionDrag);
  Move(start + QPoint(4, 0), Qt::MiddleButton, Qt::ShiftModifier);  // too close for a corner
  Move(start + QPoint(60, 0), Qt::MiddleButton, Qt::ShiftModifier);
  Move(start + QPoint(60, 60), Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_EQ(gestures.GetLassoPoints().size(), 3u);
  // Released, the lasso stays open; the next middle press far away adds a corner.
  Release(Qt::MiddleButton, start + QPoint(60, 60), Qt::ShiftModifier);
  EXPECT_TRUE(Input()._selectionDrag);
  Press(Qt::MiddleButton, start + QPoint(0, 60), Qt::ShiftModifier);
  EXPECT_EQ(gestures.GetLassoPoints().size(), 4u);
  Move(start + QPoint(3, 3), Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_FALSE(Input()._selectionDrag) << "back near its start: closed";
  EXPECT_TRUE(gestures.GetLassoPoints().empty());
  Release(Qt::MiddleButton, start + QPoint(3, 3), Qt::ShiftModifier);

  Press(Qt::MiddleButton, start, Qt::ShiftModifier);
  Release(Qt::MiddleButton, start, Qt::ShiftModifier);
  ASSERT_EQ(gestures.GetLassoPoints().size(), 1u);
  Press(Qt::LeftButton, start + QPoint(20, 20), Qt::ShiftModifier);
  EXPECT_TRUE(Input()._selectionDrag);
  EXPECT_TRUE(gestures.GetLassoPoints().empty());
  Release(Qt::LeftButton, start + QPoint(40, 40), Qt::ShiftModifier);
  AfterMessage();
  EXPECT_FALSE(Input()._selectionDrag);
  EXPECT_EQ(Input()._viewManipMode, 0);
  EXPECT_TRUE(Selected().empty());
}

// A click places the objects before it picks: a joint moved since the last frame is found where
// it now is, not where the frame drew it.
TEST_F(ViewGestures, ClickFindsAJointMovedSinceTheLastFrame) {
  const QPoint drawn = ScreenOf(_knee);
  _character->FindRefPose()->SetMatrix(_knee->GetControllerIndex(),
                                       glm::translate(Mat4f(1.f), Vec3f(0.f, -15.f, 0.f)));
  const QPoint now = ScreenOf(_knee);
  ASSERT_GT(std::abs(now.x() - drawn.x()) + std::abs(now.y() - drawn.y()), 40);
  Click(Qt::LeftButton, now);
  EXPECT_EQ(Selected(), Objects{_knee});
}

// The pure parts of the gestures: the lasso's closing distance and the picking mode's rules.
TEST_F(ViewGestures, SelectionModeNeedsTheRiggingContextAndACurrentCharacter) {
  EXPECT_TRUE(CViewGestures::IsWithin(QPoint(3, 4), QPoint(0, 0), 5));
  EXPECT_FALSE(CViewGestures::IsWithin(QPoint(4, 4), QPoint(0, 0), 5));
  EXPECT_TRUE(CViewGestures::IsRectangleOrLassoOrRingPickingMode(_scene, true, false, false));
  // Control or Alt alone needs an element selection, which there is none of.
  EXPECT_FALSE(CViewGestures::IsRectangleOrLassoOrRingPickingMode(_scene, false, true, false));
  EXPECT_FALSE(CViewGestures::IsRectangleOrLassoOrRingPickingMode(_scene, false, false, true));
  EXPECT_FALSE(CViewGestures::IsRectangleOrLassoOrRingPickingMode(nullptr, true, false, false));
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  EXPECT_FALSE(CViewGestures::IsRectangleOrLassoOrRingPickingMode(_scene, true, false, false));
}

// The cursor a view asks for: the selection cursor in a rectangle or lasso picking mode, the camera
// cursor while a navigation drag moves the camera or a long press navigates.
TEST_F(ViewGestures, ViewAsksForTheSelectionOrTheCameraCursor) {
  CPomeliaView* view = _scene->GetViewUnderPos(Empty());
  ASSERT_NE(view, nullptr);
  CControlHost* controls = _host->GetControlHost();
  const struct {
    bool shift;
    int manipMode;
    bool moved, mesh, longClick;
    int mode, kind;
    bool selection;
  } cases[] = {
      {false, 0, false, false, false, 0, 0, false},
      {true, 0, false, false, false, 2, 1, true},
      // A moving camera wins over the selection mode, and over a mesh under the press.
      {true, 1, true, false, false, 3, 2, true},
      {false, 1, true, true, false, 3, 2, false},
      // A long press navigates, unless it pressed a mesh.
      {false, 1, false, false, true, 3, 1, false},
      {false, 1, false, true, true, 0, 0, false},
      {true, 1, false, true, true, 2, 1, true},
      // Without a navigation mode nothing is navigating.
      {false, 0, true, false, true, 0, 0, false},
  };
  for (const auto& c : cases) {
    controls->_shiftDown = c.shift;
    bool selection = false;
    const CPomeliaView::CursorRequest request =
        view->DrawCamManipTool(c.manipMode, c.moved, c.mesh, c.longClick, selection);
    EXPECT_EQ(request.mode, c.mode) << &c - cases;
    EXPECT_EQ(request.kind, c.kind) << &c - cases;
    EXPECT_EQ(selection, c.selection) << &c - cases;
  }

  // Through the host, the view's request wins and shows the vertex picking cursor.
  controls->_shiftDown = true;
  Move(Empty(), Qt::NoButton, Qt::ShiftModifier);
  _host->SetCursorPos(Empty());
  controls->RefreshCursorOwner(1 | 4, CControlHost::CursorOwner());
  EXPECT_EQ(controls->GetWinningCursorOwner().mode, 2);
  EXPECT_EQ(controls->GetCursor().shape(), CRenderEngine::_cursorPickVertex.shape());

  // The animation context has no selection mode: the view withdraws its request.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  controls->RefreshCursorOwner(1 | 4, CControlHost::CursorOwner());
  EXPECT_EQ(controls->GetWinningCursorOwner().mode, 0);
  controls->_shiftDown = false;
}

}  // namespace
