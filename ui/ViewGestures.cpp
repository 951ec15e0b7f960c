/*
 * Routes mouse presses, moves and releases in a view to the first taker: the active tool, a
 * selection drag, the object under the pointer, a blendshape axis drag or camera navigation. A
 * press records its kind of drag, moves feed it, and the release ends it or, if the pointer hardly
 * moved, treats it as a click. Navigation and selection keep separate state, so handlers test the
 * navigation mode and _selectionDrag to learn what is running. The scene is reached through hooks,
 * and an unset hook counts as not handled, which lets the event pass on. Buttons are numbered 0
 * left, 1 middle, 2 right and 3 left with right.
 */
#include "ui/ViewGestures.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/RenderEngine.h"
#include "ui/CameraNavigation.h"
#include "ui/ControlHost.h"
#include "ui/GLHostHooks.h"
#include "ui/HostServices.h"

#include <algorithm>
#include <cstdlib>

namespace {

const CViewGestureHooks& Hooks() {
  return ViewGestureHooks();
}

void Invalidate() {
  if (Hooks().invalidate) Hooks().invalidate();
}

void Run(const char* name, void* object) {
  if (Hooks().runCommand) Hooks().runCommand(name, object);
}

bool Tool(int button, bool down, unsigned flags, QPoint point) {
  return Hooks().toolHandler && Hooks().toolHandler(button, down, flags, point);
}

bool SelectionMode(unsigned flags) {
  return Hooks().isSelectionMode && Hooks().isSelectionMode((flags & CViewGestures::FlagShift) != 0,
                                                            (flags & CViewGestures::FlagControl) != 0,
                                                            (flags & CViewGestures::FlagAlt) != 0);
}

// Any nonzero interface context counts.
bool AnimationContext() {
  return Hooks().interfaceContext && Hooks().interfaceContext() != 0;
}

bool BlendshapeAxisDrag(unsigned flags, QPoint point, int button) {
  return Hooks().beginBlendshapeAxisDrag && Hooks().beginBlendshapeAxisDrag(flags, point, button);
}

// The object under the point takes the press or release of `button`.
bool ObjectTakes(QPoint point, bool nearby, int button, bool down, unsigned flags) {
  // A null pick, or a handler that declines, returns false so that the caller can try the next
  // candidate.
  void* object = Hooks().viewPick ? Hooks().viewPick(point, nearby) : nullptr;
  return object && Hooks().objectHandler && Hooks().objectHandler(object, button, down, flags, point);
}

}  // namespace

CViewGestureHooks& ViewGestureHooks() {
  static CViewGestureHooks hooks;
  return hooks;
}

bool CViewGestures::IsWithin(QPoint point, QPoint start, int distance) {
  const int dx = point.x() - start.x();
  const int dy = point.y() - start.y();
  // Compares squares, which avoids a root and includes the border: an offset of (3, 4) is within
  // distance 5.
  return dx * dx + dy * dy <= distance * distance;
}

void CViewGestures::UpdateFocusedView(unsigned flags, QPoint point) {
  auto update = GLHostHooks().updateFocusedViewStatus;
  // Repaints only when the hook reports true.
  if (update && update(flags, point)) Invalidate();
}

void CViewGestures::RegenerateLongClickTimer() {
  if (_host) _host->RegenerateLongClickTimer();
}

void CViewGestures::StartNavigation(int mode, QPoint point) {
  // Runs before the early return, so a second button pressed during a drag regenerates the timer
  // too, though it leaves the running drag and its press point alone.
  RegenerateLongClickTimer();
  if (_cycleActive) return;
  _cycleActive = true;
  _dragStarted = false;
  _pressPoint = _lastPoint = point;
  _navigation.BeginDrag(CCameraNavigation::ViewManipMode(mode));
}

void CViewGestures::EndNavigation() {
  _navigation.EndDrag();
  _cycleActive = false;
  _dragStarted = false;
  Invalidate();
}

bool CViewGestures::ButtonDownToToolOrObject(int button, unsigned flags, QPoint point, bool nearby) {
  // The order matters: when the tool takes the press, no object is picked or notified.
  return Tool(button, true, flags, point) || ObjectTakes(point, nearby, button, true, flags);
}

void CViewGestures::StartSelection(unsigned flags, QPoint point) {
  _selectionDrag = true;
  _selectionStart = _selectionCurrent = point;
  // Only the modifier bits are kept; OnViewMouseMove compares them with the current ones to notice
  // a released key.
  _selectionFlags = flags & (FlagShift | FlagControl | FlagAlt);
  Invalidate();
}

void CViewGestures::CancelSelection() {
  _selectionDrag = false;
  _lassoPoints.clear();
  _lassoMode = false;
  Invalidate();
}

void CViewGestures::EvaluateSelection(QPoint end) {
  _selectionDrag = false;
  // Control or Alt keeps the existing selection. Shift alone does not, so both deselect commands
  // run around the pick.
  const bool keep = (_selectionFlags & (FlagControl | FlagAlt)) != 0;
  if (!keep) Run("DeselectAll_NotForCopySkin_Geometry", nullptr);
  if (Hooks().vertexPick) Hooks().vertexPick(_selectionFlags, _selectionStart, end, _lassoPoints);
  // Cleared only after the pick, which receives the lasso outline; an empty outline means a
  // rectangle from start to end.
  _lassoPoints.clear();
  _lassoMode = false;
  if (!keep) Run("DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection", nullptr);
  Invalidate();
}

void CViewGestures::OnViewLButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  flags = WithAlt(flags);
  // Worked out before the shortcut test because the last line needs it in both cases.
  const bool mode = SelectionMode(flags);
  // With the navigation shortcut held, the press goes straight to the camera.
  if (!_navShortcut) {
    if (Tool(0, true, flags, point)) return;
    if (mode) {
      // Remembered from the press, so the release picks curves or vertices by the context in which
      // the drag began.
      _curveboardDrag = AnimationContext();
      _lassoPoints.clear();
      _lassoMode = false;
      StartSelection(flags, point);
      return;
    }
    void* object = Hooks().viewPick ? Hooks().viewPick(point, true) : nullptr;
    if (object && Hooks().objectHandler && Hooks().objectHandler(object, 0, true, flags, point)) {
      // Only an object that took the press and supports long clicks regenerates the timer here.
      if (Hooks().supportsLongClick && Hooks().supportsLongClick(object)) RegenerateLongClickTimer();
      return;
    }
    if (BlendshapeAxisDrag(flags, point, 0)) return;
  }
  // A selection press under the navigation shortcut does nothing.
  if (!mode) StartNavigation(CCameraNavigation::ManipOrbit, point);
}

void CViewGestures::OnViewMButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  flags = WithAlt(flags);
  if (_navShortcut) {
    StartNavigation(CCameraNavigation::ManipPan, point);
    return;
  }
  if (ButtonDownToToolOrObject(1, flags, point, true)) return;
  if (SelectionMode(flags) && !AnimationContext()) {
    _lassoMode = true;
    // The first press opens the lasso with its starting point. Each later press adds a corner, or
    // closes and evaluates the outline when it lands near the start.
    if (_lassoPoints.empty()) {
      StartSelection(flags, point);
      _lassoPoints.push_back(point);
      return;
    }
    _selectionCurrent = point;
    if (!IsWithin(point, _selectionStart, CRenderEngine::LassoAndRingDetectionDistance))
      _lassoPoints.push_back(point);
    else
      EvaluateSelection(point);
    return;
  }
  if (BlendshapeAxisDrag(flags, point, 1)) return;
  StartNavigation(CCameraNavigation::ManipPan, point);
}

void CViewGestures::OnViewRButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  if (!_navShortcut &&
      (ButtonDownToToolOrObject(2, flags, point, false) || BlendshapeAxisDrag(flags, point, 2)))
    return;
  StartNavigation(CCameraNavigation::ManipZoom, point);
}

void CViewGestures::OnViewLAndRButtonDown(unsigned flags, QPoint point) {
  UpdateFocusedView(flags, point);
  // The object near the point first, then the one exactly under it.
  if (!_navShortcut && (Tool(3, true, flags, point) || ObjectTakes(point, true, 3, true, flags) ||
                        ObjectTakes(point, false, 3, true, flags)))
    return;
  StartNavigation(CCameraNavigation::ManipTilt, point);
}

void CViewGestures::OnViewMouseMove(unsigned flags, QPoint point) {
  flags = WithAlt(flags);
  if (_selectionDrag) {
    // Letting go of any modifier held at the start cancels the selection; pressing an extra one
    // does not. A drag begun with Shift and Control ends as soon as either is released.
    const bool shiftReleased = (_selectionFlags & FlagShift) && !(flags & FlagShift);
    const bool controlReleased = (_selectionFlags & FlagControl) && !(flags & FlagControl);
    const bool altReleased = (_selectionFlags & FlagAlt) && !(flags & FlagAlt);
    if (shiftReleased || controlReleased || altReleased) {
      CancelSelection();
      return;
    }
  }
  // Button -1 marks a plain move; a tool that takes it stops both navigation and selection from
  // seeing it.
  if (Tool(-1, false, flags, point)) return;
  if (_cycleActive && _navigation.GetMode() != CCameraNavigation::ManipNone) {
    // The threshold applies to each axis separately. Until it is reached the press still counts as
    // a click, and the camera stays still.
    if (!_dragStarted && (std::abs(point.x() - _pressPoint.x()) >= DragThreshold ||
                          std::abs(point.y() - _pressPoint.y()) >= DragThreshold)) {
      _dragStarted = true;
      // Measuring from the press point means the distance covered below the threshold is not lost:
      // pressed at x 100 and started at x 106, the first move is 6 pixels.
      _lastPoint = _pressPoint;
    }
    if (_dragStarted) {
      const QRectangle client = CHostServices::GetClientRect();
      // Must come before OnMouseMoved, because an animated camera orbits by the whole movement
      // since the press and needs the current pointer.
      _navigation.SetPointer(_pressPoint.x(), _pressPoint.y(), point.x(), point.y(), client.Width(),
                             client.Height());
      _navigation.OnMouseMoved(point.x() - _lastPoint.x(), point.y() - _lastPoint.y());
      _lastPoint = point;
    }
    // Navigation uses up the move even while it is below the threshold.
    return;
  }
  if (!_selectionDrag) return;
  const int d = CRenderEngine::LassoAndRingDetectionDistance;
  if (_lassoMode && !_lassoPoints.empty()) {
    // At least two points are required, since the pointer begins next to the start and would
    // otherwise close the lasso at once.
    if (_lassoPoints.size() >= 2 && IsWithin(point, _selectionStart, d)) {
      _selectionCurrent = point;
      EvaluateSelection(point);
      return;
    }
    // While drawing freehand, _selectionCurrent is the last stored point, so the outline gains a
    // point only after the pointer has moved far enough from it.
    if (!IsWithin(point, _selectionCurrent, d)) {
      _lassoPoints.push_back(point);
      _selectionCurrent = point;
    }
  } else {
    _selectionCurrent = point;
  }
  Invalidate();
}

// Control toggles the object; otherwise it replaces the selection. A click on nothing deselects
// only when the preference is available and set, and returns false.
bool CViewGestures::PickObjectUnderMouse(unsigned flags, QPoint point) {
  void* object = Hooks().pickObject ? Hooks().pickObject(point) : nullptr;
  if (object) {
    if (flags & FlagControl) {
      Run("ToggleObjectSelection", object);
    } else {
      Run("DeselectAllControllers", object);
      Run("SelectObjectArray", object);
    }
    Invalidate();
    return true;
  }
  CPreferences* preferences = CPreferences::GetOrNot();
  if (preferences && preferences->GetDocument() &&
      preferences->GetPrefNode<CGeneralPreferences>()->GetDeselectByClickingEmptySpace())
    Run("DeselectAllControllers", nullptr);
  return false;
}

void CViewGestures::OnViewLButtonUp(unsigned flags, QPoint point) {
  if (Tool(0, false, flags, point)) return;
  // Any running navigation ends here, whichever button began it, but only an orbit that never
  // passed the threshold becomes a click.
  if (_navigation.GetMode() != CCameraNavigation::ManipNone) {
    if (_navigation.GetMode() == CCameraNavigation::ManipOrbit && !_dragStarted)
      PickObjectUnderMouse(flags, point);
    EndNavigation();
    return;
  }
  // A lasso in progress has points and is not evaluated by the left button's release.
  if (_selectionDrag && _lassoPoints.empty()) {
    if (_curveboardDrag) {
      _selectionDrag = false;
      const QPoint a = _selectionStart;
      // The end comes from the last move, not from the release, and is drawn in by one pixel: from
      // (10, 10) to (20, 20) the corners are (10, 10) and (19, 19). The minimum and maximum below
      // put them in order for drags in any direction.
      const QPoint b = _selectionCurrent - QPoint(1, 1);
      if (Hooks().curveRectanglePick)
        Hooks().curveRectanglePick(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                                   QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())), _selectionFlags);
      _curveboardDrag = false;
      Invalidate();
    } else {
      EvaluateSelection(_selectionCurrent);
    }
  }
  // Reached after a finished selection as well, so the object near the pointer still hears the
  // release.
  void* object = Hooks().viewPick ? Hooks().viewPick(point, true) : nullptr;
  if (object && Hooks().objectHandler) Hooks().objectHandler(object, 0, false, flags, point);
}

void CViewGestures::ClickSelect(int button, unsigned flags, QPoint point) {
  void* object = Hooks().pickObject ? Hooks().pickObject(point) : nullptr;
  if (!object) return;
  // The object may take the click itself, which leaves the selection unchanged.
  if (Hooks().objectHandler && Hooks().objectHandler(object, button, false, flags, point)) return;
  const bool control = (flags & FlagControl) != 0;
  // A middle click acts on the hierarchies of the object's children and not on the object itself;
  // right and combined clicks act on the object's own hierarchy.
  if (button == 1) {
    const std::vector<void*> children = Hooks().children ? Hooks().children(object) : std::vector<void*>();
    if (!control) Run("DeselectAllControllers", object);
    for (void* child : children) Run(control ? "ToggleHierarchySelection" : "SelectHierarchy", child);
  } else if (control) {
    Run("ToggleHierarchySelection", object);
  } else {
    Run("DeselectAllControllers", object);
    Run("SelectHierarchy", object);
  }
  Invalidate();
}

// True means the release is used up. False tells the caller to go on to its own selection or
// object handling, which happens when the tool declines and no navigation runs.
bool CViewGestures::ReleaseToToolOrNavigation(int button, unsigned flags, QPoint point) {
  if (Tool(button, false, flags, point)) return true;
  if (_navigation.GetMode() == CCameraNavigation::ManipNone) return false;
  // Must precede EndNavigation, which resets _dragStarted.
  if (!_dragStarted) ClickSelect(button, flags, point);
  EndNavigation();
  return true;
}

void CViewGestures::OnViewMButtonUp(unsigned flags, QPoint point) {
  if (ReleaseToToolOrNavigation(1, flags, point)) return;
  // The lasso stays open with its points kept, but moves stop adding to it. From here the outline
  // grows by single presses, until a new middle press turns freehand drawing on again.
  if (_selectionDrag) _lassoMode = false;
  void* object = Hooks().viewPick ? Hooks().viewPick(point, true) : nullptr;
  if (object && Hooks().objectHandler) Hooks().objectHandler(object, 1, false, flags, point);
}

void CViewGestures::OnViewRButtonUp(unsigned flags, QPoint point) {
  if (ReleaseToToolOrNavigation(2, flags, point)) return;
  // The release also accepts a nearby object, although the press needed one exactly under the
  // point.
  ObjectTakes(point, true, 2, false, flags);
}

void CViewGestures::OnViewLAndRButtonUp(unsigned flags, QPoint point) {
  if (ReleaseToToolOrNavigation(3, flags, point)) return;
  ObjectTakes(point, true, 3, false, flags);
}
