#include "render/RenderHost.h"

#include "app/shell/PomeliaApp.h"
#include "render/CustomControlGL.h"

#include <QOpenGLContext>

namespace {

CRenderHostInfo MainWindowHost() {
  CRenderHostInfo info;
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  if (!host) return info;
  info.exists = true;
  info.width = host->width();
  info.height = host->height();
  info.pixelRatio = static_cast<int>(host->devicePixelRatio());
  info.context = host->context();
  info.framebuffer = host->framebufferId(false);
  info.samples = 4;
  if (PomeliaApp* app = PomeliaApp::Get()) app->GetDataFromPerformancesUserChoice(info.samples);
  return info;
}

CRenderHostInfo (*s_provider)() = nullptr;

}  // namespace

CRenderHostInfo GetRenderHostInfo() {
  return s_provider ? s_provider() : MainWindowHost();
}

void SetRenderHostProvider(CRenderHostInfo (*provider)()) {
  s_provider = provider;
}
