// Common main of every test executable: a private home folder, a QApplication, then GoogleTest.
#include "tests/support/GLDrivers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace pomtest {
void SetTestHome(const QString& home);
}

// Leaks that Qt's platform plugins and system libraries leave behind at exit; they are not ours
// and cannot be freed by the tests. Debian's assimp leaks the keys of the shape-weight animations it
// reads from FBX files.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen\nleak:libqxcb\nleak:QScreen\nleak:QWindowSystemInterface\nleak:libfontconfig\n"
         "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libGLX_mesa\nleak:libgallium\nleak:swrast_dri\n"
         "leak:libQt5XcbQpa\nleak:QGuiApplicationPrivate::createPlatformIntegration\nleak:libassimp.so\n";
}

namespace {

// After each test, keeps the OpenGL drivers it loaded loaded until exit, so that what they leave
// behind is named (and suppressed above) instead of showing as "<unknown module>".
class KeepGLDrivers : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { pomtest::KeepGLDriversLoaded(); }
  void OnTestProgramEnd(const testing::UnitTest&) override { pomtest::KeepGLDriversLoaded(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  QTemporaryDir home(QDir::tempPath() + "/pomelia-test-XXXXXX");
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
  setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pomtest::SetTestHome(home.path());

  testing::UnitTest::GetInstance()->listeners().Append(new KeepGLDrivers);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Veltrisko");
  QApplication::setApplicationName("Pomelia");
  return RUN_ALL_TESTS();
}
