#include "tests/support/ScreenshotCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace pomtest {

QString ScreenshotFolder() {
  const QByteArray configured = qgetenv("POM_SCREENSHOT_DIR");
  if (!configured.isEmpty()) return QString::fromLocal8Bit(configured);
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../screenshots");
}

namespace {

void WriteFailure(const QImage& actual, const QImage& diff, const QString& goldenPath) {
  const QString folder = ScreenshotFolder();
  QDir().mkpath(folder);
  const QString stem = folder + "/" + QFileInfo(goldenPath).completeBaseName();
  actual.save(stem + ".actual.png");
  if (!diff.isNull()) diff.save(stem + ".diff.png");
  QFile path(stem + ".golden-path");
  if (path.open(QIODevice::WriteOnly | QIODevice::Truncate))
    path.write(QFileInfo(goldenPath).absoluteFilePath().toUtf8());
}

}  // namespace

testing::AssertionResult MatchesGolden(const QImage& actualImage, const QString& goldenPath,
                                       const ScreenshotTolerance& tolerance) {
  const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
  const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
  if (golden.isNull()) {
    WriteFailure(actual, QImage(), goldenPath);
    return testing::AssertionFailure() << "no golden image at " << goldenPath.toStdString()
                                       << "; actual written to " << ScreenshotFolder().toStdString();
  }
  if (golden.size() != actual.size()) {
    WriteFailure(actual, QImage(), goldenPath);
    return testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                       << " against golden " << golden.width() << "x" << golden.height();
  }
  QImage diff(actual.size(), QImage::Format_ARGB32);
  long differing = 0;
  int worst = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      const int delta =
          std::max({std::abs(qRed(a[x]) - qRed(g[x])), std::abs(qGreen(a[x]) - qGreen(g[x])),
                    std::abs(qBlue(a[x]) - qBlue(g[x])), std::abs(qAlpha(a[x]) - qAlpha(g[x]))});
      worst = std::max(worst, delta);
      if (delta > tolerance.channel) {
        ++differing;
        d[x] = qRgb(255, 0, 0);
      } else {
        d[x] = qRgb(qGray(g[x]) / 3, qGray(g[x]) / 3, qGray(g[x]) / 3);
      }
    }
  }
  const long allowed = static_cast<long>(tolerance.pixels * actual.width() * actual.height());
  if (differing > allowed) {
    WriteFailure(actual, diff, goldenPath);
    return testing::AssertionFailure()
           << differing << " pixels differ by more than " << tolerance.channel << " (at most " << allowed
           << " may; worst " << worst << ") from " << goldenPath.toStdString()
           << "; actual and diff written to " << ScreenshotFolder().toStdString();
  }
  return testing::AssertionSuccess();
}

}  // namespace pomtest
