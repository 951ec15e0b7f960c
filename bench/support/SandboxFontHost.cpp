/*
 * Creates one off-screen host with its fonts on the first call and returns it from then on.
 */
#include "bench/support/SandboxFontHost.h"

#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/HostServices.h"

#include <memory>
#include <vector>

namespace benchsupport {

CSandboxHost* SandboxFontHost(int width, int height) {
  // Held by a pointer that is never deleted, so the fonts are not destroyed during program exit.
  static std::vector<std::unique_ptr<CRenderingFont>>* fonts =
      new std::vector<std::unique_ptr<CRenderingFont>>;
  static CSandboxHost* host = [width, height] {
    auto* h = new CSandboxHost(width, height);
    CHostServices::MakeInterfaceFonts(*fonts);
    // The rectangle's edges are inclusive: a width of 1280 spans 0 to 1279.
    CHostServices::SetClientRect(QRectangle(0, 0, width - 1, height - 1));
    h->BeginFrame();
    return h;
  }();
  return host;
}

}  // namespace benchsupport
