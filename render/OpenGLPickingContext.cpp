/*
 * Wraps an off-screen framebuffer whose colour and depth renderbuffers are made in the constructor
 * and freed in the destructor. Between BeginDraw and EndDraw, drawing goes to it instead of the
 * host's framebuffer. BeginDraw also hands its rectangle to the engine, which measures later
 * scissor boxes against it.
 */
#include "render/OpenGLPickingContext.h"

#include "render/FrameClip.h"
#include "render/GLFunctions.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderHost.h"

#include <QOpenGLFunctions_3_3_Core>

COpenGLPickingContext::COpenGLPickingContext(COpenGLRenderEngine* engine, const QRectangle& rect)
    : _engine(engine), _rect(rect) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl) return;
  gl->glGenFramebuffers(1, &_framebuffer);
  gl->glGenRenderbuffers(1, &_colorBuffer);
  gl->glGenRenderbuffers(1, &_depthBuffer);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  gl->glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
  gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, rect.Width(), rect.Height());
  gl->glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
  gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rect.Width(), rect.Height());
  gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
  gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
}

COpenGLPickingContext::~COpenGLPickingContext() {
  // OpenGL may give the deleted framebuffer's name to a new one, which the engine's record of
  // cleared depth would then mistake for this target and skip a clear it needs.
  ForgetClearedDepth();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl) return;
  gl->glDeleteRenderbuffers(1, &_depthBuffer);
  gl->glDeleteRenderbuffers(1, &_colorBuffer);
  gl->glDeleteFramebuffers(1, &_framebuffer);
}

void COpenGLPickingContext::BeginDraw() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
  gl->glViewport(0, 0, _rect.Width(), _rect.Height());
  // SetScissorRect flips and offsets boxes by this rectangle; an old frame's size would misplace
  // them.
  _engine->_frameRect = _rect;
}

void COpenGLPickingContext::EndDraw() {
  const CRenderHostInfo host = GetRenderHostInfo();
  if (!host.exists) return;
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, host.framebuffer);
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.framebuffer);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
}
