// Layout of a keyed layer's keys, picks, interval timings and minibar gaps in the editors.

#include "animeditors/StackDrawing.h"
#include "animeditors/TimeBarScale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace StackDrawing;

bool SameColor(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TimelineSizes Sizes() {
  TimelineSizes sizes;
  sizes.keyWidth = 12;
  sizes.lineHeight = 16;
  sizes.arrowKeyGap = 2;
  sizes.arrowValueGap = 2;
  sizes.arrowSelectedKeyGap = 1;
  sizes.scrollbarVertGap = 3;
  sizes.scrollbarKeyWidth = 8;
  return sizes;
}

TEST(TimeBarScaleTest, MapsFramesLinearlyAndRoundsDown) {
  const CTimeBarScale scale(100, 10.f, 2.5f);
  EXPECT_FLOAT_EQ(scale.ConvertTimeToXF(10.f), 100.f);
  EXPECT_FLOAT_EQ(scale.ConvertTimeToXF(11.f) - scale.ConvertTimeToXF(10.f), 2.5f);
  EXPECT_EQ(scale.ConvertTimeToX(10), 100);
  EXPECT_EQ(scale.ConvertTimeToX(13), 107);  // 107.5
  EXPECT_EQ(scale.ConvertTimeToX(9), 97);    // 97.5: frames left of the start stay left of it
  EXPECT_EQ(scale.ConvertTimeToX(0), 75);
  // A fractional scale whose products are whole numbers gives them exactly.
  EXPECT_EQ(CTimeBarScale(0, 0.f, 0.1f).ConvertTimeToX(30), 3);
}

// Frames of any value (a damaged file's keys) give an x that widths can still be added to.
TEST(TimeBarScaleTest, FarFramesStayWithinTheClampedRange) {
  const CTimeBarScale scale(10, 0.f, 40.f);
  EXPECT_EQ(scale.ConvertTimeToX(INT32_MAX), CTimeBarScale::MaxX);
  EXPECT_EQ(scale.ConvertTimeToX(INT32_MIN), -CTimeBarScale::MaxX);
  EXPECT_EQ(CTimeBarScale(0, 0.f, std::numeric_limits<float>::quiet_NaN()).ConvertTimeToX(5),
            -CTimeBarScale::MaxX);
}

TEST(StackDrawingTest, KeyTextIsDarkOnLightColoursAndOnSelectedKeys) {
  struct Case {
    RGBAi stack;
    bool selected;
    RGBAi key;
    RGBAi text;
  };
  const RGBAi light{200, 200, 200, 255};
  const RGBAi dark{40, 40, 120, 255};
  const RGBAi halfRed{255, 0, 0, 255};  // lightness exactly 0.5 is not light
  const Case cases[] = {
      {light, false, light, DarkTextColor},
      {dark, false, dark, LightTextColor},
      {halfRed, false, halfRed, LightTextColor},
      {dark, true, SelectedKeyColor, DarkTextColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.stack.r) << " selected " << c.selected);
    const KeyColors colors = ChooseKeyColors(c.stack, c.selected);
    EXPECT_TRUE(SameColor(colors.key, c.key));
    EXPECT_TRUE(SameColor(colors.text, c.text));
  }
}

TEST(StackDrawingTest, KeyRectangleStopsTwoPixelsBeforeANextKeyItWouldReach) {
  const TimelineSizes sizes = Sizes();
  // Keys one frame apart at 4 pixels per frame with 12-pixel keys.
  EXPECT_EQ(ComputeKeyRect(100, 104, false, 12, 30, sizes, false), QRectangle(100, 30, 102, 45));
  EXPECT_EQ(ComputeKeyRect(100, 104, false, 12, 30, sizes, true), QRectangle(100, 30, 102, 45));
  // Room enough: the key keeps its width.
  EXPECT_EQ(ComputeKeyRect(100, 140, false, 12, 30, sizes, false), QRectangle(100, 30, 111, 45));
  // The last key considered is never clipped while painting.
  EXPECT_EQ(ComputeKeyRect(100, 104, true, 12, 30, sizes, false), QRectangle(100, 30, 111, 45));
  // A key longer than the spacing (a clip) is clipped in paint but picks by the key width.
  EXPECT_EQ(ComputeKeyRect(100, 120, false, 30, 30, sizes, false), QRectangle(100, 30, 118, 45));
  EXPECT_EQ(ComputeKeyRect(100, 120, false, 30, 30, sizes, true), QRectangle(100, 30, 129, 45));
}

TEST(StackDrawingTest, PickIdsAdvanceByFivePerKeyIncludingScrolledAwayKeys) {
  const TimelineSizes sizes = Sizes();
  const QRectangle row(0, 30, 199, 45);
  std::vector<TimelineKeyPlace> keys(6);
  const int xs[] = {-60, -30, 10, 60, 300, 400};
  for (size_t i = 0; i < keys.size(); ++i) keys[i].x = xs[i];
  keys[2].hasFadeIn = true;
  keys[2].fadeInX = 4;
  keys[3].hasFadeOut = true;
  keys[3].fadeOutX = 80;

  std::vector<PickFill> fills;
  EXPECT_EQ(LayOutTimelinePicks(100, keys, row, 30, sizes, fills), 130u);
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0].id, 110u);  // third key: two skipped keys took 100..109
  EXPECT_EQ(fills[0].rect, QRectangle(10, 30, 21, 45));
  EXPECT_EQ(fills[1].id, 111u);
  EXPECT_EQ(fills[1].rect, QRectangle(-4, 30, 3, 45));  // half a line left of the fade start
  EXPECT_EQ(fills[2].id, 115u);
  EXPECT_EQ(fills[3].id, 117u);
  EXPECT_EQ(fills[3].rect, QRectangle(80, 30, 87, 45));

  // Scrolled so that every key shows, each key keeps its ids.
  fills.clear();
  for (TimelineKeyPlace& key : keys) key.x += 100;
  keys[2].fadeInX += 100;
  keys[3].fadeOutX += 100;
  EXPECT_EQ(LayOutTimelinePicks(100, keys, QRectangle(0, 30, 999, 45), 30, sizes, fills), 130u);
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[0].id, 100u);
  EXPECT_EQ(fills[2].id, 110u);
}

TEST(StackDrawingTest, IntervalsAndTheirSelection) {
  struct Case {
    size_t entries;
    bool loop;
    int count;
  };
  const Case cases[] = {{0, false, 0}, {1, true, 0},  {2, false, 0},
                        {2, true, 1},  {4, false, 2}, {4, true, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(CountTimingIntervals(c.entries, c.loop), c.count) << c.entries << " " << c.loop;

  // Entries 0..3 of a looping layer, entry 0 selected: only the closing interval (p = 3) and
  // none else reads it.
  const std::vector<uint8_t> selection = {1, 0, 0, 0};
  EXPECT_FALSE(IsTimingIntervalSelected(selection, 1, 4));
  EXPECT_FALSE(IsTimingIntervalSelected(selection, 2, 4));
  EXPECT_TRUE(IsTimingIntervalSelected(selection, 3, 4));
  EXPECT_TRUE(IsTimingIntervalSelected({0, 0, 1, 0}, 2, 4));
  EXPECT_FALSE(IsTimingIntervalSelected({}, 1, 4));
}

TEST(StackDrawingTest, IntervalTimingTextScalesAndRounds) {
  EXPECT_EQ(FormatIntervalTiming(10, 20, 1.f), "10");
  EXPECT_EQ(FormatIntervalTiming(0, 10, 1000.f / 24.f), "417");  // milliseconds at 24 fps
  EXPECT_EQ(FormatIntervalTiming(0, 1, 0.49f), "0");
}

TEST(StackDrawingTest, TenFrameIntervalShowsTextThenOnlyTheLineThenNothing) {
  const TimelineSizes sizes = Sizes();
  const int textWidth = 14;
  const int arrowWidth = 5;
  struct Case {
    float pixelsPerFrame;
    IntervalTimingLayout::Kind kind;
  };
  // Text and arrows need 14 + 2 * 5 + 2 * 2 + 2 * 2 + 1 = 33 pixels after the key; the line
  // alone 2 * (2 + 5) = 14.
  const Case cases[] = {{6.f, IntervalTimingLayout::LineAndText},
                        {4.5f, IntervalTimingLayout::LineAndText},  // exactly 33
                        {4.4f, IntervalTimingLayout::LineOnly},
                        {2.6f, IntervalTimingLayout::LineOnly},  // exactly 14
                        {2.5f, IntervalTimingLayout::Nothing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelsPerFrame);
    const CTimeBarScale scale(0, 0.f, c.pixelsPerFrame);
    const int x1 = scale.ConvertTimeToX(0) + sizes.keyWidth;
    const int x2 = scale.ConvertTimeToX(10);
    EXPECT_EQ(LayOutIntervalTiming(x1, x2, textWidth, arrowWidth, false, sizes).kind, c.kind);
  }

  // 12..60: the text centred, lines from the arrows' gaps to the text's gaps.
  const IntervalTimingLayout wide = LayOutIntervalTiming(12, 60, textWidth, arrowWidth, false, sizes);
  EXPECT_EQ(wide.textLeft, 29);
  EXPECT_EQ(wide.leftLineFrom, 14);
  EXPECT_EQ(wide.leftLineTo, 26);
  EXPECT_EQ(wide.rightLineFrom, 45);
  EXPECT_EQ(wide.rightLineTo, 57);
  // Faded: short lines, 2 * value gap long, ending 3 * value gap from the text.
  const IntervalTimingLayout faded = LayOutIntervalTiming(12, 60, textWidth, arrowWidth, true, sizes);
  EXPECT_EQ(faded.textLeft, 29);
  EXPECT_EQ(faded.leftLineFrom, 23);
  EXPECT_EQ(faded.leftLineTo, 26);
  EXPECT_EQ(faded.rightLineFrom, 45);
  EXPECT_EQ(faded.rightLineTo, 48);
  // Line only: one line across, between the key gaps.
  const IntervalTimingLayout line = LayOutIntervalTiming(12, 40, textWidth, arrowWidth, false, sizes);
  EXPECT_EQ(line.leftLineFrom, 14);
  EXPECT_EQ(line.leftLineTo, 37);
}

TEST(StackDrawingTest, IntervalTimingColours) {
  struct Case {
    bool selected;
    bool faded;
    bool current;
    int x1;
    int x2;
    RGBAi text;
    bool bar;
  };
  const Case cases[] = {
      {true, true, false, 0, 50, LightTextColor, false},
      {true, false, false, 0, 50, DarkTextColor, true},
      {true, false, false, 50, 50, DarkTextColor, false},  // no room for the bar
      {false, false, true, 0, 50, CurrentStackIntervalTimingColor, false},
      {false, true, false, 0, 50, IntervalTimingColor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << c.faded << c.current << c.x1);
    const IntervalTimingStyle style = ChooseIntervalTimingStyle(c.selected, c.faded, c.current, c.x1, c.x2);
    EXPECT_TRUE(SameColor(style.text, c.text));
    EXPECT_EQ(style.selectionBar, c.bar);
  }
  EXPECT_EQ(ComputeIntervalSelectionBar(12, 60, 30, 45, Sizes()), QRectangle(13, 33, 58, 42));
}

TEST(StackDrawingTest, MinibarGapNeedsRoomForAKeyAndFourPixels) {
  const TimelineSizes sizes = Sizes();
  const QRectangle rect(0, 10, 500, 21);  // 12 high
  QRectangle bar;
  EXPECT_FALSE(ComputeMinibarGap(100, 111, rect, sizes, bar));
  ASSERT_TRUE(ComputeMinibarGap(100, 112, rect, sizes, bar));
  EXPECT_EQ(bar, QRectangle(109, 14, 110, 17));
}

TEST(StackDrawingTest, StackerKeyShowsLoopLabelOrMarkSigns) {
  const RGBAi dark{40, 40, 120, 255};
  struct Case {
    bool selected;
    bool loopEntry;
    unsigned mark;
    RGBAi text;
    bool loopLabel;
    bool extreme;
    bool breakdown;
  };
  const Case cases[] = {
      {false, false, 0x0, LightTextColor, false, false, false},
      {false, false, 0x1, LightTextColor, false, true, false},
      {false, false, 0x2, LightTextColor, false, false, true},
      {true, false, 0x3, DarkTextColor, false, true, true},
      // The loop entry reads "Loop" in the loop colour, selected or not, and shows no mark.
      {false, true, 0x3, LoopKeyColor, true, false, false},
      {true, true, 0x0, LoopKeyColor, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << c.loopEntry << c.mark);
    const StackerKeyLook look = ChooseStackerKeyLook(dark, c.selected, c.loopEntry, c.mark);
    EXPECT_TRUE(SameColor(look.colors.text, c.text));
    EXPECT_EQ(look.loopLabel, c.loopLabel);
    EXPECT_EQ(look.extremeSign, c.extreme);
    EXPECT_EQ(look.breakdownSign, c.breakdown);
  }
}

TEST(StackDrawingTest, MixerRowPlacesSliderRightAndTwoButtonsLeft) {
  const MixerRowPlaces places = LayOutMixerRow(40, QRectangle(10, 0, 309, 500), 20, 6, 120, 12);
  EXPECT_EQ(places.slider, QRectangle(184, 40, 303, 51));
  EXPECT_EQ(places.show, QRectangle(16, 40, 34, 58));
  EXPECT_EQ(places.hammer, QRectangle(36, 40, 54, 58));
}

}  // namespace
