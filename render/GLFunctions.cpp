#include "render/GLFunctions.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

QOpenGLFunctions_3_3_Core* GLF() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return nullptr;
  // The context keeps the resolved table and returns the same one each time.
  auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
  if (gl && !gl->initializeOpenGLFunctions()) return nullptr;
  return gl;
}
