// Draws one scene of the render engine off-screen and writes it as a PNG, for looking at the
// engine's output and for the golden-image tests.
//
// Usage: toolkit_sandbox --scene NAME --screenshot FILE
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "tools/toolkit_sandbox/Scenes.h"

#include <QCommandLineParser>
#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // A widget application: scenes may build the workspace, which is a widget.
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Draws a render engine scene into a PNG file."));
  parser.addHelpOption();
  const QCommandLineOption scene(QStringLiteral("scene"),
                                 QStringLiteral("Scene to draw: %1.").arg(sandbox::SceneNames().join(", ")),
                                 QStringLiteral("NAME"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("PNG file to write."),
                                      QStringLiteral("FILE"));
  parser.addOption(scene);
  parser.addOption(screenshot);
  parser.process(app);
  const QString name = parser.value(scene);
  const QString file = parser.value(screenshot);
  if (name.isEmpty() || file.isEmpty() || !sandbox::SceneNames().contains(name)) {
    std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
    return 2;
  }
  int width = 0, height = 0;
  sandbox::SceneSize(name, width, height);
  CSandboxHost host(width, height);
  if (!host.IsReady()) {
    std::fprintf(stderr, "toolkit_sandbox: %s\n", qPrintable(host.Error()));
    return 1;
  }
  sandbox::DrawScene(name, host);
  if (!host.SaveScreenshot(file)) {
    std::fprintf(stderr, "toolkit_sandbox: cannot write %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}
