#pragma once
// The payload of the running drag (the dragged items' handles, in the order the source added them)
// and the control that receives the mouse during it. Sources fill and empty the payload, targets
// read it; the host sets the drop target. A singleton released at exit. GUI thread only.

#include <vector>

class CRenderControl;

class CDragContentManager {
 public:
  // The instance, created empty on first use.
  static CDragContentManager* Get();
  static CDragContentManager* GetOrNot() { return _instance; }
  static void Release();

  std::vector<void*> payload;
  CRenderControl* dropTarget = nullptr;

 private:
  CDragContentManager() = default;
  static CDragContentManager* _instance;
};
