#pragma once
// Everything that can hold the GL host's mouse capture: the mouse and key handlers. Points are in
// host coordinates; `part` is the client part (or the scroll-bar part for non-client handlers).

#include <QPoint>

class CRenderControl;

class CCaptureInterface {
 public:
  virtual ~CCaptureInterface() = default;
  virtual void OnLButtonDown(unsigned flags, QPoint point, unsigned part);
  virtual void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part);
  virtual void OnLButtonUp(unsigned flags, QPoint point, unsigned part);
  virtual void OnMButtonDown(unsigned flags, QPoint point, unsigned part);
  virtual void OnMButtonUp(unsigned flags, QPoint point, unsigned part);
  virtual void OnRButtonDown(unsigned flags, QPoint point, unsigned part);
  virtual void OnRButtonUp(unsigned flags, QPoint point, unsigned part);
  virtual void OnMouseMove(unsigned flags, QPoint point, unsigned part);
  virtual bool OnMouseWheel(unsigned flags, short delta, QPoint point);
  virtual bool OnKeyDown(int key, int repeatCount, unsigned flags);
  virtual bool OnKeyUp(int key, int repeatCount, unsigned flags);
  virtual void OnLoseCapture();
  virtual bool AcceptsDragAndDrop();
  virtual void OnDragAndDropMouseExitControl();
  // The control this holder belongs to (a scroll bar's control), for the host's clean-up.
  virtual CRenderControl* GetCaptureControl() { return nullptr; }
};
