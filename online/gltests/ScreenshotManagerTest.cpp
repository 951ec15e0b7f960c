// Window captures into numbered files, taken by a separate process from a real window under Xvfb.
#include "online/ScreenshotManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Each test gets a fixture of its own, so the folder starts empty and the numbering of a new
// manager can be checked from 1.
class Screenshots : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(QString::fromLatin1(ScreenshotManager::CaptureProgram)).isExecutable())
        << "no capture program (package imagemagick)";
    _window.resize(160, 90);
    _window.setStyleSheet(QStringLiteral("background: rgb(200, 40, 40)"));
    _window.show();
    QElapsedTimer clock;
    clock.start();
    while (!_window.isVisible() && clock.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    // A visible widget need not be painted yet. These rounds let the window system's events and
    // the first paint through before a capture.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(_dir.isValid());
  }
  // The window system's own identifier, which is valid in the separate capture process too, unlike
  // a widget pointer.
  unsigned long long Id() { return static_cast<unsigned long long>(_window.winId()); }

  QWidget _window;
  QTemporaryDir _dir;
};

TEST_F(Screenshots, FoldersGetOneSeparatorAndAreMade) {
  // No separator at the end, one already there, and a nested path whose parent folders do not
  // exist yet either.
  struct Case {
    QString given, stored;
  } cases[] = {
      {_dir.filePath("a"), _dir.filePath("a") + "/"},
      {_dir.filePath("b") + "/", _dir.filePath("b") + "/"},
      {_dir.filePath("c/d/e"), _dir.filePath("c/d/e") + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    ScreenshotManager manager(c.given, QStringLiteral("shot"), true);
    EXPECT_EQ(manager.GetFolder(), c.stored);
    EXPECT_TRUE(QFileInfo(c.stored).isDir());
  }
}

TEST_F(Screenshots, NumberedCapturesHaveTheWindowsSize) {
  ScreenshotManager manager(_dir.path(), QStringLiteral("screenshot"), true);
  manager.SaveScreen(Id(), QString());
  // The counter belongs to the manager and not to the prefix: the second capture gets number 2
  // although it is the first with "pre_".
  manager.SaveScreen(Id(), QStringLiteral("pre_"));
  const QImage first(_dir.filePath("screenshot1.png"));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(160, 90));
  // The centre pixel must have the style sheet's colour, which an image of the right size but
  // without the window's content would fail.
  EXPECT_EQ(QColor(first.pixel(80, 45)), QColor(200, 40, 40));
  EXPECT_FALSE(QImage(_dir.filePath("pre_screenshot2.png")).isNull());
}

TEST_F(Screenshots, WithoutNumberingEachCaptureReplacesTheLast) {
  ScreenshotManager manager(_dir.path(), QStringLiteral("screen"), false);
  manager.SaveScreen(Id(), QString());
  // The new size tells the captures apart: a file still 160 by 90 would be the first one, not
  // replaced.
  _window.resize(120, 70);
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  manager.SaveScreen(Id(), QString());
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"screen.png"});
  EXPECT_EQ(QImage(_dir.filePath("screen.png")).size(), QSize(120, 70));
}

TEST_F(Screenshots, AnEmptyFolderWritesInTheCurrentOne) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(_dir.path()));
  ScreenshotManager manager(QString(), QStringLiteral("here"), true);
  // The empty folder must stay empty. A separator added to it would give "/", the root folder.
  EXPECT_EQ(manager.GetFolder(), QString());
  manager.SaveScreen(Id(), QString());
  // Restored before the last check, so that later tests do not run inside a temporary folder that
  // is removed with this fixture.
  QDir::setCurrent(previous);
  EXPECT_FALSE(QImage(_dir.filePath("here1.png")).isNull());
}

}  // namespace
