#pragma once
// The mouse gestures of the 3D views, reached when a mouse event hits no interface control: the
// interactive tool, the object under the mouse, a rectangle or lasso selection, or camera
// navigation, in that order; a press and release without movement in navigation selects. The
// scene, its objects and the selection commands are reached through CViewGestureHooks (tests
// record what they are asked). GUI thread only.

#include <QPoint>

#include <vector>

class CCameraNavigation;
class CControlHost;

// What the gestures ask of the scene, the objects and the commands. Objects are opaque pointers
// that the scene hands out. Every hook may be left null; the gesture then goes on to the next
// receiver (or selects nothing).
struct CViewGestureHooks {
  // Whether a press with these modifiers starts a rectangle or lasso selection.
  bool (*isSelectionMode)(bool shift, bool control, bool alt) = nullptr;
  // The current interface context: 0 rigging, 1 animation.
  int (*interfaceContext)() = nullptr;
  // The active interactive tool's handler of `button` (0 left, 1 middle, 2 right, 3 both), press
  // or release (`down`), or of a move (button -1); true when it took the event.
  bool (*toolHandler)(int button, bool down, unsigned flags, QPoint point) = nullptr;
  // The object under the point (`nearby`: the view pick that also finds objects near it), or
  // null; the object's handler of a press or release; true when it took it.
  void* (*viewPick)(QPoint point, bool nearby) = nullptr;
  bool (*objectHandler)(void* object, int button, bool down, unsigned flags, QPoint point) = nullptr;
  // Whether `object` answers long presses (the move-rotate-scale manipulator).
  bool (*supportsLongClick)(void* object) = nullptr;
  // Starts dragging the axis of the blendshape face controller under the point with `button`
  // (0 left, 1 middle, 2 right); true when a drag started. The release ends it.
  bool (*beginBlendshapeAxisDrag)(unsigned flags, QPoint point, int button) = nullptr;
  // The object a click selects (a skinned mesh answers its joint), or null.
  void* (*pickObject)(QPoint point) = nullptr;
  // The direct children of `object` that are 3D objects, in order.
  std::vector<void*> (*children)(void* object) = nullptr;
  // Runs the selection command `name` with `object` (null: the current scene) as its parameter.
  void (*runCommand)(const char* name, void* object) = nullptr;
  // Selects or deselects the vertices inside the rectangle from `start` to `end` or the polygon
  // `lasso`, according to `flags`.
  void (*vertexPick)(unsigned flags, QPoint start, QPoint end, const std::vector<QPoint>& lasso) = nullptr;
  // Curve-key rectangle selection in the animation context.
  void (*curveRectanglePick)(QPoint topLeft, QPoint bottomRight, unsigned flags) = nullptr;
  // Requests a repaint.
  void (*invalidate)() = nullptr;
  // The skin workshop's "FrontBackSelect": the selection outline is drawn in the X channel's
  // colour instead of white.
  bool (*frontBackSelect)() = nullptr;
};

CViewGestureHooks& ViewGestureHooks();

class CViewGestures {
 public:
  // Modifier bits of the flag word.
  enum : unsigned { FlagShift = 4, FlagControl = 8, FlagAlt = 0x8000 };
  // Moves of 5 pixels or more from the press start a drag.
  static constexpr int DragThreshold = 5;

  // `navigation` and `host` (may be null: no long-click timer) are not owned and outlive the
  // gestures.
  explicit CViewGestures(CCameraNavigation& navigation, CControlHost* host = nullptr)
      : _navigation(navigation), _host(host) {}

  // The keyboard state the flag word does not carry, given before each event: Alt held, and the
  // navigation shortcut held (presses then go straight to camera navigation).
  void SetKeyState(bool altHeld, bool navigationShortcut) {
    _altHeld = altHeld;
    _navShortcut = navigationShortcut;
  }

  void OnViewLButtonDown(unsigned flags, QPoint point);
  void OnViewLButtonUp(unsigned flags, QPoint point);
  void OnViewMButtonDown(unsigned flags, QPoint point);
  void OnViewMButtonUp(unsigned flags, QPoint point);
  void OnViewRButtonDown(unsigned flags, QPoint point);
  void OnViewRButtonUp(unsigned flags, QPoint point);
  // Both buttons together: object handlers first, else a tilt; a click selects the hierarchy.
  void OnViewLAndRButtonDown(unsigned flags, QPoint point);
  void OnViewLAndRButtonUp(unsigned flags, QPoint point);
  void OnViewMouseMove(unsigned flags, QPoint point);
  // The click selection of a left click; true when an object was hit.
  bool PickObjectUnderMouse(unsigned flags, QPoint point);

  bool IsSelectionDrag() const { return _selectionDrag; }
  // The drawn lasso's polygon (empty for a rectangle), its start and its moving point.
  const std::vector<QPoint>& GetLassoPoints() const { return _lassoPoints; }
  QPoint GetSelectionStart() const { return _selectionStart; }
  QPoint GetSelectionCurrent() const { return _selectionCurrent; }

  // Whether `point` lies within `distance` of `start` (the lasso closes there).
  static bool IsWithin(QPoint point, QPoint start, int distance);

 private:
  // The flag word with Alt (FlagAlt) added when it is held.
  unsigned WithAlt(unsigned flags) const { return _altHeld ? flags | FlagAlt : flags; }
  // The focused view follows every press.
  void UpdateFocusedView(unsigned flags, QPoint point);
  void RegenerateLongClickTimer();
  void StartNavigation(int mode, QPoint point);
  void EndNavigation();
  bool ButtonDownToToolOrObject(int button, unsigned flags, QPoint point, bool nearby);
  void StartSelection(unsigned flags, QPoint point);
  void CancelSelection();
  void EvaluateSelection(QPoint end);
  void ClickSelect(int button, unsigned flags, QPoint point);
  bool ReleaseToToolOrNavigation(int button, unsigned flags, QPoint point);

  CCameraNavigation& _navigation;
  CControlHost* _host;
  bool _altHeld = false;
  bool _navShortcut = false;
  bool _selectionDrag = false;
  QPoint _selectionStart;
  QPoint _selectionCurrent;
  unsigned _selectionFlags = 0;
  std::vector<QPoint> _lassoPoints;
  bool _lassoMode = false;
  bool _curveboardDrag = false;
  // The mouse cycle of a navigation drag: the press point and whether the drag started.
  bool _cycleActive = false;
  bool _dragStarted = false;
  QPoint _pressPoint;
  QPoint _lastPoint;
};
