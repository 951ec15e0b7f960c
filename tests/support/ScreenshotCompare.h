#pragma once

#include <gtest/gtest.h>

class QImage;
class QString;

namespace pomtest {

// How far a screenshot may stray from its golden image: software rasterisers (llvmpipe) and
// driver versions differ in anti-aliased edges and rounding.
struct ScreenshotTolerance {
  // Largest difference of one channel that still counts as the same pixel.
  int channel = 8;
  // Fraction of the pixels that may differ by more than that.
  double pixels = 0.002;
};

// Compares `actual` with the PNG at `goldenPath`. On failure (a missing golden included) it writes
// <name>.actual.png, <name>.diff.png (differing pixels in red over a dimmed copy) and
// <name>.golden-path (the golden's path, for tools/accept-screenshots.sh) into the screenshot
// folder: $POM_SCREENSHOT_DIR, or <build>/screenshots beside the test executables' folder.
testing::AssertionResult MatchesGolden(const QImage& actual, const QString& goldenPath,
                                       const ScreenshotTolerance& tolerance = ScreenshotTolerance());

// The folder failures are written to.
QString ScreenshotFolder();

}  // namespace pomtest
