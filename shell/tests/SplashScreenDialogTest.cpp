#include "shell/SplashScreenDialog.h"

#include "app/services/AppTools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The pictures the build renders into the resource folder beside the test executable.
QImage ResourceImage(const QString& name) {
  return QImage(apptools::GetResourcePath(name)).convertToFormat(QImage::Format_RGB32);
}

// Sum of absolute channel differences.
int ColourDistance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// A point where the two pictures differ most, so that a blend is visible there.
QPoint MostDifferentPoint(const QImage& a, const QImage& b) {
  QPoint best;
  int bestDistance = -1;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) {
      const int d = ColourDistance(a.pixel(x, y), b.pixel(x, y));
      if (d > bestDistance) bestDistance = d, best = QPoint(x, y);
    }
  return best;
}

TEST(SplashScreenDialog, LightsUpThenFadesOutAndDeletesItself) {
  const QImage base = ResourceImage("SplashScreen.png");
  const QImage lighted = ResourceImage("SplashScreenLighted.png");
  ASSERT_FALSE(base.isNull());
  ASSERT_EQ(base.size(), lighted.size());
  const QPoint probe = MostDifferentPoint(base, lighted);
  ASSERT_GT(ColourDistance(base.pixel(probe), lighted.pixel(probe)), 60) << "the pictures must differ";

  QPointer<SplashScreenDialog> splash = new SplashScreenDialog("SplashScreen.png", "SplashScreenLighted.png");
  EXPECT_EQ(splash->GetPhase(), SplashScreenDialog::PhaseFadeIn);
  EXPECT_EQ(splash->windowOpacity(), 0.0) << "the window starts fully transparent";
  EXPECT_EQ(splash->size(), base.size());
  splash->show();

  // Before the light-up the window shows the base picture.
  const QImage first = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_LE(ColourDistance(first.pixel(probe), base.pixel(probe)), 6);

  QSignalSpy ended(splash.data(), &SplashScreenDialog::animationEnded);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(splash->GetPhase(), SplashScreenDialog::PhaseShown);
  EXPECT_GE(splash->GetLightLevel(), 1.0);
  EXPECT_EQ(splash->windowOpacity(), 1.0);

  // Fully lit: the lighted picture covers the base one.
  const QImage lit = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_LE(ColourDistance(lit.pixel(probe), lighted.pixel(probe)), 6);

  // Shown: the animation waits; nothing is emitted again.
  QTest::qWait(100);
  EXPECT_EQ(splash->GetPhase(), SplashScreenDialog::PhaseShown);

  splash->askClose();
  EXPECT_EQ(splash->GetPhase(), SplashScreenDialog::PhaseCloseRequested);
  QSignalSpy destroyed(splash.data(), &QObject::destroyed);
  ASSERT_TRUE(destroyed.wait(10000));
  EXPECT_TRUE(splash.isNull());
  EXPECT_EQ(ended.count(), 1) << "animationEnded is emitted once";
}

TEST(SplashScreenDialog, MissingPicturesGiveAnEmptySplashThatStillEnds) {
  auto* splash = new SplashScreenDialog("NoSuchPicture.png", "");
  QSignalSpy ended(splash, &SplashScreenDialog::animationEnded);
  ASSERT_TRUE(ended.wait(10000));
  QSignalSpy destroyed(splash, &QObject::destroyed);
  splash->askClose();
  ASSERT_TRUE(destroyed.wait(10000));
}

}  // namespace
