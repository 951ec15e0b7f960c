// The golden-image comparison itself: what it tolerates (rounding, stray anti-aliased pixels), what
// it sees (any text erased, control moved or recoloured in the real goldens), and what it writes on
// failure.
#include "tests/support/EnvOverride.h"
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The folders of checked-in golden images, from the source root.
const char* const kGoldenFolders[] = {"render/tests/data/golden"};

QString GoldenPath(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/") + QLatin1String(name);
}

QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

TEST(ScreenshotCompare, ToleranceClustersAndFailureFiles) {
  QTemporaryDir dir;
  const pomtest::EnvOverride folder("POM_SCREENSHOT_DIR", dir.filePath("out"));
  QImage golden(20, 12, QImage::Format_ARGB32);
  golden.fill(QColor(100, 100, 100));
  const QString goldenPath = dir.filePath("scene.png");
  ASSERT_TRUE(golden.save(goldenPath));

  struct Case {
    const char* what;
    std::vector<QPoint> pixels;  // set to (130, 100, 100)
    bool slight;                 // every pixel first set to (108, 92, 100), 8 off in two channels
    bool passes;
  };
  const Case cases[] = {
      {"every pixel within the channel tolerance", {}, true, true},
      {"one stray pixel", {{3, 3}}, false, true},
      {"three touching pixels, one by its corner", {{3, 3}, {4, 3}, {5, 4}}, false, true},
      {"two groups of three, apart", {{1, 1}, {2, 1}, {3, 1}, {1, 5}, {2, 5}, {3, 5}}, false, true},
      {"four pixels of a diagonal line", {{3, 3}, {4, 4}, {5, 5}, {6, 6}}, false, false},
      {"four in a square at the image's corner", {{18, 10}, {19, 10}, {18, 11}, {19, 11}}, false, false},
      {"a vertical line down the right side", {{19, 0}, {19, 1}, {19, 2}, {19, 3}, {19, 4}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage actual = golden;
    if (c.slight) actual.fill(QColor(108, 92, 100));
    for (const QPoint& p : c.pixels) actual.setPixelColor(p, QColor(130, 100, 100));
    EXPECT_EQ(bool(pomtest::MatchesGolden(actual, goldenPath)), c.passes);
    EXPECT_EQ(QFile::exists(dir.filePath("out/scene.actual.png")), !c.passes);
    if (c.passes) continue;
    // The diff marks the failing group in red over the dimmed golden; the golden-path file names
    // the golden for tools/accept-screenshots.sh.
    const QImage diff(dir.filePath("out/scene.diff.png"));
    EXPECT_EQ(diff.pixelColor(c.pixels.front()), QColor(255, 0, 0));
    EXPECT_EQ(diff.pixelColor(0, 8), QColor(33, 33, 33));
    EXPECT_EQ(ReadFile(dir.filePath("out/scene.golden-path")), goldenPath);
    // A later pass against the same golden takes the failure's files away again, so that
    // accepting the screenshots cannot bring back this picture.
    EXPECT_TRUE(pomtest::MatchesGolden(golden, goldenPath));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/scene.actual.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/scene.diff.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/scene.golden-path")));
  }

  // The message gives the size and place of the largest group; tolerated pixels elsewhere are
  // yellow in the diff.
  QImage twoGroups = golden;
  for (const QPoint& p :
       {QPoint(2, 2), QPoint(12, 4), QPoint(13, 4), QPoint(14, 5), QPoint(14, 6), QPoint(13, 7)})
    twoGroups.setPixelColor(p, QColor(100, 100, 0));
  const testing::AssertionResult result = pomtest::MatchesGolden(twoGroups, goldenPath);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("6 pixels differ by more than 8 (worst 100)"), std::string::npos) << message;
  EXPECT_NE(message.find("in 2 group(s) of touching pixels, 1 of more than 3; the largest, 5 pixels, "
                         "spans x 12..14, y 4..7 (3x4)"),
            std::string::npos)
      << message;
  const QImage diff(dir.filePath("out/scene.diff.png"));
  EXPECT_EQ(diff.pixelColor(13, 7), QColor(255, 0, 0));
  EXPECT_EQ(diff.pixelColor(2, 2), QColor(255, 255, 0));

  // A pass leaves alone the failure files of another golden of the same name.
  QDir().mkpath(dir.filePath("other"));
  ASSERT_TRUE(golden.save(dir.filePath("other/scene.png")));
  EXPECT_TRUE(pomtest::MatchesGolden(golden, dir.filePath("other/scene.png")));
  EXPECT_TRUE(QFile::exists(dir.filePath("out/scene.actual.png")));

  EXPECT_FALSE(pomtest::MatchesGolden(golden.scaled(10, 10), goldenPath));
  EXPECT_FALSE(pomtest::MatchesGolden(golden, dir.filePath("missing.png")));
}

// One change made to a golden image.
struct Edit {
  enum Kind { Erase, Shift, Recolour } kind;
  QRect rect;
  QPoint offset;    // Shift: where the rectangle's content moves
  QColor from, to;  // Recolour: every pixel of colour `from` in the rectangle becomes `to`

  // The area whose pixels the edit may change.
  QRect Area() const { return kind == Shift ? rect | rect.translated(offset) : rect; }
};

Edit Erased(const QRect& rect) {
  return {Edit::Erase, rect, {}, {}, {}};
}
Edit Shifted(const QRect& rect, const QPoint& offset) {
  return {Edit::Shift, rect, offset, {}, {}};
}
Edit Recoloured(const QRect& rect, const QColor& from, const QColor& to) {
  return {Edit::Recolour, rect, {}, from, to};
}

// Fills each row of `rect` with the pixel left of it, as if what the rectangle holds had never been
// drawn on the background or control around it.
void EraseRect(QImage& image, const QRect& rect) {
  ASSERT_GT(rect.left(), 0);
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const QRgb background = image.pixel(rect.left() - 1, y);
    for (int x = rect.left(); x <= rect.right(); ++x) image.setPixel(x, y, background);
  }
}

void Apply(QImage& image, const Edit& edit) {
  switch (edit.kind) {
    case Edit::Erase:
      EraseRect(image, edit.rect);
      break;
    case Edit::Shift: {
      const QImage piece = image.copy(edit.rect);
      EraseRect(image, edit.rect);
      const QPoint to = edit.rect.topLeft() + edit.offset;
      for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x)
          if (image.rect().contains(to + QPoint(x, y))) image.setPixel(to + QPoint(x, y), piece.pixel(x, y));
      break;
    }
    case Edit::Recolour:
      for (int y = edit.rect.top(); y <= edit.rect.bottom(); ++y)
        for (int x = edit.rect.left(); x <= edit.rect.right(); ++x) {
          const QRgb pixel = image.pixel(x, y);
          if (qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)) == edit.from.rgb())
            image.setPixel(x, y, qRgba(edit.to.red(), edit.to.green(), edit.to.blue(), qAlpha(pixel)));
        }
      break;
  }
}

int ChannelContrast(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

long ChangedPixels(const QImage& a, const QImage& b) {
  long changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  return changed;
}

// Small removals, moves and colour changes in the real goldens, each of which a person sees: every
// one must fail the comparison, and the largest differing group it reports lies where the edit was.
TEST(ScreenshotCompare, SeesErasedMovedAndRecolouredParts) {
  QTemporaryDir dir;
  const pomtest::EnvOverride folder("POM_SCREENSHOT_DIR", dir.path());
  const QColor jointGreen(7, 199, 107);
  struct Case {
    const char* what;
    const char* golden;
    std::vector<Edit> edits;
  };
  const Case cases[] = {
      {"log message erased", "host.png", {Erased({217, 574, 72, 13})}},
      {"Skin Atelier's field value erased", "host.png", {Erased({566, 305, 24, 12})}},
      {"document tab title erased", "host.png", {Erased({37, 7, 45, 15})}},
      {"properties window title erased", "host.png", {Erased({26, 279, 88, 14})}},
      {"Tree window help mark erased", "host.png", {Erased({164, 267, 9, 13})}},
      {"properties window moved 2 px right", "host.png", {Shifted({10, 274, 170, 162}, {2, 0})}},
      {"document tab moved 1 px down", "host.png", {Shifted({22, 0, 186, 28}, {0, 1})}},
      {"progress fill 12 levels less red",
       "host.png",
       {Recoloured({405, 574, 150, 13}, QColor(244, 67, 54), QColor(232, 67, 54))}},
      {"foot joint's tripod erased",
       "joints-light.png",
       {Recoloured({300, 494, 20, 18}, QColor(244, 67, 54), jointGreen),
        Recoloured({300, 494, 20, 18}, QColor(0, 230, 118), jointGreen),
        Recoloured({300, 494, 20, 18}, QColor(3, 169, 244), jointGreen)}},
      {"selected joint's axis line erased", "joints-light.png", {Erased({345, 176, 44, 72})}},
      {"foot joint moved 1 px left", "joints-light.png", {Shifted({286, 488, 36, 38}, {-1, 0})}},
      {"icon box cross in another yellow",
       "buttons.png",
       {Recoloured({190, 115, 50, 50}, QColor(255, 228, 0), QColor(255, 212, 0))}},
      {"stamp button erased", "buttons.png", {Erased({191, 285, 11, 11})}},
      {"confirmation's OK moved 1 px right", "buttons.png", {Shifted({87, 604, 18, 10}, {1, 0})}},
      {"check box tick erased", "edits.png", {Erased({372, 14, 12, 10})}},
      {"log warning in another yellow",
       "edits.png",
       {Recoloured({36, 388, 200, 11}, QColor(255, 228, 0), QColor(255, 200, 0))}},
      {"focused dialog's title bar darker",
       "dialogs.png",
       {Recoloured({12, 12, 166, 20}, QColor(224, 224, 224), QColor(212, 212, 212))}},
      {"button text erased", "dialogs.png", {Erased({534, 55, 33, 13})}},
      {"interval's frame count erased", "timeline-row.png", {Erased({246, 16, 13, 10})}},
      {"key cells in another blue",
       "stacker-keys.png",
       {Recoloured({73, 20, 54, 112}, QColor(40, 60, 120), QColor(40, 60, 132))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString goldenPath = GoldenPath(c.golden);
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(golden.isNull()) << c.golden;
    QImage edited = golden;
    QRect area;
    for (const Edit& edit : c.edits) {
      Apply(edited, edit);
      area |= edit.Area();
    }
    ASSERT_GT(ChangedPixels(golden, edited), 0) << "the edit no longer touches the golden";
    EXPECT_FALSE(pomtest::MatchesGolden(edited, goldenPath));
    const pomtest::ScreenshotDifference difference =
        pomtest::CompareScreenshots(edited, golden, pomtest::ScreenshotTolerance());
    EXPECT_TRUE(area.contains(difference.largestBounds))
        << difference.largestCluster << " pixels at " << difference.largestBounds.x() << ","
        << difference.largestBounds.y() << " " << difference.largestBounds.width() << "x"
        << difference.largestBounds.height();
  }
}

// Every golden with a rounding difference in every channel of every pixel, and single pixels along
// its edges anti-aliased differently (half their neighbour's colour), as another rasteriser might:
// each still matches.
TEST(ScreenshotCompare, ToleratesRoundingAndOnePixelAntiAliasingNoise) {
  QTemporaryDir dir;
  const pomtest::EnvOverride folder("POM_SCREENSHOT_DIR", dir.path());
  std::mt19937 random(43);
  std::uniform_int_distribution<int> rounding(-4, 4);
  int goldens = 0;
  for (const char* folderName : kGoldenFolders) {
    const QDir goldenFolder(QStringLiteral(POM_SOURCE_DIR "/") + QLatin1String(folderName));
    for (const QString& name : goldenFolder.entryList({"*.png"}, QDir::Files)) {
      SCOPED_TRACE(name.toStdString());
      ++goldens;
      const QString goldenPath = goldenFolder.filePath(name);
      const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(golden.isNull());
      QImage noisy = golden;
      // Edge pixels on every third row and column, so that no two of them touch: a pixel whose
      // right or lower neighbour differs from it takes their mean colour.
      long edgePixels = 0;
      for (int y = 0; y + 1 < golden.height(); y += 3)
        for (int x = 0; x + 1 < golden.width(); x += 3) {
          const QRgb here = golden.pixel(x, y);
          for (const QRgb next : {golden.pixel(x + 1, y), golden.pixel(x, y + 1)}) {
            if (ChannelContrast(here, next) <= 32) continue;
            ++edgePixels;
            noisy.setPixel(x, y,
                           qRgba((qRed(here) + qRed(next)) / 2, (qGreen(here) + qGreen(next)) / 2,
                                 (qBlue(here) + qBlue(next)) / 2, (qAlpha(here) + qAlpha(next)) / 2));
            break;
          }
        }
      for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
          const QRgb pixel = noisy.pixel(x, y);
          const auto jitter = [&](int channel) { return std::clamp(channel + rounding(random), 0, 255); };
          noisy.setPixel(
              x, y,
              qRgba(jitter(qRed(pixel)), jitter(qGreen(pixel)), jitter(qBlue(pixel)), jitter(qAlpha(pixel))));
        }
      // The noise is there: the edge pixels differ beyond the channel tolerance, one by one.
      const pomtest::ScreenshotDifference difference =
          pomtest::CompareScreenshots(noisy, golden, pomtest::ScreenshotTolerance());
      EXPECT_GT(edgePixels, 10);
      EXPECT_EQ(difference.differingPixels, edgePixels);
      EXPECT_EQ(difference.largestCluster, 1);
      EXPECT_TRUE(pomtest::MatchesGolden(noisy, goldenPath));
    }
  }
  EXPECT_GE(goldens, 16);
}

}  // namespace
