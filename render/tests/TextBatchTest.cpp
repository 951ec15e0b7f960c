// A painted line drawn from its kept layout: the same pixels wherever it is painted, also when part
// of it lies outside the target and its glyphs there are left out, and a bounded number of kept
// layouts.
#include "render/tests/RenderFixture.h"

#include "render/OpenGLRenderEngine.h"
#include "render/RenderingFont.h"

#include <QImage>
#include <QString>

namespace {

class TextBatchTest : public RenderFixture {
 protected:
  // The host's frame, top row first.
  static QImage Frame() { return GrabHost().mirrored(false, true); }
};

const RGBAi kBlack{0, 0, 0, 255};
const RGBAi kInk{250, 240, 230, 255};

// Counts the pixels of `moved` that differ from `reference` moved by (dx, dy); pixels moved in from
// outside `reference` must be black. Sets `inked` to the number of inked pixels of `moved`.
int CountMovedDifferences(const QImage& reference, const QImage& moved, int dx, int dy, int& inked) {
  int differences = 0;
  inked = 0;
  for (int y = 0; y < moved.height(); ++y) {
    for (int x = 0; x < moved.width(); ++x) {
      const int rx = x - dx, ry = y - dy;
      const QRgb expected = reference.rect().contains(rx, ry) ? reference.pixel(rx, ry) : qRgba(0, 0, 0, 255);
      const QRgb actual = moved.pixel(x, y);
      if (qRed(actual) != 0) ++inked;
      if (actual != expected) ++differences;
    }
  }
  return differences;
}

TEST_F(TextBatchTest, ALineGivesTheSamePixelsWhereverItIsPaintedAlsoPartlyOutsideTheTarget) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  // Kerned pairs, spaces and glyphs reaching below the line.
  const QString text = QStringLiteral("AVAWAY Wag 40 % To.j");
  const int x0 = 300, y0 = 280;
  _engine->Clear(kBlack);
  const int pen0 = font.PaintText(text, x0, y0, kInk);
  const QImage reference = Frame();
  int referenceInked = 0;
  ASSERT_EQ(CountMovedDifferences(reference, reference, 0, 0, referenceInked), 0);
  ASSERT_GT(referenceInked, 100);

  struct Case {
    const char* what;
    int x, y;
    bool whole;  // the whole line lies inside the target
  };
  const Case cases[] = {
      {"inside, elsewhere", 17, 40, true},
      {"cut by the left edge", -61, 100, false},
      {"cut by the right edge", Width - 70, 200, false},
      {"cut by the top edge", 120, -7, false},
      {"cut by the bottom edge", 200, Height - 9, false},
      {"wholly outside", -400, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _engine->Clear(kBlack);
    const int pen = font.PaintText(text, c.x, c.y, kInk);
    EXPECT_EQ(pen - c.x, pen0 - x0);
    int inked = 0;
    EXPECT_EQ(CountMovedDifferences(reference, Frame(), c.x - x0, c.y - y0, inked), 0);
    if (c.whole) {
      EXPECT_EQ(inked, referenceInked);
    }
  }
  // One layout served every place of the unstretched line.
  EXPECT_EQ(font.GetCachedLayoutCount(), 1u);
}

TEST_F(TextBatchTest, AStretchedLineIsLaidOutForItsPlaceAndKeptLayoutsStayBounded) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  const QString text = QStringLiteral("Stretched AV text");
  _engine->Clear(kBlack);
  const int pen = font.PaintText(text, 31, 50, kInk, 1.37f);
  const QImage first = Frame();
  _engine->Clear(kBlack);
  EXPECT_EQ(font.PaintText(text, 31, 50, kInk, 1.37f), pen);
  EXPECT_EQ(Frame(), first);
  // Stretched positions are sums of rounded products: another start is laid out anew.
  font.PaintText(text, 32, 50, kInk, 1.37f);
  EXPECT_EQ(font.GetCachedLayoutCount(), 2u);

  // Many different texts: the kept layouts are dropped before they pass their bound, and painting
  // goes on giving the same pixels.
  for (int i = 0; i < 3000; ++i) font.PaintText(QString::number(i), 0, 0, kInk);
  EXPECT_LE(font.GetCachedLayoutCount(), 1024u);
  _engine->Clear(kBlack);
  font.PaintText(text, 31, 50, kInk, 1.37f);
  EXPECT_EQ(Frame(), first);
}

}  // namespace
