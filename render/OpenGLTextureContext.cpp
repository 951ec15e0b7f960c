/*
 * Renders off screen with multisampling and delivers the picture as an ordinary texture. The
 * constructor builds two framebuffers of equal size: a multisampled one that BeginDraw makes the
 * target, and a single-sample one that EndDraw copies into and whose texture GetTextureID returns.
 * Drawing goes between BeginDraw and EndDraw, and the texture shows it only after EndDraw. The
 * host is asked again at each EndDraw, so later drawing returns to the framebuffer it has at that
 * moment.
 */
#include "render/OpenGLTextureContext.h"

#include "render/FrameClip.h"
#include "render/GLFunctions.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderHost.h"

#include <QDebug>
#include <QOpenGLFunctions_3_3_Core>

COpenGLTextureContext::COpenGLTextureContext(COpenGLRenderEngine* engine, const QRectangle& rect,
                                             unsigned channels, unsigned char flags)
    : _engine(engine), _rect(rect) {
  const CRenderHostInfo host = GetRenderHostInfo();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!host.exists || !gl) return;
  _samples = host.samples;
  // The count ends up at least 1 and within a known limit: 16 host samples with a limit of 8 give
  // 8, and 0 host samples give 1. A limit of 0 means unknown and cuts nothing.
  const int limit = COpenGLRenderEngine::MaxColorTextureSamples();
  if (limit > 0 && _samples > limit) _samples = limit;
  if (_samples < 1) _samples = 1;
  const GLenum format = channels == 15 ? GL_RGBA : channels == 7 ? GL_RGB : 0;
  const GLint internalFormat = channels == 15 ? GL_RGBA8 : channels == 7 ? GL_RGB8 : 0;
  const GLsizei w = rect.Width(), h = rect.Height();

  gl->glGenFramebuffers(1, &_multisampledFramebuffer);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _multisampledFramebuffer);
  gl->glGenTextures(1, &_multisampledTexture);
  gl->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, _multisampledTexture);
  // A framebuffer that mixes a texture with a renderbuffer is complete only if the texture has
  // fixed sample locations (GL_TRUE) and both have the same sample count, so the depth-stencil
  // storage must also use _samples.
  gl->glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, _samples, internalFormat, w, h, GL_TRUE);
  gl->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                             _multisampledTexture, 0);
  if (flags & 1) {
    gl->glGenRenderbuffers(1, &_depthStencil);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH24_STENCIL8, w, h);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  _depthStencil);
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      qWarning() << "ERROR::FRAMEBUFFER:: Framebuffer is not complete!";
  }

  gl->glGenFramebuffers(1, &_resolveFramebuffer);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _resolveFramebuffer);
  gl->glGenTextures(1, &_resolveTexture);
  gl->glBindTexture(GL_TEXTURE_2D, _resolveTexture);
  gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The default minifying filter expects mipmaps and this texture has only level 0, so without
  // this setting it would be incomplete and could not be sampled properly.
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _resolveTexture, 0);
  if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    qWarning() << "ERROR::FRAMEBUFFER:: Intermediate framebuffer is not complete!";
  gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

COpenGLTextureContext::~COpenGLTextureContext() {
  ForgetClearedDepth();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl) return;
  if (_resolveTexture) gl->glDeleteTextures(1, &_resolveTexture);
  if (_multisampledTexture) gl->glDeleteTextures(1, &_multisampledTexture);
  if (_depthStencil) gl->glDeleteRenderbuffers(1, &_depthStencil);
  const CRenderHostInfo host = GetRenderHostInfo();
  if (host.exists) {
    // Deleting a bound framebuffer makes GL fall back to framebuffer 0, which need not be the
    // host's, so the host's is bound first.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    if (_multisampledFramebuffer) gl->glDeleteFramebuffers(1, &_multisampledFramebuffer);
    if (_resolveFramebuffer) gl->glDeleteFramebuffers(1, &_resolveFramebuffer);
  }
}

void COpenGLTextureContext::BeginDraw() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  SuspendFrameClip();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _multisampledFramebuffer);
  gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // The viewport starts at 0, 0 because the texture covers just the rectangle; the rectangle's own
  // position reaches the engine through _frameRect.
  gl->glViewport(0, 0, _rect.Width(), _rect.Height());
  _engine->_frameRect = _rect;
}

void COpenGLTextureContext::EndDraw() {
  const CRenderHostInfo host = GetRenderHostInfo();
  if (!host.exists) return;
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, _multisampledFramebuffer);
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFramebuffer);
  // This blit combines the samples of each pixel into one colour. GL requires source and
  // destination of equal size when resolving samples. Depth and stencil are not copied.
  gl->glBlitFramebuffer(0, 0, _rect.Width(), _rect.Height(), 0, 0, _rect.Width(), _rect.Height(),
                        GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, host.framebuffer);
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.framebuffer);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
  ResumeFrameClip();
}
