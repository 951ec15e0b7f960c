/*
 * Creates an OpenGL context without a window and lets the render engine draw into a framebuffer
 * object of fixed size. The context, surface, framebuffer and size are kept at file scope because
 * the engine asks for them through a plain function, so only one host can exist at a time. A scene
 * calls BeginFrame before drawing, and the result is read back with SaveScreenshot or Grab while
 * the host is alive.
 */
#include "tools/toolkit_sandbox/SandboxHost.h"

#include "render/Img.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "ui/core/HostServices.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

QOpenGLContext* s_context = nullptr;
QOffscreenSurface* s_surface = nullptr;
QOpenGLFramebufferObject* s_fbo = nullptr;
int s_width = 0;
int s_height = 0;

// Built afresh on each call, so it follows the current state: before a context exists, exists is
// false, and without a framebuffer object the handle is 0.
CRenderHostInfo SandboxInfo() {
  CRenderHostInfo info;
  info.exists = s_context != nullptr;
  info.width = s_width;
  info.height = s_height;
  info.pixelRatio = 1;
  info.context = s_context;
  info.framebuffer = s_fbo ? s_fbo->handle() : 0;
  info.samples = 4;
  return info;
}

}  // namespace

// Each failure stores a message and returns with _ready still false, leaving the destructor to
// clean up what was made so far. The other methods use the framebuffer without checking, so
// callers must test IsReady first.
CSandboxHost::CSandboxHost(int width, int height) : _width(width), _height(height) {
  s_width = width;
  s_height = height;
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  s_context = new QOpenGLContext();
  s_context->setFormat(format);
  s_surface = new QOffscreenSurface();
  if (!s_context->create()) {
    _error = QStringLiteral("no OpenGL context");
    return;
  }
  // Uses the format the context really obtained, not the requested one, so that surface and
  // context are compatible.
  s_surface->setFormat(s_context->format());
  s_surface->create();
  const QSurfaceFormat actual = s_context->format();
  // Version 3.3 becomes 33 and 4.6 becomes 46, so newer contexts pass and 3.2 is refused.
  if (!s_context->makeCurrent(s_surface) || actual.majorVersion() * 10 + actual.minorVersion() < 33) {
    _error = QStringLiteral("no OpenGL 3.3 core context");
    return;
  }
  QOpenGLFramebufferObjectFormat fboFormat;
  fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  fboFormat.setInternalTextureFormat(GL_RGBA8);
  s_fbo = new QOpenGLFramebufferObject(width, height, fboFormat);
  // Installed before the engine is first used, since the engine learns its context and framebuffer
  // from this function.
  SetRenderHostProvider(&SandboxInfo);
  s_fbo->bind();
  CRenderEngine* engine = CRenderEngine::Get();
  engine->GetGLContext(nullptr);
  CShaderManager* shaders = CShaderManager::Get();
  if (!shaders || !shaders->GetProgram(CShaderManager::DefaultShaderColor)) {
    _error = QStringLiteral("the interface programs did not build:\n") +
             CShaderManager::_sShadersCompilationErrors.join(QString());
    return;
  }
  _ready = true;
}

// Textures, shaders, the engine and the framebuffer hold OpenGL objects, so they are released
// while the context is current; the surface and context go last. After a failed context creation
// makeCurrent returns false and this part is skipped.
CSandboxHost::~CSandboxHost() {
  if (s_context && s_context->makeCurrent(s_surface)) {
    CTextureManager::Release(nullptr);
    CShaderManager::Release(nullptr);
    CRenderEngine::Release();
    delete s_fbo;
    s_fbo = nullptr;
    s_context->doneCurrent();
  }
  SetRenderHostProvider(nullptr);
  delete s_surface;
  s_surface = nullptr;
  delete s_context;
  s_context = nullptr;
}

void CSandboxHost::BeginFrame() {
  s_fbo->bind();
  CRenderEngine* engine = CRenderEngine::Get();
  // Clears any texture target left selected, so that drawing goes to the host framebuffer.
  engine->_currentContext = nullptr;
  engine->SetViewport(QRectangle(0, 0, _width - 1, _height - 1), false);
  // Top and bottom are swapped to make y grow downwards: with a height of 200, y = 0 is the top
  // edge and y = 200 the bottom.
  engine->SetProjectionMatrix(glm::ortho(0.f, float(_width), float(_height), 0.f, -1.f, 1.f));
  engine->SetViewMatrix(glm::mat4(1.f));
  engine->EnableBlend(true);
  // Alpha accumulates towards opaque, so screenshots stay opaque over the opaque clear.
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha, EBlendFactor::One,
                       EBlendFactor::OneMinusSrcAlpha);
}

bool CSandboxHost::SaveScreenshot(const QString& path) {
  std::vector<uint8_t> pixels(size_t(_width) * _height * 4);
  auto* gl = s_context->versionFunctions<QOpenGLFunctions_3_3_Core>();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, s_fbo->handle());
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows arrive bottom first and are passed on in that order.
  gl->glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return CImg::Save32BitsPngToFile(path, unsigned(_width), unsigned(_height), pixels.data());
}

QImage CSandboxHost::Grab() {
  // OpenGL keeps the bottom row first; the image starts with the top row.
  return s_fbo->toImage(true);
}

// Draws at once, so the frame must already have been begun. Controls obtain their fonts through
// CHostServices, which is why the caller has to keep the returned vector.
std::vector<std::unique_ptr<CRenderingFont>> CSandboxHost::BeginInterfaceScene() {
  using E = CInterfaceDrawEngine;
  const QRectangle frame(0, 0, _width - 1, _height - 1);
  E::Get()->DrawBackGradient(frame, false, E::colorBackTop, E::colorBackBottom);
  std::vector<std::unique_ptr<CRenderingFont>> fonts;
  CHostServices::MakeInterfaceFonts(fonts);
  CHostServices::SetClientRect(frame);
  return fonts;
}
