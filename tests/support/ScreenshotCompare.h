#pragma once

#include <gtest/gtest.h>

#include <QRect>

class QImage;
class QString;

namespace pomtest {

// How far a screenshot may stray from its golden image. llvmpipe draws the same pixels on one Mesa
// version, so the comparison is strict: a pixel may differ a little in every channel (rounding),
// and a few touching pixels may differ more (an anti-aliased edge pixel or a stray glyph fringe),
// but any larger group of differing pixels, such as a text erased, a control moved by a pixel or
// drawn in another colour, is a change of the picture.
struct ScreenshotTolerance {
  // Largest difference of one channel (red, green, blue or alpha) that still counts as the same
  // pixel.
  int channel = 8;
  // Largest number of differing pixels touching one another (sides or corners) that still passes.
  int cluster = 3;
};

// What differs between a screenshot and its golden image of the same size.
struct ScreenshotDifference {
  long differingPixels = 0;    // pixels with a channel off by more than the tolerance
  int worstChannel = 0;        // largest channel difference over the whole image
  int clusters = 0;            // groups of touching differing pixels
  long largestCluster = 0;     // pixels of the largest group
  QRect largestBounds;         // bounding box of the largest group (null when nothing differs)
  long oversizedClusters = 0;  // groups larger than the tolerance allows

  bool Passes() const { return oversizedClusters == 0; }
};

// Compares two images of the same size (any formats; both are read as ARGB32). When `diff` is not
// null it receives a dimmed grey copy of the golden with the pixels of groups over the tolerance in
// red and the tolerated differing pixels in yellow.
ScreenshotDifference CompareScreenshots(const QImage& actual, const QImage& golden,
                                        const ScreenshotTolerance& tolerance, QImage* diff = nullptr);

// Compares `actual` with the PNG at `goldenPath`. On failure (a missing golden included) it writes
// <name>.actual.png, <name>.diff.png (see CompareScreenshots) and <name>.golden-path (the golden's
// path, for tools/accept-screenshots.sh) into the screenshot folder: $POM_SCREENSHOT_DIR, or
// <build>/screenshots beside the test executables' folder; the message gives the size and place
// of the largest group of differing pixels. On success it removes the files an earlier failure
// against the same golden left there, so that they are not accepted later as its new picture.
testing::AssertionResult MatchesGolden(const QImage& actual, const QString& goldenPath,
                                       const ScreenshotTolerance& tolerance = ScreenshotTolerance());

// The folder failures are written to.
QString ScreenshotFolder();

}  // namespace pomtest
