// The test machine's X server (xvfb-run) must give the OpenGL 3.3 core context the interface is
// drawn with; every GL test below relies on it.
#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>

namespace {

TEST(GLContext, CoreProfile33IsAvailable) {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);

  QOpenGLContext context;
  context.setFormat(format);
  ASSERT_TRUE(context.create());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  ASSERT_TRUE(context.makeCurrent(&surface));

  const QSurfaceFormat actual = context.format();
  EXPECT_GE(actual.majorVersion() * 10 + actual.minorVersion(), 33);
  EXPECT_EQ(actual.profile(), QSurfaceFormat::CoreProfile);
  auto* gl = context.versionFunctions<QOpenGLFunctions_3_3_Core>();
  ASSERT_NE(gl, nullptr);
  EXPECT_TRUE(gl->initializeOpenGLFunctions());
  context.doneCurrent();
}

}  // namespace
