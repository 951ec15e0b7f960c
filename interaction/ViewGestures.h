#pragma once
// The mouse gestures of the 3D views, reached when a mouse event hits no interface control: the
// interactive tool, a rectangle or lasso selection, or camera navigation, in that order; a press
// and release without movement in navigation selects the object under the mouse through the
// selection commands. The gesture state the GL host's routing reads (navigation mode, selection
// drag) is written on its input routing. GUI thread only.

#include <QPoint>

#include <vector>

class CCameraNavigation;
class CControlHost;
class CDataObject;
class CHostInput;
class CScene;

class CViewGestures {
 public:
  // Modifier bits of the flag word.
  enum : unsigned { FlagShift = 4, FlagControl = 8, FlagAlt = 0x8000 };
  // Moves of 5 pixels or more from the press start a drag.
  static constexpr int DragThreshold = 5;

  // `navigation`, `input` and `host` (may be null: no repaint requests, no long-click timer) are
  // not owned and outlive the gestures.
  CViewGestures(CCameraNavigation& navigation, CHostInput& input, CControlHost* host)
      : _navigation(navigation), _input(input), _host(host) {}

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
  // Both buttons together: a tilt; a click selects the hierarchy.
  void OnViewLAndRButtonDown(unsigned flags, QPoint point);
  void OnViewLAndRButtonUp(unsigned flags, QPoint point);
  void OnViewMouseMove(unsigned flags, QPoint point);
  // The click selection of a left click; true when an object was hit.
  bool PickObjectUnderMouse(unsigned flags, QPoint point);

  // The object a selection click at `point` designates through the views of the current scene: a
  // joint first, else any object; a rigid mesh under a joint answers the joint, a skinned mesh
  // nothing. `element` (may be null) receives the picked element.
  static CDataObject* PickObject(QPoint point, unsigned* element);
  // Whether a press with these modifiers starts a rectangle or lasso selection: in the rigging
  // context with a current character, Shift, or Control or Alt with an element selection.
  static bool IsRectangleOrLassoOrRingPickingMode(CScene* scene, bool shift, bool control, bool alt);

  bool IsSelectionDrag() const;
  // The drawn lasso's polygon (empty for a rectangle), its start and its moving point.
  const std::vector<QPoint>& GetLassoPoints() const { return _lassoPoints; }
  QPoint GetSelectionStart() const { return _selectionStart; }
  QPoint GetSelectionCurrent() const { return _selectionCurrent; }
  // Draws the outline of the selection drag in progress (nothing without one), with the render
  // engine's current matrices.
  void DrawSelectionOutline() const;

  // Whether `point` lies within `distance` of `start` (the lasso closes there).
  static bool IsWithin(QPoint point, QPoint start, int distance);

 private:
  // The flag word with Alt (FlagAlt) added when it is held.
  unsigned WithAlt(unsigned flags) const { return _altHeld ? flags | FlagAlt : flags; }
  void Invalidate();
  // The focused view follows every press.
  void UpdateFocusedView(unsigned flags, QPoint point);
  void StartNavigation(int mode, QPoint point);
  void EndNavigation();
  void StartSelection(unsigned flags, QPoint point);
  void CancelSelection();
  void EvaluateSelection();
  void ClickSelect(int button, unsigned flags, QPoint point);
  bool ReleaseToToolOrNavigation(int button, unsigned flags, QPoint point);

  CCameraNavigation& _navigation;
  CHostInput& _input;
  CControlHost* _host;
  bool _altHeld = false;
  bool _navShortcut = false;
  QPoint _selectionStart;
  QPoint _selectionCurrent;
  unsigned _selectionFlags = 0;
  std::vector<QPoint> _lassoPoints;
  bool _lassoMode = false;
  // The navigation drag: the press point, the previous move and whether the drag started.
  bool _dragStarted = false;
  QPoint _pressPoint;
  QPoint _lastPoint;
};
