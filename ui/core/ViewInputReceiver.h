#pragma once
// What the host's input routing hands to the 3D views: the mouse events that no control and no
// modal control takes, and the loss of the views' capture. The views' gestures implement it and
// register with the host's input (CHostInput::SetViewReceiver). GUI thread only.

#include <QPoint>

class CDataObject;

class CViewInputReceiver {
 public:
  virtual ~CViewInputReceiver() = default;
  // `button`: CHostInput::EButton (0 left, 1 middle, 2 right, 3 left and right together).
  virtual void OnViewButtonDown(int button, unsigned flags, QPoint point) = 0;
  virtual void OnViewButtonUp(int button, unsigned flags, QPoint point) = 0;
  virtual void OnViewMouseMove(unsigned flags, QPoint point) = 0;
  // The buttons were released outside the widget while a 3D object held the views' capture; the
  // capture is already cleared.
  virtual void OnViewCaptureLost(CDataObject* object) = 0;
  // The click selection of the object under `point`, as a left click would make it (a tool that
  // holds the mouse asks for it); true when an object was hit. Base: nothing is picked.
  virtual bool PickObjectUnderMouse(unsigned /*flags*/, QPoint /*point*/) { return false; }
};
