#include "ui/host/CustomControlGL.h"

#include "shell/PomeliaWindow.h"
#include "tests/support/HostSurfaceFormat.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QSurfaceFormat>

namespace {

TEST(CustomControlGL, CreatesACoreContextFromTheDefaultFormatAndPaintsTheViewBackground) {
  const QSurfaceFormat saved = pomtest::UseHostSurfaceFormat();

  // The main window makes the host itself.
  PomeliaWindow window;
  window.init();
  auto* host = qobject_cast<CCustomControlGL*>(window.GetGLHost());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(window.centralWidget(), host);

  QSignalSpy loaded(host, &CCustomControlGL::loaded);
  window.resize(320, 200);
  window.show();
  ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
  EXPECT_EQ(loaded.count(), 1);

  const QSurfaceFormat actual = host->context()->format();
  EXPECT_EQ(actual.profile(), QSurfaceFormat::CoreProfile);
  EXPECT_GE(actual.majorVersion() * 10 + actual.minorVersion(), 33);
  EXPECT_FALSE(CCustomControlGL::GetHardwareInfo().isEmpty());

  // The view background runs from (68, 68, 89) at the top to (25, 29, 51) at the bottom.
  const QImage frame = host->grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  const QRgb middle = frame.pixel(frame.width() / 2, frame.height() / 2);
  EXPECT_NEAR(qRed(middle), (68 + 25) / 2, 3);
  EXPECT_NEAR(qGreen(middle), (68 + 29) / 2, 3);
  EXPECT_NEAR(qBlue(middle), (89 + 51) / 2, 3);

  // An idle host has no work left and plays nothing; teardown deletes it.
  EXPECT_FALSE(host->OnIdle());
  EXPECT_EQ(host->GetPlayMode(), 0);
  window.deInit();
  EXPECT_EQ(window.GetGLHost(), nullptr);
  QSurfaceFormat::setDefaultFormat(saved);
}

}  // namespace
