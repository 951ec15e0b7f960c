#include "shell/AllocatorSettings.h"
#include "shell/PomeliaApp.h"

#include <QLoggingCategory>
#include <QSurfaceFormat>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// Program entry: the allocator's settings the launcher gave, names, the one OpenGL
// surface format of the process, high-DPI scaling, then the application object. A start with a
// file argument while an instance runs hands the file over and ends; every other start runs the
// event loop.
int PomeliaMain(int argc, char** argv) {
  if (pomshell::TakeProgramAllocatorSettings()) qCInfo(lcShell) << "allocator settings in effect";
  QCoreApplication::setOrganizationName(QStringLiteral("Veltrisko"));
  QCoreApplication::setApplicationName(QStringLiteral("Pomelia"));

  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setDepthBufferSize(16);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(0);
  format.setStencilBufferSize(0);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setOption(QSurfaceFormat::DeprecatedFunctions);
  format.setColorSpace(QSurfaceFormat::sRGBColorSpace);
  format.setSamples(0);
  QSurfaceFormat::setDefaultFormat(format);

  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

  PomeliaApp app(argc, argv);
  if (app.IsHandOverProcess() && app.HandOver()) return 0;
  return app.exec();
}
