/*
 * Looks the host up afresh on each call and keeps no state of its own; the control host holds the
 * capturing tool.
 */
#include "rig/internal/ToolCapture.h"

#include "ui/core/ControlHost.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

namespace {

CControlHost* ViewsHost() {
  // The main host serves only while there is no rendering host.
  CCustomControlGL* host = RenderingGLHost() ? RenderingGLHost() : MainGLHost();
  return host ? host->GetControlHost() : nullptr;
}

}  // namespace

namespace toolcapture {

void Take(CInteractiveUserAction* tool) {
  if (CControlHost* host = ViewsHost()) host->SetCaptureAction(tool);
}

void Release(CInteractiveUserAction* tool) {
  CControlHost* host = ViewsHost();
  // A tool finishing late must not drop the capture another has since taken.
  if (host && host->GetCaptureAction() == tool) host->SetCaptureAction(nullptr);
}

}  // namespace toolcapture
