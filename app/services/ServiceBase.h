#pragma once

class CFileObject;

// A service watches every command from outside, to keep derived data consistent with what the
// command changed. The action manager drives it through CServiceManager, always on the GUI thread:
// OnBeforeAction before an action runs, OnEndAction at the end of each step of a mouse-driven
// action (once per open document), OnFinalizeAction when the action is closed.
class CServiceBase {
 public:
  CServiceBase() = default;
  CServiceBase(const CServiceBase&) = delete;
  CServiceBase& operator=(const CServiceBase&) = delete;
  virtual ~CServiceBase();

  virtual void OnBeforeAction() {}
  virtual void OnEndAction(CFileObject* document) = 0;
  virtual void OnFinalizeAction() {}
};
