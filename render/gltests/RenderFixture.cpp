/*
 * Gives each render engine test a real OpenGL 3.3 core context and an offscreen framebuffer, so
 * drawn pixels can be read back without a window. The context, surface and framebuffer are built
 * once per suite and shared through file-level statics, while the engine is fetched before each
 * test and released after it. TestHost reports those statics as the host, so the setters change
 * only what it answers on its next call.
 */
#include "render/gltests/RenderFixture.h"

#include "render/OpenGLRenderEngine.h"
#include "render/RenderHost.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "render/TextureManager.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

QOpenGLContext* s_context = nullptr;
QOffscreenSurface* s_surface = nullptr;
QOpenGLFramebufferObject* s_fbo = nullptr;
int s_pixelRatio = 1;
int s_samples = 4;
bool s_exists = true;

CRenderHostInfo TestHost() {
  CRenderHostInfo info;
  info.exists = s_exists;
  info.width = RenderFixture::Width;
  info.height = RenderFixture::Height;
  info.pixelRatio = s_pixelRatio;
  info.context = s_context;
  info.framebuffer = s_fbo ? s_fbo->handle() : 0;
  info.samples = s_samples;
  return info;
}

}  // namespace

testing::AssertionResult SameColor(const RGBAi& e, const RGBAi& a) {
  if (e.r == a.r && e.g == a.g && e.b == a.b && e.a == a.a) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected (" << int(e.r) << ", " << int(e.g) << ", " << int(e.b)
                                     << ", " << int(e.a) << ") got (" << int(a.r) << ", " << int(a.g) << ", "
                                     << int(a.b) << ", " << int(a.a) << ")";
}

void RenderFixture::SetUpTestSuite() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  s_context = new QOpenGLContext();
  s_context->setFormat(format);
  ASSERT_TRUE(s_context->create());
  s_surface = new QOffscreenSurface();
  s_surface->setFormat(s_context->format());
  s_surface->create();
  // The framebuffer object below is created in the current context, so this has to succeed first.
  ASSERT_TRUE(s_context->makeCurrent(s_surface));
  QOpenGLFramebufferObjectFormat fboFormat;
  fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  fboFormat.setInternalTextureFormat(GL_RGBA8);
  s_fbo = new QOpenGLFramebufferObject(Width, Height, fboFormat);
  SetRenderHostProvider(&TestHost);
}

void RenderFixture::TearDownTestSuite() {
  // The provider goes first because it reports the objects deleted below. The framebuffer is then
  // deleted while its context still exists.
  SetRenderHostProvider(nullptr);
  delete s_fbo;
  s_fbo = nullptr;
  if (s_context) s_context->doneCurrent();
  delete s_surface;
  s_surface = nullptr;
  delete s_context;
  s_context = nullptr;
}

void RenderFixture::SetUp() {
  ASSERT_NE(s_context, nullptr);
  ASSERT_TRUE(s_context->makeCurrent(s_surface));
  // The setters write statics that outlive a test, so the defaults are restored here.
  s_pixelRatio = 1;
  s_samples = 4;
  s_exists = true;
  s_fbo->bind();
  _engine = static_cast<COpenGLRenderEngine*>(CRenderEngine::Get());
  _engine->GetGLContext(nullptr);
  ASSERT_NE(CShaderManager::Get(), nullptr);
  _engine->_currentContext = nullptr;
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  _engine->EnableBlend(false);
  _engine->Clear(RGBAi{0, 0, 0, 255});
}

void RenderFixture::TearDown() {
  CTextureManager::Release(nullptr);
  CShaderManager::Release(nullptr);
  CRenderEngine::Release();
  _engine = nullptr;
}

// Changes the reported ratio only; the framebuffer keeps its Width x Height pixels.
void RenderFixture::SetPixelRatio(int ratio) {
  s_pixelRatio = ratio;
}

// The provider stays installed; only the exists flag it reports changes.
void RenderFixture::SetRenderHostProviderForTest(bool exists) {
  s_exists = exists;
}

void RenderFixture::SetSamples(int samples) {
  s_samples = samples;
}

QOpenGLFunctions_3_3_Core* RenderFixture::GL() {
  return s_context->versionFunctions<QOpenGLFunctions_3_3_Core>();
}

unsigned RenderFixture::HostFramebuffer() {
  return s_fbo->handle();
}

// Takes y from the top, while OpenGL counts rows from the bottom: in a target 600 high, y 0 reads
// row 599. It reads whichever framebuffer is bound for reading.
RGBAi RenderFixture::ReadPixel(int x, int y, int targetHeight) {
  unsigned char p[4] = {0, 0, 0, 0};
  GL()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL()->glReadPixels(x, targetHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return RGBAi{p[0], p[1], p[2], p[3]};
}

QImage RenderFixture::GrabHost() {
  GL()->glBindFramebuffer(GL_FRAMEBUFFER, s_fbo->handle());
  // Without the flip, image row 0 is the bottom row of the framebuffer, unlike y in ReadPixel.
  return s_fbo->toImage(false);
}

// Bottom is h and top is 0, so one unit is one pixel with (0, 0) at the upper left when the
// viewport is w x h.
void RenderFixture::PixelProjection(int w, int h) {
  _engine->SetProjectionMatrix(glm::ortho(0.f, float(w), float(h), 0.f, -1.f, 1.f));
  _engine->SetViewMatrix(glm::mat4(1.0f));
}

// The uniform goes to the program in use, hence activation first. The matrix is a snapshot, so set
// the matrices before calling this.
void RenderFixture::Activate(int program) {
  CShaderManager::Get()->GetProgram(static_cast<CShaderManager::EProgram>(program))->Activate();
  const glm::mat4 mvp = _engine->ComputeModelViewProjectionMatrix();
  GL()->glUniformMatrix4fv(_engine->GetUniformLocation("modelViewProjectionMatrix"), 1, GL_FALSE,
                           glm::value_ptr(mvp));
}
