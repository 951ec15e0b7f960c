/*
 * Receives the button presses, releases and moves of the 3D views and turns each into tool input,
 * a gizmo drag, a rectangle or lasso selection, a curve editor drag or camera navigation. An
 * object holding the capture comes first; otherwise a press is offered to its possible takers in a
 * fixed order, with navigation as the last resort. The release then ends what the press began, and
 * a navigation press that never became a drag counts as a click that selects. The state lives
 * partly in the host input (selection drag, curve editor drag, navigation mode) and partly here
 * (press point, drag flag, lasso corners), so both must change together. Unregister has to be
 * called while the host input still exists, because the destructor does not detach.
 */
#include "interaction/ViewGestures.h"

#include "animeditors/Curveboard.h"
#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "interaction/CameraNavigation.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "mesh/Mesh.h"
#include "mesh/VertexSelectionActions.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Geo3D.h"
#include "render/RenderEngine.h"
#include "render/SelectionOutline.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraBase.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/ViewHitTest.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionCameraMove.h"
#include "views/ActionTransformBlendshapeControllerAxis.h"
#include "views/MRSManipulator.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Pressing left and right together is a button of its own, not two presses. NoButton fits no case
// in Tool and so ends in its move branch.
enum EButton { Left = 0, Middle = 1, Right = 2, LeftAndRight = 3, NoButton = -1 };

// Picks only joints: a click prefers the joint over the mesh around it.
class CJointPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CJoint::ClassReg());
  }
};

// The ray through a window point of the view under it, from its near to its far plane.
bool RayThrough(CScene* scene, QPoint point, Geo3D::Segment& ray) {
  std::vector<CPomeliaView>* views = scene->GetLayoutViews(scene->GetLayoutIndex());
  CPomeliaView* view = views ? viewhit::GetViewUnderPos(*views, point) : nullptr;
  // The empty rectangle is refused here because its width and height are divisors below.
  if (!view || !view->m_camera || view->m_rect.IsEmpty()) return false;
  const glm::mat4 inverse = glm::inverse(view->m_projMatrix * view->m_camera->GetViewMatrix());
  // The half pixel aims at the pixel's centre. In a view 200 wide, the first column gives 2 * 0.5
  // / 200 - 1 = -0.995 and the last one 2 * 199.5 / 200 - 1 = 0.995.
  const float x = 2.f * (float(point.x() - view->m_rect.left) + 0.5f) / float(view->m_rect.Width()) - 1.f;
  // Window rows count downwards while clip space points up, hence the flip: in a view 100 high,
  // the top row gives 1 - 2 * 0.5 / 100 = 0.99.
  const float y = 1.f - 2.f * (float(point.y() - view->m_rect.top) + 0.5f) / float(view->m_rect.Height());
  // Depths -1 and 1 are the near and far planes of OpenGL's clip volume.
  glm::vec4 nearPoint = inverse * glm::vec4(x, y, -1.f, 1.f);
  glm::vec4 farPoint = inverse * glm::vec4(x, y, 1.f, 1.f);
  // Undoes the perspective: after the inverse projection, the points are only right once divided
  // by their own w.
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  ray.start = nearPoint;
  ray.end = farPoint;
  ray.length = glm::length(glm::vec3(farPoint - nearPoint));
  // Tested before the division that normalises the direction.
  if (ray.length <= 0.f) return false;
  // A w of 0 marks a direction, so a matrix applied to it rotates but does not translate it.
  ray.direction = glm::vec4(glm::vec3(farPoint - nearPoint) / ray.length, 0.f);
  return true;
}

// The active interactive tool's handler of `button`, press or release (`down`), or of a move
// (NoButton); true when it took the event.
bool Tool(int button, bool down, unsigned flags, QPoint point) {
  // Without a manager or an active tool the answer is false, and callers go on with their own
  // handling of the event.
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  CInteractiveUserAction* tool = actions ? actions->GetActiveTool() : nullptr;
  if (!tool) return false;
  switch (button) {
    case Left:
      return down ? tool->OnLButtonDown(flags, point) : tool->OnLButtonUp(flags, point);
    case Middle:
      return down ? tool->OnMButtonDown(flags, point) : tool->OnMButtonUp(flags, point);
    case Right:
      return down ? tool->OnRButtonDown(flags, point) : tool->OnRButtonUp(flags, point);
    case LeftAndRight:
      return down ? tool->OnLAndRButtonDown(flags, point) : tool->OnLAndRButtonUp(flags, point);
    default:
      // A move ignores `down`; callers pass false for it.
      return tool->OnMouseMove(flags, point);
  }
}

// Runs a selection command with one object (or scene) parameter.
void Run(const CUserActionInfoBase& command, CDataObject* object) {
  CUserActionManager::Get()->ExecuteAction(command, CParamList(1, new CParameterDirect<CDataObject*>(object)),
                                           nullptr);
}

// Runs a command whose one parameter is the scene.
void RunOnScene(const CUserActionInfoBase& command, CScene* scene) {
  // The parameter is typed CScene*, a different template instance from the CDataObject* one that
  // Run builds, so the two helpers do not pass the same parameter type even for the same scene.
  CUserActionManager::Get()->ExecuteAction(command, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                           nullptr);
}

void SelectOnly(CDataObject* object) {
  // The command receives the address of this local vector, which is valid only until the function
  // returns.
  std::vector<CDataObject*> objects{object};
  CUserActionManager::Get()->ExecuteAction(
      CActionSelectObjectArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)), nullptr);
}

// Returns the scene as a plain data object, the type that Run takes.
CDataObject* SceneOf(CDataObject* object) {
  return object->GetScene();
}

// Every context index other than 0 counts as animation; a null scene does not.
bool AnimationContext(const CScene* scene) {
  return scene && scene->GetInterfaceContextIndex() != 0;
}

// Picks only the gizmo: its hovered handle.
class CManipulatorPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CMRSManipulator::ClassReg());
  }
};

// Any of these flags in a move means a button is down, which rules out hover picking.
constexpr unsigned kButtonsHeld = CHostInput::FlagLeft | CHostInput::FlagRight | CHostInput::FlagMiddle;

}  // namespace

// Makes this object the receiver of the view events at once. `host` may be null: its key states,
// long click timer and repaints are then skipped.
CViewGestures::CViewGestures(CCameraNavigation& navigation, CHostInput& input, CControlHost* host)
    : _navigation(navigation), _input(input), _host(host) {
  _input.SetViewReceiver(this);
  _registered = true;
}

// The routing may already be gone (its host was destroyed): Unregister, called while it lives,
// is the only place that touches it.
CViewGestures::~CViewGestures() = default;

// Detaches only if this object is still the receiver, so one that has taken its place stays
// registered. A second call does nothing, as the cleared flag is tested before the input is
// touched.
void CViewGestures::Unregister() {
  if (_registered && _input.GetViewReceiver() == this) _input.SetViewReceiver(nullptr);
  _registered = false;
}

void CViewGestures::OnViewButtonDown(int button, unsigned flags, QPoint point) {
  // Done before the capture test, so that a press held back by a captured object still updates the
  // key state.
  if (_host) SetKeyState(_host->_altDown, _input.IsNavShortcutActive());
  // A 3D object's drag holds the views: other presses wait for its end.
  if (CaptureHolder()) return;
  switch (button) {
    case Left:
      OnViewLButtonDown(flags, point);
      break;
    case Middle:
      OnViewMButtonDown(flags, point);
      break;
    case Right:
      OnViewRButtonDown(flags, point);
      break;
    case LeftAndRight:
      OnViewLAndRButtonDown(flags, point);
      break;
  }
}

void CViewGestures::OnViewButtonUp(int button, unsigned flags, QPoint point) {
  if (_host) SetKeyState(_host->_altDown, _input.IsNavShortcutActive());
  if (CObject3D* holder = CaptureHolder()) {
    // The holder hears of left and middle releases only. Right and combined releases are dropped
    // here too and do not reach the navigation or selection code.
    if (button == Left)
      holder->OnLButtonUp(flags, point, 0);
    else if (button == Middle)
      holder->OnMButtonUp(flags, point, 0);
    Invalidate();
    return;
  }
  switch (button) {
    case Left:
      OnViewLButtonUp(flags, point);
      break;
    case Middle:
      OnViewMButtonUp(flags, point);
      break;
    case Right:
      OnViewRButtonUp(flags, point);
      break;
    case LeftAndRight:
      OnViewLAndRButtonUp(flags, point);
      break;
  }
}

void CViewGestures::OnViewCaptureLost(CDataObject* object) {
  if (object && object->IsObject3D()) static_cast<CObject3D*>(object)->OnLoseCapture();
  Invalidate();
}

// A captured object that is not a 3D one counts as no holder, and events then take their normal
// path.
CObject3D* CViewGestures::CaptureHolder() {
  CDataObject* holder = CHostInput::GetCaptureObject();
  return holder && holder->IsObject3D() ? static_cast<CObject3D*>(holder) : nullptr;
}

// Offers a press to the gizmo handle under the pointer. False means that nothing was hit or that
// the object declined, and the caller tries its next taker.
bool CViewGestures::PressObject(int button, unsigned flags, QPoint point) {
  CScene* scene = CCameraNavigation::CurrentScene();
  // Only the gizmo takes presses: without it shown there is nothing to pick for.
  CMRSManipulator* gizmo = scene ? CMRSManipulator::GetOrNot(scene) : nullptr;
  if (!gizmo || !gizmo->ManipIsAllowed()) return false;
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  // The classes that take presses (the gizmo) are flagged pickable; the gizmo cannot be selected.
  const CManipulatorPredicate gizmoOnly;
  if (!scene->ViewPick(candidates, point, picked, true, &gizmoOnly, nullptr, true) || !picked.first)
    return false;
  CObject3D* object = picked.first;
  const bool taken = button == Left ? object->OnLButtonDown(flags, point, picked.second)
                                    : object->OnMButtonDown(flags, point, picked.second);
  // The long click wait starts only for a press that was taken by an object that knows long
  // clicks.
  if (taken && object->SupportsLongClick() && _host) _host->RegenerateLongClickTimer();
  if (taken) Invalidate();
  return taken;
}

void CViewGestures::HoverPick(QPoint point) {
  CScene* scene = CCameraNavigation::CurrentScene();
  CMRSManipulator* manipulator = scene ? CMRSManipulator::GetOrNot(scene) : nullptr;
  if (!manipulator) return;
  // During playback the hovered handle is left as it was, and no pick is made.
  if (CViewInteraction::Get().GetPlaybackClock().GetPlayMode() != CPlaybackClock::PlayStopped) return;
  // Starting from no handle means that a missed pick, or a gizmo that is not allowed at the
  // moment, clears the hover.
  unsigned handle = CMRSManipulator::NoHandle;
  if (manipulator->ManipIsAllowed()) {
    std::vector<std::pair<CObject3D*, unsigned>> candidates;
    std::pair<CObject3D*, unsigned> picked{nullptr, 0};
    const CManipulatorPredicate gizmoOnly;
    if (scene->ViewPick(candidates, point, picked, false, &gizmoOnly, nullptr, true) &&
        picked.first == manipulator)
      handle = picked.second;
  }
  if (manipulator->SetHoveredHandle(handle)) Invalidate();
}

// Compares squares, which avoids a root, and includes the border: for a distance of 5, an offset
// of (3, 4) gives 25 <= 25 and is within, while (4, 4) gives 32 and is not.
bool CViewGestures::IsWithin(QPoint point, QPoint start, int distance) {
  const int dx = point.x() - start.x();
  const int dy = point.y() - start.y();
  return dx * dx + dy * dy <= distance * distance;
}

bool CViewGestures::IsRectangleOrLassoOrRingPickingMode(CScene* scene, bool shift, bool control, bool alt) {
  if (!scene) return false;
  // In the animation context the rectangle picks keys, handles and curves of the curve editor,
  // when it is shown and lets a rectangle start with these modifiers.
  if (AnimationContext(scene)) {
    CCurveboard* curveboard = CCurveboard::GetInstance();
    return curveboard && curveboard->IsVisible() && (shift || control || alt) &&
           curveboard->CanPick(shift, control);
  }
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs || !dialogs->GetCurrentCharacter()) return false;
  // Shift alone is enough to start a new selection. Control and Alt modify an existing one, so
  // they need a last element selection to work on.
  if (shift) return true;
  return (control || alt) && CSelectionManager::Get(scene)->GetLastElementSelection() != nullptr;
}

CDataObject* CViewGestures::PickObject(QPoint point, unsigned* element) {
  CScene* scene = CCameraNavigation::CurrentScene();
  if (!scene) return nullptr;
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  const CJointPredicate joints;
  // Two passes: the first sees joints only, so a joint wins even behind a mesh; the second, run
  // only if the first finds nothing, accepts any object.
  if (!scene->ViewPick(candidates, point, picked, false, &joints, nullptr) &&
      !scene->ViewPick(candidates, point, picked, false, nullptr, nullptr))
    return nullptr;
  if (!picked.first) return nullptr;
  // This is the element of the object actually hit. It is written before a mesh is exchanged for a
  // joint, so it need not belong to the object returned, and it is set even if the joint search
  // then yields null.
  if (element) *element = picked.second;
  CObject3D* object = picked.first;
  if (!object->IsKindOf(CMesh::ClassReg())) return object;
  // A skinned mesh answers the joint that moves the picked polygon most near the click's ray.
  if (auto* mesh = static_cast<CMesh*>(object); mesh->IsSkinned()) {
    Geo3D::Segment ray;
    if (!RayThrough(scene, point, ray)) return nullptr;
    return mesh->FindMoreInfluencingJoint(picked.second, ray);
  }
  // An unskinned mesh hanging directly under a joint stands for that joint; any other mesh is
  // returned itself.
  CDataObject* parent = object->GetParent();
  return parent && parent->IsKindOf(CJoint::ClassReg()) ? parent : object;
}

bool CViewGestures::IsSelectionDrag() const {
  return _input._selectionDrag;
}

void CViewGestures::Invalidate() {
  if (_host) _host->Invalidate();
}

void CViewGestures::UpdateFocusedView(unsigned flags, QPoint point) {
  CScene* scene = CCameraNavigation::CurrentScene();
  if (scene && scene->UpdateFocusedViewStatus(flags, point)) Invalidate();
}

void CViewGestures::StartNavigation(int mode, QPoint point) {
  // Restarted even when the press is refused below because another drag is running.
  if (_host) _host->RegenerateLongClickTimer();
  // A release the routing lost (outside the widget) cleared the host's mode: a new drag may start.
  if (_input._viewManipMode != CCameraNavigation::ManipNone) return;
  // Until the pointer has moved far enough this is still a click, and the release handlers read
  // this flag to tell the two apart.
  _dragStarted = false;
  _pressPoint = _lastPoint = point;
  // With Shift held over a shown curve editor the drag zooms or pans its value axis instead of
  // moving the camera.
  CCurveboard* curveboard = CCurveboard::GetInstance();
  if (_host && _host->_shiftDown && curveboard && curveboard->IsVisible() &&
      mode != CCameraNavigation::ManipTilt) {
    // The navigation is started for this drag too, since OnViewMouseMove reaches its curve editor
    // branch only while the navigation has a mode.
    _navigation.OnMouseBtDown(CCameraNavigation::ViewManipMode(mode));
    _input._curveboardDrag = true;
    curveboard->OnCurveboardMouseBtDown(FlagShift, point);
    return;
  }
  // Begun for camera drags only: the curve editor branch has already returned, and its release
  // likewise returns before EndAction.
  CActionCameraMove::BeginAction();
  _navigation.OnMouseBtDown(CCameraNavigation::ViewManipMode(mode));
}

bool CViewGestures::EndCurveboardNavigation(QPoint point) {
  if (!_input._curveboardDrag) return false;
  // Read before EndNavigation ends the drag, because the curve editor is told which mode the drag
  // ran in.
  const int mode = _input._viewManipMode;
  EndNavigation();
  if (CCurveboard* curveboard = CCurveboard::GetInstance()) curveboard->OnCurveboardMouseBtUp(point, mode);
  Invalidate();
  return true;
}

void CViewGestures::EndNavigation() {
  _navigation.OnMouseBtUp();
  _dragStarted = false;
}

void CViewGestures::StartSelection(unsigned flags, QPoint point) {
  _input._selectionDrag = true;
  _selectionStart = _selectionCurrent = point;
  // Only the modifiers of the press are kept, without the button bits. EvaluateSelection works
  // from these, not from the keys held at the release.
  _selectionFlags = flags & (FlagShift | FlagControl | FlagAlt);
  Invalidate();
}

// Drops the outline without running any selection command, so the current selection stays as it
// is.
void CViewGestures::CancelSelection() {
  _input._selectionDrag = false;
  _lassoPoints.clear();
  _lassoMode = false;
  Invalidate();
}

// Closing a lasso or releasing a rectangle: the vertices inside are selected (replacing the
// element selections unless Control or Alt adds or removes), all in the one undo step of this
// mouse message.
void CViewGestures::EvaluateSelection() {
  _input._selectionDrag = false;
  CScene* scene = CCameraNavigation::CurrentScene();
  if (scene && AnimationContext(scene)) {
    // The animation context's rectangle selects in the curve editor.
    CCurveboard* curveboard = CCurveboard::GetInstance();
    // The curve editor takes rectangles only; an open lasso is just discarded. Minimum and maximum
    // make the drag direction irrelevant: from (50, 40) to (10, 90) the values passed are 10, 40,
    // 50, 90.
    if (curveboard && curveboard->IsVisible() && _lassoPoints.empty())
      curveboard->OnRectanglePick(QRectangle(std::min(_selectionStart.x(), _selectionCurrent.x()),
                                             std::min(_selectionStart.y(), _selectionCurrent.y()),
                                             std::max(_selectionStart.x(), _selectionCurrent.x()),
                                             std::max(_selectionStart.y(), _selectionCurrent.y())),
                                  _selectionFlags & (FlagShift | FlagControl));
    _lassoPoints.clear();
    _lassoMode = false;
    Invalidate();
    return;
  }
  const bool keep = (_selectionFlags & (FlagControl | FlagAlt)) != 0;
  if (scene) {
    // Must come before the pick, or it would clear what the pick has just selected.
    if (!keep) RunOnScene(CActionDeselectAll_NotForCopySkin_Geometry::ActionInfo, scene);
    scene->HierarchyVertexPick(scene, _selectionFlags, _selectionStart, _selectionCurrent, false,
                               _lassoPoints);
  }
  // Cleared only now, since the pick above reads the corners; an empty list there means a
  // rectangle.
  _lassoPoints.clear();
  _lassoMode = false;
  // Runs after the pick, so the command sees the selection the pick has made.
  if (scene && !keep)
    RunOnScene(CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection::ActionInfo, scene);
  Invalidate();
}

void CViewGestures::OnViewLButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  flags = WithAlt(flags);
  CScene* scene = CCameraNavigation::CurrentScene();
  const bool mode = IsRectangleOrLassoOrRingPickingMode(scene, (flags & FlagShift) != 0,
                                                        (flags & FlagControl) != 0, (flags & FlagAlt) != 0);
  // With the navigation shortcut held, the press goes straight to the camera.
  if (!_navShortcut) {
    // The tool has the first say, then the selection modifiers, then the gizmo. A modifier press
    // therefore starts a rectangle even on top of a handle.
    if (Tool(Left, true, flags, point)) return;
    if (mode) {
      // Corners left from an open lasso are dropped, because the left release evaluates a
      // rectangle only when the list is empty.
      _lassoPoints.clear();
      _lassoMode = false;
      StartSelection(flags, point);
      return;
    }
    if (PressObject(Left, flags, point)) return;
    if (CActionTransformBlendshapeControllerAxis::BeginAction(flags, point, Left)) return;
  }
  // A selection press under the navigation shortcut does nothing.
  if (!mode) StartNavigation(CCameraNavigation::ManipOrbit, point);
}

void CViewGestures::OnViewMButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  flags = WithAlt(flags);
  if (!_navShortcut) {
    if (Tool(Middle, true, flags, point)) return;
    // As with the left button, a vertex-selection press is the lasso's even over the gizmo.
    // The curve editor of the animation context selects by rectangle only: there the middle
    // button pans its value axis with Shift.
    CScene* scene = CCameraNavigation::CurrentScene();
    if (!AnimationContext(scene) &&
        IsRectangleOrLassoOrRingPickingMode(scene, (flags & FlagShift) != 0, (flags & FlagControl) != 0,
                                            (flags & FlagAlt) != 0)) {
      // Lets the moves that follow add corners freehand while the middle button is down.
      _lassoMode = true;
      if (_lassoPoints.empty()) {
        StartSelection(flags, point);
        _lassoPoints.push_back(point);
        return;
      }
      // A later press in an open lasso: beyond the detection distance from the first corner it
      // adds a corner, at or inside that distance it closes the lasso and selects.
      _selectionCurrent = point;
      if (!IsWithin(point, _selectionStart, CRenderEngine::LassoAndRingDetectionDistance))
        _lassoPoints.push_back(point);
      else
        EvaluateSelection();
      return;
    }
    if (PressObject(Middle, flags, point)) return;
    if (CActionTransformBlendshapeControllerAxis::BeginAction(flags, point, Middle)) return;
  }
  StartNavigation(CCameraNavigation::ManipPan, point);
}

void CViewGestures::OnViewRButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  if (!_navShortcut && Tool(Right, true, flags, point)) return;
  // A right click on an animated camera is the camera's own (its target's lock), not a zoom.
  if (!_navShortcut) {
    unsigned element = 0;
    CDataObject* object = PickObject(point, &element);
    // The cast relies on the class test before it. If the camera declines the press, the handling
    // goes on to the zoom.
    if (object && object->IsKindOf(CCameraAnimated::ClassReg()) &&
        static_cast<CCameraAnimated*>(object)->OnRButtonDown(flags, point, element)) {
      Invalidate();
      return;
    }
    if (CActionTransformBlendshapeControllerAxis::BeginAction(flags, point, Right)) return;
  }
  StartNavigation(CCameraNavigation::ManipZoom, point);
}

void CViewGestures::OnViewLAndRButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  if (!_navShortcut && Tool(LeftAndRight, true, flags, point)) return;
  StartNavigation(CCameraNavigation::ManipTilt, point);
}

void CViewGestures::OnViewMouseMove(unsigned flags, QPoint point) {
  if (_host) SetKeyState(_host->_altDown, _input.IsNavShortcutActive());
  if (CObject3D* holder = CaptureHolder()) {
    holder->OnMouseMove(flags, point, 0);
    return;
  }
  flags = WithAlt(flags);
  if (_input._selectionDrag) {
    // Letting go of any modifier held at the press cancels the selection. A modifier added later
    // does not: a drag begun with Shift goes on when Control is pressed, but ends when Shift is
    // released.
    const bool shiftReleased = (_selectionFlags & FlagShift) && !(flags & FlagShift);
    const bool controlReleased = (_selectionFlags & FlagControl) && !(flags & FlagControl);
    const bool altReleased = (_selectionFlags & FlagAlt) && !(flags & FlagAlt);
    if (shiftReleased || controlReleased || altReleased) {
      CancelSelection();
      return;
    }
  }
  if (Tool(NoButton, false, flags, point)) return;
  if (_navigation.GetMode() != CCameraNavigation::ManipNone) {
    // Either axis alone is enough to turn the press into a drag, and once turned it stays one even
    // if the pointer comes back.
    if (!_dragStarted && (std::abs(point.x() - _pressPoint.x()) >= DragThreshold ||
                          std::abs(point.y() - _pressPoint.y()) >= DragThreshold)) {
      _dragStarted = true;
      // The first step covers the whole way from the press: if the threshold is crossed 6 pixels
      // away, the camera gets all 6.
      _lastPoint = _pressPoint;
    }
    if (_dragStarted && _input._curveboardDrag) {
      // The curve editor gets the total offset from the press, the camera below only the step
      // since the last move. For a press at x 100 and moves to 110 and 115, the editor gets 10 and
      // 15, the camera 10 and 5.
      if (CCurveboard* curveboard = CCurveboard::GetInstance())
        curveboard->OnCurveboardMouseMoved(point.x() - _pressPoint.x(), point.y() - _pressPoint.y(), flags,
                                           _input._viewManipMode);
      Invalidate();
      return;
    }
    if (_dragStarted) {
      const QRectangle client = CHostServices::GetClientRect();
      // The pointer and client size are set before the camera moves, so that the step is computed
      // with the current position.
      _navigation.SetPointer(_pressPoint.x(), _pressPoint.y(), point.x(), point.y(), client.Width(),
                             client.Height());
      _navigation.CameraOnMouseMoved(point.x() - _lastPoint.x(), point.y() - _lastPoint.y());
      _lastPoint = point;
    }
    // Moves below the threshold end here as well, so nothing is hovered while a navigation press
    // is pending.
    return;
  }
  if (!_input._selectionDrag) {
    if (!(flags & kButtonsHeld)) HoverPick(point);
    return;
  }
  const int d = CRenderEngine::LassoAndRingDetectionDistance;
  if (_lassoMode && !_lassoPoints.empty()) {
    // Closing freehand needs two corners. With only the first one, the pointer is still near the
    // start, and the lasso would close as soon as it began.
    if (_lassoPoints.size() >= 2 && IsWithin(point, _selectionStart, d)) {
      _selectionCurrent = point;
      EvaluateSelection();
      return;
    }
    // Thins out the freehand corners by measuring from the last one recorded. With a distance of
    // 5, x positions 0, 3, 6, 10, 12 record 0, 6 and 12.
    if (!IsWithin(point, _selectionCurrent, d)) {
      _lassoPoints.push_back(point);
      _selectionCurrent = point;
    }
  } else {
    // For a rectangle this is the opposite corner; for a lasso between two presses it is the loose
    // end, which follows the pointer without adding corners.
    _selectionCurrent = point;
  }
  Invalidate();
}

bool CViewGestures::PickObjectUnderMouse(unsigned flags, QPoint point) {
  if (CDataObject* object = PickObject(point, nullptr)) {
    // Control changes only this object's state and leaves the rest selected; a plain click first
    // clears the controllers, then selects the object alone.
    if (flags & FlagControl) {
      Run(CActionToggleObjectSelection::ActionInfo, object);
    } else {
      Run(CActionDeselectAllControllers::ActionInfo, SceneOf(object));
      SelectOnly(object);
    }
    Invalidate();
    return true;
  }
  // A click on nothing deselects only if the preference says so, and the document is checked
  // before the preference node is read. The modifiers are not looked at here.
  CPreferences* preferences = CPreferences::GetOrNot();
  CScene* scene = CCameraNavigation::CurrentScene();
  if (scene && preferences && preferences->GetDocument() &&
      preferences->GetPrefNode<CGeneralPreferences>()->GetDeselectByClickingEmptySpace())
    Run(CActionDeselectAllControllers::ActionInfo, scene);
  return false;
}

void CViewGestures::OnViewLButtonUp(unsigned flags, QPoint point) {
  // Comes first because a curve editor drag opened no camera action and must not reach the click
  // selection below.
  if (EndCurveboardNavigation(point)) return;
  CActionCameraMove::EndAction();
  if (Tool(Left, false, flags, point)) return;
  if (_navigation.GetMode() != CCameraNavigation::ManipNone) {
    // Only an orbit press that never became a drag selects. The test has to precede EndNavigation,
    // which resets the drag flag.
    if (_navigation.GetMode() == CCameraNavigation::ManipOrbit && !_dragStarted)
      PickObjectUnderMouse(flags, point);
    EndNavigation();
    return;
  }
  // An open lasso has corners, so a left release leaves it alone.
  if (_input._selectionDrag && _lassoPoints.empty()) EvaluateSelection();
}

// Selects whole hierarchies for a click with the middle button, the right one or both outer ones;
// a left click goes to PickObjectUnderMouse, which selects single objects.
void CViewGestures::ClickSelect(int button, unsigned flags, QPoint point) {
  CDataObject* object = PickObject(point, nullptr);
  if (!object) return;
  const bool control = (flags & FlagControl) != 0;
  if (button == Middle) {
    // The hierarchies of the object's 3D children instead of its own. Other children (the
    // selection markers among them, which the deselection erases) are left out.
    std::vector<CDataObject*> children;
    // Collected before any command runs, so the loop below does not walk a child list that the
    // deselection is changing.
    for (CDataObject* child : object->GetChildren())
      if (child->IsObject3D()) children.push_back(child);
    // Once, ahead of the loop: inside it, each child would clear the ones selected before it. An
    // object without 3D children ends up only clearing the selection.
    if (!control) Run(CActionDeselectAllControllers::ActionInfo, SceneOf(object));
    for (CDataObject* child : children) {
      if (control)
        Run(CActionToggleHierarchySelection::ActionInfo, child);
      else
        Run(CActionSelectHierarchy::ActionInfo, child);
    }
  } else if (control) {
    Run(CActionToggleHierarchySelection::ActionInfo, object);
  } else {
    Run(CActionDeselectAllControllers::ActionInfo, SceneOf(object));
    Run(CActionSelectHierarchy::ActionInfo, object);
  }
  Invalidate();
}

bool CViewGestures::ReleaseToToolOrNavigation(int button, unsigned flags, QPoint point) {
  if (EndCurveboardNavigation(point)) return true;
  CActionCameraMove::EndAction();
  if (Tool(button, false, flags, point)) return true;
  // False tells the caller that neither the curve editor, a tool nor the navigation owned this
  // release; the middle button then looks after its lasso.
  if (_navigation.GetMode() == CCameraNavigation::ManipNone) return false;
  // Must run before EndNavigation, which clears the flag tested here.
  if (!_dragStarted) ClickSelect(button, flags, point);
  EndNavigation();
  return true;
}

void CViewGestures::OnViewMButtonUp(unsigned flags, QPoint point) {
  if (ReleaseToToolOrNavigation(Middle, flags, point)) return;
  // The lasso stays open: the next middle press adds a corner or closes it.
  if (_input._selectionDrag) _lassoMode = false;
}

void CViewGestures::OnViewRButtonUp(unsigned flags, QPoint point) {
  // The result is not needed: no rectangle or lasso is started with this button, so nothing is
  // left to finish.
  ReleaseToToolOrNavigation(Right, flags, point);
}

void CViewGestures::OnViewLAndRButtonUp(unsigned flags, QPoint point) {
  ReleaseToToolOrNavigation(LeftAndRight, flags, point);
}

void CViewGestures::DrawSelectionOutline() const {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!_input._selectionDrag || !engine) return;
  // Half-transparent white.
  const RGBAi colour{255, 255, 255, 128};
  // The same distance decides when a lasso closes, so the outline is planned with the value that
  // the mouse handling uses.
  const int d = CRenderEngine::LassoAndRingDetectionDistance;
  ::DrawSelectionOutline(*engine, SelectionOutlinePlan(_selectionStart, _selectionCurrent, _lassoPoints, d),
                         colour, d);
}
