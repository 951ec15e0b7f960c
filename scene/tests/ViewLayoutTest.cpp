// The view rectangles of the four layouts computed from the window size, the ratio fit and the
// bottom margin that the visible stacks of the timeline push up.
#include "scene/ViewLayout.h"

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QRectangle& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using viewlayout::ComputeLayoutRects;
using viewlayout::Margins;
using viewlayout::ViewCamera;

constexpr ViewCamera Free{16.f / 9.f, false};
constexpr ViewCamera Kept{16.f / 9.f, true};

TEST(ViewLayoutTest, LayoutsOfAFullHdWindow) {
  const ViewCamera cameras[4] = {Free, Free, Free, Free};
  QRectangle rects[4];

  ComputeLayoutRects(0, 1920, 1080, Margins{}, cameras, rects);
  EXPECT_EQ(rects[0], QRectangle(0, 0, 1919, 1079));

  ComputeLayoutRects(3, 1920, 1080, Margins{}, cameras, rects);
  EXPECT_EQ(rects[0], QRectangle(253, 54, 954, 445));
  EXPECT_EQ(rects[1], QRectangle(961, 54, 1662, 445));
  EXPECT_EQ(rects[2], QRectangle(961, 470, 1662, 861));
  EXPECT_EQ(rects[3], QRectangle(253, 470, 954, 861));

  ComputeLayoutRects(2, 1920, 1080, Margins{}, cameras, rects);
  EXPECT_EQ(rects[0], QRectangle(253, 54, 954, 445));
  EXPECT_EQ(rects[1], QRectangle(961, 54, 1662, 445));
  EXPECT_EQ(rects[2], QRectangle(0, 458, 1919, 869));

  // A camera that keeps its ratio is letter-boxed inside the margins; the small view of layout 1
  // is fitted in the upper right part whatever its camera keeps.
  const ViewCamera animated[2] = {Kept, Free};
  ComputeLayoutRects(1, 1920, 1080, Margins{}, animated, rects);
  EXPECT_EQ(rects[0], QRectangle(254, 63, 1665, 856));
  EXPECT_EQ(rects[1], QRectangle(1050, 102, 1585, 401));
  ComputeLayoutRects(0, 1920, 1080, Margins{}, animated, rects);
  EXPECT_EQ(rects[0], QRectangle(254, 63, 1665, 856));
}

TEST(ViewLayoutTest, QuadrantsFollowTheirOwnCamerasRatio) {
  // A square camera in view 0: the height limits it, so its quadrant narrows to about as wide as
  // high; the other quadrants are unchanged.
  const ViewCamera cameras[4] = {{1.f, false}, Free, Free, Free};
  QRectangle rects[4];
  ComputeLayoutRects(3, 1920, 1080, Margins{}, cameras, rects);
  EXPECT_EQ(rects[0], QRectangle(400, 45, 807, 454));
  EXPECT_EQ(rects[1], QRectangle(961, 54, 1662, 445));
  // Every quadrant of one ratio has the same size.
  for (const QRectangle& r : {rects[1], rects[2]}) {
    EXPECT_EQ(r.Width(), 702);
    EXPECT_EQ(r.Height(), 392);
  }
}

TEST(ViewLayoutTest, TooSmallWindowsGiveEmptyViewsInsteadOfNegativeSizes) {
  const ViewCamera cameras[4] = {Free, Free, Free, Free};
  struct Case {
    int layout;
    int width;
    int height;
  };
  // 512 = left + right + centre: no pixel left; 256 = top + bottom + centre: none either.
  for (const Case& c : {Case{3, 512, 1080}, Case{3, 1920, 256}, Case{2, 100, 100}, Case{3, 0, 0}}) {
    QRectangle rects[4] = {{1, 1, 5, 5}, {1, 1, 5, 5}, {1, 1, 5, 5}, {1, 1, 5, 5}};
    ComputeLayoutRects(c.layout, c.width, c.height, Margins{}, cameras, rects);
    for (int v = 0; v < viewlayout::ViewCount(c.layout); ++v)
      EXPECT_EQ(rects[v], QRectangle(0, 0, -1, -1))
          << c.layout << " " << c.width << "x" << c.height << " " << v;
  }
}

TEST(ViewLayoutTest, RatioFitTakesTheFallbackOnTheSideThatDoesNotLimit) {
  int halfWidth = 0;
  int halfHeight = 0;
  // 1408 / (16/9) is 792 in float arithmetic, below 824: the width limits.
  viewlayout::ComputeViewWidthAndHeight(1408, 824, 16.f / 9.f, 1412, 828, halfWidth, halfHeight);
  EXPECT_EQ(halfWidth, 706);
  EXPECT_EQ(halfHeight, 396);
  // A tall ratio: the height limits and the width is the fitted one.
  viewlayout::ComputeViewWidthAndHeight(1000, 500, 0.5f, 2000, 2000, halfWidth, halfHeight);
  EXPECT_EQ(halfWidth, 125);
  EXPECT_EQ(halfHeight, 1000);
}

TEST(ViewLayoutTest, BottomMarginGrowsWithTheVisibleStacks) {
  EXPECT_EQ(viewlayout::BottomMargin(206, true, 10, 4), 260);
  EXPECT_EQ(viewlayout::BottomMargin(206, true, 2, 4), 206);
  EXPECT_EQ(viewlayout::BottomMargin(206, false, 10, 4), 206);
  EXPECT_EQ(viewlayout::BottomMargin(206, true, 10, 8), 29 * 8 + 144);
}

TEST(ViewLayoutTest, CameraIndexEntriesOfTheViews) {
  const int expected[4][4] = {{0, -1, -1, -1}, {1, 2, -1, -1}, {3, 4, 1, -1}, {5, 6, 7, 8}};
  for (int layout = 0; layout < 4; ++layout)
    for (int view = 0; view < 4; ++view)
      EXPECT_EQ(viewlayout::CreationCamIndexEntry(layout, view), expected[layout][view])
          << layout << " " << view;
  EXPECT_EQ(viewlayout::ViewCamIndexOffset(4), -1);
  EXPECT_EQ(viewlayout::ViewCount(-1), 0);
}

}  // namespace
