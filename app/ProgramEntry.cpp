#include <QApplication>
#include <QMainWindow>

// Program entry: starts Qt and shows the main window.
int PomeliaMain(int argc, char** argv) {
  QApplication::setOrganizationName("Veltrisko");
  QApplication::setApplicationName("Pomelia");
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Pomelia");
  window.showMaximized();
  return app.exec();
}
