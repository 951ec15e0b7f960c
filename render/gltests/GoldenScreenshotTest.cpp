// Scenes of the render engine drawn by the toolkit_sandbox program, compared with checked-in
// golden images (tools/accept-screenshots.sh accepts a new one after a deliberate change).
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QImage RunSandbox(const QString& scene, QString& error) {
  QTemporaryDir dir;
  const QString file = dir.filePath(scene + ".png");
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  // Mesa unloads its driver before LeakSanitizer's exit check, which then reports what it cannot
  // attribute; the child runs without that check.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  process.setProcessEnvironment(env);
  process.start(QCoreApplication::applicationDirPath() + "/toolkit_sandbox",
                {"--scene", scene, "--screenshot", file});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) {
    error = QString::fromLocal8Bit(process.readAll());
    return QImage();
  }
  return QImage(file);
}

TEST(GoldenScreenshot, Primitives) {
  QString error;
  const QImage image = RunSandbox("primitives", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(320, 200));
  // The swatches keep their channels and the letter drawn into a texture stands upright: its
  // top bar is white where the lower half of the stem's right side is not.
  EXPECT_EQ(image.pixelColor(120, 140), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(155, 140), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(190, 140), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(255, 138), QColor(255, 255, 255));
  EXPECT_NE(image.pixelColor(255, 160), QColor(255, 255, 255));
  EXPECT_TRUE(pomtest::MatchesGolden(
      image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/primitives.png")));
}

TEST(GoldenScreenshot, InterfaceLook) {
  QString error;
  const QImage image = RunSandbox("look", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(480, 360));
  // Channel swatches, and the texture-cached control drawn in its own colours with its child.
  EXPECT_EQ(image.pixelColor(254, 124), QColor(244, 67, 54));
  EXPECT_EQ(image.pixelColor(254, 148), QColor(116, 44, 38));
  EXPECT_EQ(image.pixelColor(430, 250), QColor(109, 109, 107));
  EXPECT_EQ(image.pixelColor(420, 190), QColor(0, 230, 118));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/look.png")));
}

TEST(GoldenScreenshot, Buttons) {
  QString error;
  const QImage image = RunSandbox("buttons", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(1000, 720));
  // The current tab is light, the others dark; the pushed text button is filled light; a missing
  // image shows its red cross; the privacy notice's panel is black.
  EXPECT_EQ(image.pixelColor(250, 22), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(100, 22), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(332, 317), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(198, 392), QColor(244, 67, 54));
  EXPECT_EQ(image.pixelColor(600, 600), QColor(0, 0, 0));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/buttons.png")));
}

TEST(GoldenScreenshot, Dialogs) {
  QString error;
  const QImage image = RunSandbox("dialogs", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(820, 520));
  // The active upper dialog's title band is light, the lower one's black; the folded dialog ends
  // at its title band; the widened dialog reaches past 2.5 standard widths.
  EXPECT_EQ(image.pixelColor(150, 15), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(150, 140), QColor(0, 0, 0));
  EXPECT_NE(image.pixelColor(300, 45), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(795, 15), QColor(0, 0, 0));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/dialogs.png")));
}

TEST(GoldenScreenshot, Prefs) {
  QString error;
  const QImage image = RunSandbox("prefs", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(1120, 640));
  // The picker's grey body lies under the first colour box; the colour page's last but one box
  // shows the next ghosts' red (both right of the window's navigation column); the selected
  // thumbnail's frame is two light pixels wide.
  EXPECT_EQ(image.pixelColor(910, 245), QColor(73, 73, 73));
  EXPECT_EQ(image.pixelColor(785, 310), QColor(242, 54, 41));
  EXPECT_EQ(image.pixelColor(829, 352), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(830, 352), QColor(224, 224, 224));
  EXPECT_NE(image.pixelColor(835, 352), QColor(224, 224, 224));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/prefs.png")));
}

TEST(GoldenScreenshot, Edits) {
  QString error;
  const QImage image = RunSandbox("edits", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(560, 480));
  // The combo's list is open below it with its hot row light; the unchecked box is black inside.
  EXPECT_EQ(image.pixelColor(300, 34), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(378, 49), QColor(0, 0, 0));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/edits.png")));
}

TEST(GoldenScreenshot, Menus) {
  QString error;
  const QImage image = RunSandbox("menus", error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(900, 560));
  // The list's focus row and the tree's selected row are banded in the highlight colour; the drag
  // picture lies over the background at 75 % opacity; the exit dialog's list is black between rows.
  EXPECT_EQ(image.pixelColor(100, 68), QColor(224, 224, 224));
  EXPECT_EQ(image.pixelColor(450, 38), QColor(224, 224, 224));
  EXPECT_NE(image.pixelColor(120, 446), image.pixelColor(300, 446));
  EXPECT_EQ(image.pixelColor(650, 380), QColor(0, 0, 0));
  EXPECT_TRUE(
      pomtest::MatchesGolden(image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/menus.png")));
}

TEST(GoldenScreenshot, UnknownSceneIsRefused) {
  QProcess process;
  process.start(QCoreApplication::applicationDirPath() + "/toolkit_sandbox",
                {"--scene", "nothing", "--screenshot", "/dev/null"});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 2);
}

}  // namespace
