/*
 * Judges a screenshot in two steps: each pixel is marked as differing or not, then the marked
 * pixels are gathered into touching groups, and only the size of a group decides the result.
 * MatchesGolden loads the golden, rules out a missing or differently sized one, and runs that
 * comparison. A failure leaves its files under the golden's base name in the screenshot folder,
 * and a later pass against the same golden clears them.
 */
#include "tests/support/ScreenshotCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pomtest {

QString ScreenshotFolder() {
  const QByteArray configured = qgetenv("POM_SCREENSHOT_DIR");
  if (!configured.isEmpty()) return QString::fromLocal8Bit(configured);
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../screenshots");
}

namespace {

// Goldens "a/menu.png" and "b/menu.png" share the stem "menu", so the recorded golden path is what
// tells whose failure the files belong to.
QString FailureStem(const QString& goldenPath) {
  return ScreenshotFolder() + "/" + QFileInfo(goldenPath).completeBaseName();
}

void WriteFailure(const QImage& actual, const QImage& diff, const QString& goldenPath) {
  QDir().mkpath(ScreenshotFolder());
  const QString stem = FailureStem(goldenPath);
  actual.save(stem + ".actual.png");
  // Without a comparison there is no diff, and one left by an earlier run would not belong to the
  // new actual image.
  if (diff.isNull())
    QFile::remove(stem + ".diff.png");
  else
    diff.save(stem + ".diff.png");
  QFile path(stem + ".golden-path");
  if (path.open(QIODevice::WriteOnly | QIODevice::Truncate))
    path.write(QFileInfo(goldenPath).absoluteFilePath().toUtf8());
}

// Removes what an earlier failure against this golden wrote: the actual image of a run that has
// since been mended must not become the golden when the failures of other tests are accepted.
void RemoveStaleFailure(const QString& goldenPath) {
  const QString stem = FailureStem(goldenPath);
  QFile path(stem + ".golden-path");
  // Without the record nothing shows which golden the files came from, so they are left alone.
  if (!path.open(QIODevice::ReadOnly)) return;
  const QString recorded = QString::fromUtf8(path.readAll());
  path.close();
  if (recorded != QFileInfo(goldenPath).absoluteFilePath()) return;  // another golden of that name
  QFile::remove(stem + ".actual.png");
  QFile::remove(stem + ".diff.png");
  QFile::remove(stem + ".golden-path");
}

// The largest of the four channel differences, not their sum: (10, 20, 30, 255) against (12, 15,
// 30, 255) gives 5.
int ChannelDelta(QRgb a, QRgb g) {
  return std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)),
                   std::abs(qBlue(a) - qBlue(g)), std::abs(qAlpha(a) - qAlpha(g))});
}

}  // namespace

ScreenshotDifference CompareScreenshots(const QImage& actualImage, const QImage& goldenImage,
                                        const ScreenshotTolerance& tolerance, QImage* diff) {
  // The golden's rows are read with the actual image's width and height, so a caller must rule out
  // other sizes first, as MatchesGolden does.
  assert(actualImage.size() == goldenImage.size());
  const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
  const QImage golden = goldenImage.convertToFormat(QImage::Format_ARGB32);
  const int width = actual.width();
  const int height = actual.height();
  ScreenshotDifference result;

  // 0: same pixel; 1: differing, not yet grouped; 2: grouped.
  std::vector<uint8_t> state(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const int delta = ChannelDelta(a[x], g[x]);
      result.worstChannel = std::max(result.worstChannel, delta);
      // The limit itself still passes: with a tolerance of 8, a delta of 8 is the same pixel and 9
      // is a differing one.
      if (delta > tolerance.channel) {
        state[size_t(y) * width + x] = 1;
        ++result.differingPixels;
      }
    }
  }

  // Groups of pixels touching by a side or a corner, each walked from its first pixel in reading
  // order; the pixels of groups over the tolerance are marked for the diff image.
  std::vector<uint8_t> oversized(diff ? state.size() : 0, 0);
  std::vector<int> stack;
  std::vector<int> members;
  for (size_t start = 0; start < state.size(); ++start) {
    if (state[start] != 1) continue;
    ++result.clusters;
    members.clear();
    stack.assign(1, int(start));
    // A pixel is marked as it goes onto the stack, here and below, not as it comes off. Otherwise
    // several neighbours could push it and the group would count it more than once.
    state[start] = 2;
    QRect bounds;
    while (!stack.empty()) {
      const int index = stack.back();
      stack.pop_back();
      members.push_back(index);
      // Undoes y * width + x: at width 100, index 250 is x 50, y 2.
      const int x = index % width;
      const int y = index / width;
      // Uniting with the initial null rectangle gives the pixel's own, so the first pixel needs no
      // special case.
      bounds |= QRect(x, y, 1, 1);
      // Visits the 3x3 block around the pixel, cut off at the image's edges; the pixel itself is
      // in it but is already marked 2. A corner pixel thus looks at 4 positions, an inner one at
      // 9.
      for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
          const int neighbour = ny * width + nx;
          if (state[size_t(neighbour)] != 1) continue;
          state[size_t(neighbour)] = 2;
          stack.push_back(neighbour);
        }
    }
    const long size = long(members.size());
    // Strictly larger, so among groups of equal size the one met first in reading order keeps the
    // bounds.
    if (size > result.largestCluster) {
      result.largestCluster = size;
      result.largestBounds = bounds;
    }
    // With a tolerance of 3, a group of 3 pixels passes and one of 4 fails the image, however many
    // small groups there are.
    if (size > tolerance.cluster) {
      ++result.oversizedClusters;
      if (diff)
        for (int index : members) oversized[size_t(index)] = 1;
    }
  }

  if (diff) {
    *diff = QImage(actual.size(), QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(diff->scanLine(y));
      for (int x = 0; x < width; ++x) {
        const size_t index = size_t(y) * width + x;
        // Must come before the test of `state`, which is nonzero for tolerated and oversized
        // pixels alike and would paint both yellow.
        if (oversized[index])
          d[x] = qRgb(255, 0, 0);
        else if (state[index])
          d[x] = qRgb(255, 255, 0);
        else
          d[x] = qRgb(qGray(g[x]) / 3, qGray(g[x]) / 3, qGray(g[x]) / 3);
      }
    }
  }
  return result;
}

testing::AssertionResult MatchesGolden(const QImage& actualImage, const QString& goldenPath,
                                       const ScreenshotTolerance& tolerance) {
  const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
  // A file that is absent or cannot be decoded loads as a null image, and converting that keeps it
  // null, so both cases end in the branch below.
  const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
  if (golden.isNull()) {
    WriteFailure(actual, QImage(), goldenPath);
    return testing::AssertionFailure() << "no golden image at " << goldenPath.toStdString()
                                       << "; actual written to " << ScreenshotFolder().toStdString();
  }
  // Has to precede CompareScreenshots, which requires equal sizes; no diff can be drawn here, so a
  // null one is passed.
  if (golden.size() != actual.size()) {
    WriteFailure(actual, QImage(), goldenPath);
    return testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                       << " against golden " << golden.width() << "x" << golden.height();
  }
  QImage diff;
  const ScreenshotDifference difference = CompareScreenshots(actual, golden, tolerance, &diff);
  if (!difference.Passes()) {
    WriteFailure(actual, diff, goldenPath);
    const QRect& box = difference.largestBounds;
    return testing::AssertionFailure()
           << difference.differingPixels << " pixels differ by more than " << tolerance.channel << " (worst "
           << difference.worstChannel << ") from " << goldenPath.toStdString() << " in "
           << difference.clusters << " group(s) of touching pixels, " << difference.oversizedClusters
           << " of more than " << tolerance.cluster << "; the largest, " << difference.largestCluster
           << " pixels, spans x " << box.left() << ".." << box.right() << ", y " << box.top() << ".."
           << box.bottom() << " (" << box.width() << "x" << box.height()
           << "); actual and diff (red: those groups) written to " << ScreenshotFolder().toStdString();
  }
  // Reached only on a pass, when files from an earlier failure no longer describe the picture.
  RemoveStaleFailure(goldenPath);
  return testing::AssertionSuccess();
}

}  // namespace pomtest
