// Embedded scroll bars: position clamping, layout inside and outside the control, thumb geometry,
// page jumps and thumb drags, for both axes.
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/ScrollBar.h"

#include <gtest/gtest.h>

namespace {

// Exercises the scroll bars that a control carries itself, where bar 0 is vertical and bar 1
// horizontal. SetScrollInfo stores position, page and range, and the layout then makes room for
// the bars that are shown. Presses enter through the control's OnNCLButtonDown, whose last
// argument names the part hit, and the new position comes back through OnScroll, which Scrolled
// records. A thumb drag starts the same way, but the bar then takes the capture, so the moves and
// the release go to the bar itself.
class Scrolled : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void OnScroll(int bar, int pos) override {
    lastBar = bar;
    lastPos = pos;
    ++scrolls;
  }
  int lastBar = -1;
  int lastPos = -1;
  int scrolls = 0;
};

class ScrollBars : public testing::Test {
 protected:
  void SetUp() override {
    // Bars are 10 pixels thick and a thumb is at least 6 long; the numbers in the tests below rest
    // on both.
    host.SetScrollBarSizes(10, 6);
    control = new Scrolled(host.GetRoot(), 101);
    control->ModifyStyle(CRenderControl::StyleVScroll | CRenderControl::StyleHScroll, 0);
    // Rectangles include their last pixel, so this control is 100 by 200.
    control->SetLocalRect(QRectangle(0, 0, 99, 199));
  }
  CControlHost host;
  Scrolled* control = nullptr;
};

TEST_F(ScrollBars, PositionIsClamped) {
  // The position is kept between 0 and range - page, so 95 with page 10 of 100 becomes 90. A
  // negative page becomes 0, but one larger than the range is stored as it is. The bar is shown
  // only while the range exceeds the page, so 10 of 10 hides it.
  struct Case {
    int pos, page, range;
    int storedPos, storedPage;
    bool shown;
  } cases[] = {
      {-5, 10, 100, 0, 10, true}, {95, 10, 100, 90, 10, true}, {50, 200, 100, 0, 200, false},
      {5, -3, 100, 5, 0, true},   {7, 10, 10, 0, 10, false},
  };
  for (const Case& k : cases) {
    control->SetScrollInfo(0, k.pos, k.page, k.range, 1);
    EXPECT_EQ(control->GetScrollPos(0), k.storedPos) << k.pos << " " << k.page << " " << k.range;
    EXPECT_EQ(control->GetScrollInfo(0).GetPage(), k.storedPage);
    EXPECT_EQ(control->GetScrollInfo(0).IsShown(), k.shown);
  }
  control->SetScrollInfo(1, 0, 10, 100, 1);
  control->SetScrollPos(1, 1000);
  EXPECT_EQ(control->GetScrollPos(1), 90);
}

TEST_F(ScrollBars, LayoutNarrowsInsideAndWidensOutside) {
  control->SetScrollInfo(0, 0, 10, 100, 1);
  // Inside: the client loses T - 1 (here 9) pixels.
  EXPECT_EQ(control->GetClientRect(), QRectangle(0, 0, 90, 199));
  EXPECT_EQ(control->GetLocalRect(), QRectangle(0, 0, 99, 199));
  control->SetScrollInfo(1, 0, 10, 100, 1);
  // The horizontal bar takes its 9 pixels from the height in the same way: 199 - 9 = 190.
  EXPECT_EQ(control->GetClientRect(), QRectangle(0, 0, 90, 190));

  auto* outside = new Scrolled(host.GetRoot(), 102);
  outside->ModifyStyle(CRenderControl::StyleVScroll | CRenderControl::StyleScrollBarsOutside, 0);
  outside->SetScrollInfo(0, 0, 10, 100, 1);
  outside->SetLocalRect(QRectangle(0, 0, 99, 199));
  EXPECT_EQ(outside->GetClientRect(), QRectangle(0, 0, 99, 199));
  // Outside, the client area keeps its size and the local rectangle grows by the full thickness,
  // 99 + 10 = 109, not by the 9 that an inside bar takes.
  EXPECT_EQ(outside->GetLocalRect(), QRectangle(0, 0, 109, 199));

  // With bit 15 the base leaves the vertical bar's room to the subclass.
  auto* own = new Scrolled(host.GetRoot(), 103);
  own->ModifyStyle(CRenderControl::StyleVScroll | CRenderControl::StyleOwnVScroll, 0);
  own->SetScrollInfo(0, 0, 10, 100, 1);
  own->SetLocalRect(QRectangle(0, 0, 99, 199));
  EXPECT_EQ(own->GetClientRect(), QRectangle(0, 0, 99, 199));
}

TEST_F(ScrollBars, ThumbGeometry) {
  // The thumb covers the page's share of the track: 200 * 10 / 100 = 20. A page of 1 would give 2,
  // so the minimum applies in the next line.
  EXPECT_EQ(VScrollBar::ThumbLength(10, 100, 200, 6), 20);
  EXPECT_EQ(VScrollBar::ThumbLength(1, 100, 200, 6), 6);  // the minimum
  EXPECT_EQ(VScrollBar::ThumbOffset(0, 10, 100, 200, 20), 0);
  EXPECT_EQ(VScrollBar::ThumbOffset(90, 10, 100, 200, 20), 180);
  // The offset spreads the 180 free pixels (200 - 20) over the 90 possible positions: 45 * 180 /
  // 90 = 90.
  EXPECT_EQ(VScrollBar::ThumbOffset(45, 10, 100, 200, 20), 90);

  control->SetScrollInfo(0, 90, 10, 100, 1);
  control->SetLocalRect(QRectangle(0, 0, 99, 199));  // track 200 pixels
  const QRectangle thumb = control->GetScrollInfo(0).GetThumbRect();
  // The bar starts one pixel past the client area's right edge at 90 and is 10 wide, so it ends at
  // 100, one beyond the local rectangle.
  EXPECT_EQ(control->GetScrollInfo(0).GetBarRect(), QRectangle(91, 0, 100, 199));
  EXPECT_EQ(thumb, QRectangle(91, 180, 100, 199));
}

TEST_F(ScrollBars, PageJumpsAndThumbDrags) {
  // A page jump moves one less than a page, so one line of the old view stays visible.
  EXPECT_EQ(VScrollBar::PageJump(20, 10, 40), 29);  // below the middle: + page - 1
  EXPECT_EQ(VScrollBar::PageJump(20, 10, 10), 11);  // above: + 1 - page

  control->SetScrollInfo(0, 20, 10, 100, 1);
  VScrollBar& bar = control->GetScrollInfo(0);
  // Track part (0) near the bottom.
  control->OnNCLButtonDown(0, QPoint(95, 190), 0);
  EXPECT_EQ(control->lastBar, 0);
  EXPECT_EQ(control->lastPos, 29);
  control->OnNCLButtonDown(0, QPoint(95, 0), 0);
  // The jump back starts from 29: 29 + 1 - 10 = 20.
  EXPECT_EQ(control->GetScrollPos(0), 20);
  control->SetScrollPos(0, 2);
  control->OnNCLButtonDown(0, QPoint(95, 0), 0);
  // 2 + 1 - 10 would be -7.
  EXPECT_EQ(control->GetScrollPos(0), 0);  // clamped

  // Thumb drag: 200 track, 20 thumb: 180 pixels cover positions 0 to 90.
  control->OnNCLButtonDown(0, QPoint(95, 5), 1);
  EXPECT_TRUE(bar.IsDragging());
  EXPECT_EQ(host.GetCapture(), &bar);
  bar.OnMouseMove(0, QPoint(95, 5 + 90), 0);
  // Only the distance from the press at y 5 counts: 90 pixels * 90 / 180 = 45.
  EXPECT_EQ(control->GetScrollPos(0), 45);
  bar.OnMouseMove(0, QPoint(95, 5 + 1000), 0);
  EXPECT_EQ(control->GetScrollPos(0), 90);
  bar.OnLButtonUp(0, QPoint(), 0);
  EXPECT_FALSE(bar.IsDragging());
  EXPECT_EQ(host.GetCapture(), nullptr);

  // The horizontal bar works on x and reports bar 1.
  control->SetScrollInfo(1, 0, 10, 100, 1);
  // Part 2 is the horizontal track. The click lies right of the thumb's middle, so position 0
  // jumps to 0 + 10 - 1 = 9.
  control->OnNCLButtonDown(0, QPoint(80, 195), 2);
  EXPECT_EQ(control->lastBar, 1);
  EXPECT_EQ(control->GetScrollPos(1), 9);
}

TEST_F(ScrollBars, AThumbAsLongAsItsTrackDoesNotMove) {
  // A minimum length of 500 exceeds the 200 pixel track, so the thumb has no free pixels to travel
  // and a drag cannot be turned into a position; the old one, 5, has to stay.
  host.SetScrollBarSizes(10, 500);
  control->SetScrollInfo(0, 5, 10, 100, 1);
  VScrollBar& bar = control->GetScrollInfo(0);
  control->OnNCLButtonDown(0, QPoint(95, 5), 1);
  bar.OnMouseMove(0, QPoint(95, 100), 0);
  EXPECT_EQ(control->GetScrollPos(0), 5);
  bar.OnLoseCapture();
}

}  // namespace
