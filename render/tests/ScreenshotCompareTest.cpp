// The golden-image comparison itself: tolerance, sizes, and what it writes on failure.
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(ScreenshotCompare, ToleranceAndFailureFiles) {
  QTemporaryDir dir;
  qputenv("POM_SCREENSHOT_DIR", dir.filePath("out").toLocal8Bit());
  QImage golden(20, 10, QImage::Format_ARGB32);
  golden.fill(QColor(100, 100, 100));
  const QString goldenPath = dir.filePath("scene.png");
  ASSERT_TRUE(golden.save(goldenPath));

  QImage close = golden;
  close.setPixelColor(3, 3, QColor(108, 100, 100));  // within the channel tolerance
  EXPECT_TRUE(pomtest::MatchesGolden(close, goldenPath));
  EXPECT_FALSE(QFile::exists(dir.filePath("out/scene.actual.png")));

  QImage off = golden;
  off.setPixelColor(3, 3, QColor(130, 100, 100));
  EXPECT_FALSE(pomtest::MatchesGolden(off, goldenPath));
  // One pixel of 200 may differ when the tolerance allows half a percent.
  EXPECT_TRUE(pomtest::MatchesGolden(off, goldenPath, pomtest::ScreenshotTolerance{8, 0.005}));
  EXPECT_TRUE(QFile::exists(dir.filePath("out/scene.actual.png")));
  EXPECT_TRUE(QFile::exists(dir.filePath("out/scene.diff.png")));
  QFile path(dir.filePath("out/scene.golden-path"));
  ASSERT_TRUE(path.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(path.readAll()), goldenPath);
  EXPECT_EQ(QImage(dir.filePath("out/scene.diff.png")).pixelColor(3, 3), QColor(255, 0, 0));

  EXPECT_FALSE(pomtest::MatchesGolden(golden.scaled(10, 10), goldenPath));
  EXPECT_FALSE(pomtest::MatchesGolden(golden, dir.filePath("missing.png")));
  qunsetenv("POM_SCREENSHOT_DIR");
}

}  // namespace
