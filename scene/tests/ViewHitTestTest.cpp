// Which view of a layout lies under a window point, how the focus follows presses, the tolerance
// block read around a missed pick, and the mapping of a picked identifier to an object and element.
#include "scene/ViewHitTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The views of a layout at 1920 x 1080 with the base margins: layout 1 (full view and the small
// view inset in it), layout 2 (two views over the curve editor's area), layout 3 (four quadrants).
std::vector<CPomeliaView> Views(int layout) {
  std::vector<QRectangle> rects;
  if (layout == 1) rects = {{0, 0, 1919, 1079}, {1050, 102, 1585, 401}};
  if (layout == 2) rects = {{253, 54, 954, 445}, {961, 54, 1662, 445}, {0, 458, 1919, 869}};
  if (layout == 3)
    rects = {{253, 54, 954, 445}, {961, 54, 1662, 445}, {961, 470, 1662, 861}, {253, 470, 954, 861}};
  std::vector<CPomeliaView> views;
  for (size_t i = 0; i < rects.size(); ++i)
    views.emplace_back(static_cast<unsigned>(i), rects[i], nullptr, -1);
  views.front().m_focused = true;
  return views;
}

int Focused(const std::vector<CPomeliaView>& views) {
  int focused = -1;
  for (const CPomeliaView& view : views)
    if (view.m_focused) {
      EXPECT_EQ(focused, -1) << "two views hold the focus";
      focused = static_cast<int>(view.m_viewIndex);
    }
  return focused;
}

TEST(ViewHitTest, CurveEditorAreaIsNoViewButLiesUnderThePoint) {
  std::vector<CPomeliaView> views = Views(2);
  const QPoint inCurves(100, 600);
  int index = 42;
  EXPECT_FALSE(viewhit::IsInViews(views, 2, inCurves, index));
  EXPECT_EQ(index, 42);
  EXPECT_FALSE(viewhit::UpdateFocusedViewStatus(views, 2, 0, 0, inCurves));
  EXPECT_EQ(Focused(views), 0);
  ASSERT_NE(viewhit::GetViewUnderPos(views, inCurves), nullptr);
  EXPECT_EQ(viewhit::GetViewUnderPos(views, inCurves)->m_viewIndex, 2u);
  // The same rectangle in another layout is an ordinary view.
  EXPECT_TRUE(viewhit::IsInViews(views, 3, inCurves, index));
  EXPECT_EQ(index, 2);
}

TEST(ViewHitTest, PointsBetweenViewsAndInsideThem) {
  const std::vector<CPomeliaView> views = Views(3);
  const struct {
    QPoint point;
    int view;  // -1: none
  } cases[] = {
      {{253, 54}, 0},  {{954, 445}, 0},  {{955, 100}, -1}, {{961, 54}, 1},   {{1662, 861}, 2},
      {{300, 861}, 3}, {{300, 862}, -1}, {{252, 100}, -1}, {{600, 450}, -1},
  };
  for (const auto& c : cases) {
    int index = -1;
    EXPECT_EQ(viewhit::IsInViews(views, 3, c.point, index), c.view != -1)
        << c.point.x() << "," << c.point.y();
    EXPECT_EQ(index, c.view) << c.point.x() << "," << c.point.y();
  }
}

TEST(ViewHitTest, SmallViewWinsTheFocusAndAlonePicks) {
  std::vector<CPomeliaView> views = Views(1);
  const QPoint inSmall(1100, 200), inLargeOnly(100, 900);
  EXPECT_TRUE(viewhit::UpdateFocusedViewStatus(views, 1, 0, 0, inSmall));
  EXPECT_EQ(Focused(views), 1);
  EXPECT_EQ(viewhit::GetViewUnderPos(views, inSmall)->m_viewIndex, 1u);
  EXPECT_FALSE(viewhit::ViewTakesPartInPick(views, 1, 0, inSmall));
  EXPECT_TRUE(viewhit::ViewTakesPartInPick(views, 1, 1, inSmall));
  EXPECT_TRUE(viewhit::ViewTakesPartInPick(views, 1, 0, inLargeOnly));
  EXPECT_FALSE(viewhit::ViewTakesPartInPick(views, 1, 1, inLargeOnly));
  // In the four-view layout view 0 is no large view: it picks wherever it holds the point.
  const std::vector<CPomeliaView> quad = Views(3);
  EXPECT_TRUE(viewhit::ViewTakesPartInPick(quad, 3, 0, QPoint(300, 100)));
  EXPECT_FALSE(viewhit::ViewTakesPartInPick(quad, 3, 7, QPoint(300, 100)));
}

TEST(ViewHitTest, ModifiedPressKeepsTheFocusOnlyInTheAnimationContext) {
  const QPoint inView2(1000, 500);
  for (unsigned flags : {0x4u, 0x8u, 0x8000u, 0x800Cu}) {
    std::vector<CPomeliaView> animation = Views(3);
    EXPECT_FALSE(viewhit::UpdateFocusedViewStatus(animation, 3, 1, flags, inView2)) << flags;
    EXPECT_EQ(Focused(animation), 0) << flags;
    std::vector<CPomeliaView> rigging = Views(3);
    EXPECT_TRUE(viewhit::UpdateFocusedViewStatus(rigging, 3, 0, flags, inView2)) << flags;
    EXPECT_EQ(Focused(rigging), 2) << flags;
  }
  // A plain press moves it in both contexts; other flag bits do not count as modifiers.
  std::vector<CPomeliaView> views = Views(3);
  EXPECT_TRUE(viewhit::UpdateFocusedViewStatus(views, 3, 1, 0x1, inView2));
  EXPECT_EQ(Focused(views), 2);
}

TEST(ViewHitTest, PressInTheFocusedViewOrOutsideChangesNothing) {
  std::vector<CPomeliaView> views = Views(3);
  views[0].m_focused = false;
  views[3].m_focused = true;
  EXPECT_FALSE(viewhit::UpdateFocusedViewStatus(views, 3, 0, 0, QPoint(300, 500)));
  EXPECT_EQ(Focused(views), 3);
  EXPECT_FALSE(viewhit::UpdateFocusedViewStatus(views, 3, 0, 0, QPoint(5, 5)));
  EXPECT_EQ(Focused(views), 3);
  std::vector<CPomeliaView> none;
  EXPECT_FALSE(viewhit::UpdateFocusedViewStatus(none, 0, 0, 0, QPoint(5, 5)));
}

TEST(ViewHitTest, ToleranceBlockIsClippedToTheRectangle) {
  const QRectangle window(0, 0, 1919, 1079);
  const struct {
    QPoint point;
    int x, y, width, height;
  } cases[] = {
      {{100, 100}, 96, 974, 10, 10},  // inside: 4 left to 5 right, 5 below to 4 above
      {{2, 500}, 0, 574, 8, 10},      // left edge cut
      {{0, 500}, 0, 574, 6, 10},     {{1919, 500}, 1915, 574, 5, 10},  // right edge cut
      {{100, 2}, 96, 1072, 10, 8},                                     // rows above the window cut
      {{100, 1079}, 96, 0, 10, 5},                                     // rows below the window cut
      {{2, 2}, 0, 1072, 8, 8},
  };
  for (const auto& c : cases) {
    int x = -1, y = -1, width = -1, height = -1;
    const int size = viewhit::ComputePickRectSizeAndPos(c.point, window, x, y, width, height);
    EXPECT_EQ(x, c.x) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(y, c.y) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(width, c.width) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(height, c.height) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(size, c.width * c.height);
    EXPECT_LE(size, 100);
  }
  // A point far outside gives an empty block, never a negative size.
  int x = 0, y = 0, width = 0, height = 0;
  EXPECT_EQ(viewhit::ComputePickRectSizeAndPos(QPoint(-50, 500), window, x, y, width, height), 0);
  EXPECT_GE(width, 0);
}

TEST(ViewHitTest, IdentifiersDecodeToObjectAndElement) {
  CObject3D* a = reinterpret_cast<CObject3D*>(0x10);
  CObject3D* b = reinterpret_cast<CObject3D*>(0x20);
  const PickList picks = {{a, 5}, {b, 9}};
  const struct {
    unsigned id;
    CObject3D* object;  // null: nothing picked
    unsigned element;
  } cases[] = {{1, a, 0},       {4, a, 3},          {5, b, 0},      {8, b, 3},
               {9, nullptr, 0}, {1000, nullptr, 0}, {0, nullptr, 0}};
  for (const auto& c : cases) {
    std::pair<CObject3D*, unsigned> picked{nullptr, 77};
    EXPECT_EQ(viewhit::DecodePickId(picks, c.id, picked), c.object != nullptr) << c.id;
    EXPECT_EQ(picked.first, c.object) << c.id;
    EXPECT_EQ(picked.second, c.object ? c.element : 77u) << c.id;
  }
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  EXPECT_FALSE(viewhit::DecodePickId({}, 1, picked));
}

TEST(ViewHitTest, PixelsReadAsIdentifiersRedLowest) {
  const uint8_t pixels[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0, 0, 0x01, 0, 0, 0x80};
  EXPECT_EQ(viewhit::IdFromPixel(pixels + 8), 0x1234u);
  EXPECT_EQ(viewhit::IdFromPixel(pixels + 12), 0x80000001u);
  EXPECT_EQ(viewhit::FirstNonZeroId(pixels, 4), 0x1234u);
  EXPECT_EQ(viewhit::FirstNonZeroId(pixels, 2), 0u);
  EXPECT_EQ(viewhit::FirstNonZeroId(pixels, 0), 0u);
}

}  // namespace
