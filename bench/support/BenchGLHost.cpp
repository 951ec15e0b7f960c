#include "bench/support/BenchGLHost.h"

#include "app/workspace/WorkspaceManager.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>

namespace pombench {

CCustomControlGL* StartGLHost(const char* programName, int width, int height) {
  static int argc = 1;
  static char name[64];
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    qstrncpy(name, programName, sizeof(name));
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(16);
    QSurfaceFormat::setDefaultFormat(format);
    new QApplication(argc, argv);
  }
  auto* host = new CCustomControlGL(nullptr);
  host->resize(width, height);
  host->show();
  QElapsedTimer clock;
  clock.start();
  while (!host->IsCreated() && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  CWorkspaceManager::Get()->NewFile();
  return host;
}

}  // namespace pombench
