// The time bar's pick colours: the toolkit's encoding, read back to the same id over all four
// bytes.

#include "animeditors/TimelineDialog.h"
#include "ui/core/RenderControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(TimelineDialogTest, PickColoursEncodeLikeTheToolkitAndReadBack) {
  const CTimelineDialog dialog(nullptr);
  for (unsigned id : {0u, 1u, 0xFEu, 0x100u, 0x10000u, 0x1000000u, 0x12345678u, 0xFFFFFFFFu}) {
    const RGBAi color = dialog.GetPickColorForStack(id);
    const RGBAi toolkit = CRenderControl::GetPickColor(id);
    EXPECT_TRUE(color.r == toolkit.r && color.g == toolkit.g && color.b == toolkit.b && color.a == toolkit.a)
        << std::hex << id;
    EXPECT_EQ(CTimelineDialog::GetStackIdFromPickColor(color), id) << std::hex << id;
  }
}

}  // namespace

namespace {

// Every frame of the visible range lands on its own x and reads back as itself whenever the usable
// width has at least a pixel per frame; the margin is where the first frame sits.
TEST(TimelineDialogTest, FramesMapToXAndBackWhenEachHasAPixel) {
  struct Case {
    int first, length, usable;
  };
  for (const Case& c : {Case{0, 100, 100}, Case{0, 100, 1200}, Case{-50, 37, 913}, Case{1000, 1, 1},
                        Case{2000000000, 100, 640}, Case{-7, 999, 1000}}) {
    for (int t = c.first; t <= c.first + c.length; ++t) {
      const int x = CTimelineDialog::TimeToX(t, c.first, c.length, c.usable, 64);
      ASSERT_EQ(CTimelineDialog::XToTime(x, c.first, c.length, c.usable, 64), t)
          << "first " << c.first << " length " << c.length << " usable " << c.usable << " t " << t;
    }
    EXPECT_EQ(CTimelineDialog::TimeToX(c.first, c.first, c.length, c.usable, 64), 64);
    EXPECT_EQ(CTimelineDialog::TimeToX(c.first + c.length, c.first, c.length, c.usable, 64), 64 + c.usable);
  }
}

// The products that overflow 32 bits (a wide window over a far frame, a long range) are taken in
// 64 bits and the result kept within the layers' clamp; a zero length or width converts to the
// margin and the first frame instead of dividing by zero.
TEST(TimelineDialogTest, FarFramesAndEmptyRangesConvertWithoutOverflowOrDivision) {
  EXPECT_EQ(CTimelineDialog::TimeToX(20000000, 0, 100, 3000, 64), CTimeBarScale::MaxX);
  EXPECT_EQ(CTimelineDialog::TimeToX(INT32_MIN, INT32_MAX, 10, 3000, 64), -CTimeBarScale::MaxX);
  EXPECT_EQ(CTimelineDialog::TimeToX(1500000, 0, 3000000, 2000, 64), 64 + 1000);
  EXPECT_EQ(CTimelineDialog::XToTime(64 + 1000, 0, 2000000000, 2000, 64), 1000000000);
  EXPECT_EQ(CTimelineDialog::XToTime(INT32_MAX, 0, 2000000000, 1, 64), INT32_MAX);
  EXPECT_EQ(CTimelineDialog::TimeToX(5, 0, 0, 1000, 64), 64);
  EXPECT_EQ(CTimelineDialog::TimeToX(5, 0, 100, 0, 64), 64);
  EXPECT_EQ(CTimelineDialog::TimeToX(5, 0, 100, -20, 64), 64);
  EXPECT_EQ(CTimelineDialog::XToTime(500, 7, 0, 1000, 64), 7);
  EXPECT_EQ(CTimelineDialog::XToTime(500, 7, 100, 0, 64), 7);
  EXPECT_EQ(CTimelineDialog::RoundedTimeUnderX(500, 7, 0, 1000.f, 64), 7);
  EXPECT_EQ(CTimelineDialog::RoundedTimeUnderX(500, 7, 100, 0.f, 64), 7);
}

// The mouse reads the nearest frame and keeps it inside the visible range.
TEST(TimelineDialogTest, ThePointerReadsTheNearestFrameInsideTheRange) {
  struct Case {
    int x, expected;
  };
  // 10 pixels a frame from frame 20.
  for (const Case& c : {Case{64, 20}, Case{68, 20}, Case{69, 21}, Case{74, 21}, Case{1064, 120},
                        Case{2000, 120}, Case{0, 20}, Case{-100000, 20}}) {
    EXPECT_EQ(CTimelineDialog::RoundedTimeUnderX(c.x, 20, 100, 1000.f, 64), c.expected) << c.x;
  }
}

TEST(TimelineDialogTest, TheRulerStepKeepsTicksApartInFramesAndMilliseconds) {
  struct Case {
    const int* table;
    int64_t span;
    int width;
    int step;
  };
  const int64_t ms100At30 = int64_t(100 * (1000.f / 30.f));
  for (const Case& c :
       {Case{CTimelineDialog::sFrameSteps, 100, 1200, 10},
        Case{CTimelineDialog::sTimeSteps, ms100At30, 1200, 200},
        Case{CTimelineDialog::sFrameSteps, 5, 1200, 1}, Case{CTimelineDialog::sFrameSteps, 0, 1200, 1},
        Case{CTimelineDialog::sFrameSteps, 100, 61, 100},
        Case{CTimelineDialog::sFrameSteps, int64_t(1) << 40, 1200, 200000},
        Case{CTimelineDialog::sTimeSteps, int64_t(1) << 40, 1200, 5000000}}) {
    EXPECT_EQ(CTimelineDialog::ChooseTickStep(c.table, c.span, c.width, 60), c.step)
        << "span " << c.span << " width " << c.width;
  }
}

// Three layers, all in view, picked 2, 3 and 1 keys and 0, 2 and 1 warnings: after the ruler (0)
// and the rows (1 to 3) come five parts per key, row after row, then the warnings.
TEST(TimelineDialogTest, PickZonesDecodeToRowsKeyPartsAndWarnings) {
  const std::vector<unsigned> keys{2, 3, 1}, warnings{0, 2, 1};
  using Mode = CTimelineDialog::ETimelineDragMode;
  constexpr unsigned None = CTimelineDialog::NoIndex;
  struct Case {
    unsigned zone, key, stack, warning;
    Mode mode;
  };
  for (const Case& c : {Case{0, None, None, 0, Mode::DragTime}, Case{1, None, 0, 0, Mode::DragTime},
                        Case{3, None, 2, 0, Mode::DragTime}, Case{4, 0, 0, 0, Mode::DragKey},
                        Case{5, 0, 0, 0, Mode::DragFadeIn}, Case{6, 0, 0, 0, Mode::DragFadeOut},
                        Case{13, 1, 0, 0, Mode::DragKeyPart5}, Case{14, 0, 1, 0, Mode::DragKey},
                        Case{17, 0, 1, 0, Mode::DragKeyPart4}, Case{24, 2, 1, 0, Mode::DragKey},
                        Case{31, 0, 2, 0, Mode::DragFadeOut}, Case{34, None, 1, 1, Mode::DragTime},
                        Case{35, None, 1, 1, Mode::DragTime}, Case{36, None, 2, 1, Mode::DragTime}}) {
    unsigned key = 7, stack = 7, warning = 0;
    Mode mode = Mode::DragNone;
    CTimelineDialog::DecodeZone(c.zone, 3, 0, keys, warnings, key, stack, warning, mode);
    EXPECT_EQ(key, c.key) << c.zone;
    EXPECT_EQ(stack, c.stack) << c.zone;
    EXPECT_EQ(warning, c.warning) << c.zone;
    EXPECT_EQ(mode, c.mode) << c.zone;
  }
  // Scrolled by two rows of five layers: keys and warnings count from the first row in view.
  unsigned key = 0, stack = 0, warning = 0;
  Mode mode = Mode::DragNone;
  CTimelineDialog::DecodeZone(5 + 1 + 5 * 2 + 1, 5, 2, keys, warnings, key, stack, warning, mode);
  EXPECT_EQ(stack, 3u);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(mode, Mode::DragFadeIn);
}

}  // namespace
