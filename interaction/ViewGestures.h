#pragma once
// The mouse gestures of the 3D views, reached when a mouse event hits no interface control: the
// interactive tool, a rectangle or lasso selection, the 3D object under the press (the gizmo's
// handles), or camera navigation, in that order; a press and release without movement in
// navigation selects the object under the mouse through the selection commands. While a 3D object
// holds the views' capture it hears every move and release. Moves without a button held pick the
// gizmo's hovered handle. The gestures receive the view input of the host's routing they are made
// for, and write the gesture state it reads (navigation mode, selection drag). GUI thread only.

#include "ui/core/ViewInputReceiver.h"

#include <QPoint>

#include <vector>

class CCameraNavigation;
class CControlHost;
class CDataObject;
class CHostInput;
class CObject3D;
class CScene;

class CViewGestures : public CViewInputReceiver {
 public:
  // Modifier bits of the flag word.
  enum : unsigned { FlagShift = 4, FlagControl = 8, FlagAlt = 0x8000 };
  // Moves of 5 pixels or more from the press start a drag.
  static constexpr int DragThreshold = 5;

  // `navigation`, `input` and `host` (may be null: no repaint requests, no long-click timer) are
  // not owned and outlive the gestures.
  // The gestures receive `input`'s view input until they go; the input then receives none.
  CViewGestures(CCameraNavigation& navigation, CHostInput& input, CControlHost* host);
  ~CViewGestures() override;

  // The view input of the routing (CViewInputReceiver), with the keyboard state read from the host.
  void OnViewButtonDown(int button, unsigned flags, QPoint point) override;
  void OnViewButtonUp(int button, unsigned flags, QPoint point) override;
  void OnViewCaptureLost(CDataObject* object) override;
  // Stops receiving the routing's input (the routing is about to go, or other gestures take over).
  void Unregister();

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
  // A move: to the 3D object holding the capture, else the tool, the navigation or the selection
  // drag; without a button held, the hover pick of the gizmo.
  void OnViewMouseMove(unsigned flags, QPoint point) override;
  // The click selection of a left click; true when an object was hit.
  bool PickObjectUnderMouse(unsigned flags, QPoint point) override;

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
  // Ends a Shift-navigation handed to the curve editor (false when none runs).
  bool EndCurveboardNavigation(QPoint point);
  void StartSelection(unsigned flags, QPoint point);
  void CancelSelection();
  void EvaluateSelection();
  void ClickSelect(int button, unsigned flags, QPoint point);
  bool ReleaseToToolOrNavigation(int button, unsigned flags, QPoint point);
  // The 3D object holding the views' capture, or null.
  static CObject3D* CaptureHolder();
  // A press on the object under the point: true when that object took it (`button` 0 left, 1
  // middle).
  bool PressObject(int button, unsigned flags, QPoint point);
  // Writes the gizmo's hovered handle from a pick under the point.
  void HoverPick(QPoint point);

  CCameraNavigation& _navigation;
  CHostInput& _input;
  CControlHost* _host;
  bool _registered = false;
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
