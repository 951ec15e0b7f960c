// Leak checking in GL test processes: the OpenGL drivers stay loaded until exit, so that what they
// leave behind is named and suppressed, while leaks of our own code are still reported.
#include "tests/support/EnvOverride.h"
#include "tests/support/GLDrivers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProcess>
#include <QSurfaceFormat>

#include <cstdlib>
#include <memory>

namespace {

TEST(GLLeakCheck, DriverLibrariesAreToldApart) {
  struct Case {
    const char* path;
    bool driver;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
      {"/usr/lib/x86_64-linux-gnu/dri/radeonsi_dri.so", true},
      {"/lib/x86_64-linux-gnu/libGLX_mesa.so.0", true},
      {"/lib/x86_64-linux-gnu/libGLX.so.0", true},
      {"/lib/x86_64-linux-gnu/libGL.so.1", true},
      {"/lib/x86_64-linux-gnu/libEGL_mesa.so.0", true},
      {"/lib/x86_64-linux-gnu/libglapi.so.0", true},
      {"/lib/x86_64-linux-gnu/libgbm.so.1", true},
      {"/lib/x86_64-linux-gnu/libLLVM-15.so.1", true},
      {"/lib/x86_64-linux-gnu/libdrm_amdgpu.so.1", true},
      {"/usr/lib/x86_64-linux-gnu/libgallium-24.2.8.so", true},
      {"libGLX_mesa.so.0", true},
      {"/lib/x86_64-linux-gnu/libQt5Gui.so.5", false},
      {"/lib/x86_64-linux-gnu/libQt5OpenGL.so.5", false},
      {"/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqxcb.so", false},
      {"/lib/x86_64-linux-gnu/libX11.so.6", false},
      {"/lib/x86_64-linux-gnu/libglib-2.0.so.0", false},
      {"build/test/bin/libPomeliaCore.so", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pomtest::IsGLDriverLibrary(c.path), c.driver) << c.path;
}

// Set in the child process of OurLeakIsStillReported only.
constexpr const char* LeakOnPurposeVariable = "POM_TEST_LEAK_ON_PURPOSE";
constexpr int LeakedBytes = 4242;

// Allocates a block and forgets it, as a fault of ours would. Kept out of line so that its name is
// on the stack the leak report shows.
__attribute__((noinline)) void LeakOnPurposeInAGLProcess() {
  char* block = new char[LeakedBytes];
  block[0] = 1;
  asm volatile("" : : "r"(block) : "memory");
}

TEST(GLLeakCheck, TheDriversOfAContextStayLoaded) {
  QOpenGLContext context;
  ASSERT_TRUE(context.create());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  ASSERT_TRUE(context.makeCurrent(&surface));
  context.doneCurrent();
  // The driver was loaded by the context (or by an earlier test, whose end kept it already).
  pomtest::KeepGLDriversLoaded();
  EXPECT_EQ(pomtest::KeepGLDriversLoaded(), 0);  // nothing new loaded since
  if (std::getenv(LeakOnPurposeVariable)) LeakOnPurposeInAGLProcess();
}

#if defined(__SANITIZE_ADDRESS__)
// The test above run again in a process of its own that leaks on purpose and ends normally (the
// display closed, the drivers released): the leak check at exit must report our block and name our
// function, and no frame of the report may lie in an unloaded library.
TEST(GLLeakCheck, OurLeakIsStillReported) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(LeakOnPurposeVariable, "1");
  // Later options win: the leak check runs and ends the process with a known exit code.
  environment.insert("ASAN_OPTIONS",
                     environment.value("ASAN_OPTIONS") + ":detect_leaks=1:abort_on_error=0:exitcode=23");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=GLLeakCheck.TheDriversOfAContextStayLoaded"});
  ASSERT_TRUE(child.waitForStarted(-1)) << child.errorString().toStdString();
  ASSERT_TRUE(child.waitForFinished(-1));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 23) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_TRUE(output.contains(QString("Direct leak of %1 byte(s) in 1 object(s)").arg(LeakedBytes)))
      << output.toStdString();
  EXPECT_TRUE(output.contains("LeakOnPurposeInAGLProcess")) << output.toStdString();
  EXPECT_FALSE(output.contains("<unknown module>")) << output.toStdString();
}
#endif

}  // namespace
