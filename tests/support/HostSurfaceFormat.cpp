/*
 * Replaces Qt's process-wide default surface format with one built from scratch, so nothing set on
 * the previous default carries over.
 */
#include "tests/support/HostSurfaceFormat.h"

namespace pomtest {

QSurfaceFormat UseHostSurfaceFormat() {
  const QSurfaceFormat previous = QSurfaceFormat::defaultFormat();
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setDepthBufferSize(16);
  QSurfaceFormat::setDefaultFormat(format);
  return previous;
}

}  // namespace pomtest
