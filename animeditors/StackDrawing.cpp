/*
 * Turns the key positions, times and flags of a keyed layer into rectangles, line ends, pick ids
 * and colours, drawing nothing and keeping no state between calls. Rectangles have inclusive right
 * and bottom edges, hence the recurring - 1. LayOutTimelinePicks places its keys through
 * ComputeKeyRect in picking mode, and ChooseStackerKeyLook builds on ChooseKeyColors. The interval
 * functions take pixel positions and a text width that the caller has already measured.
 */
#include "animeditors/StackDrawing.h"

#include <algorithm>

namespace StackDrawing {

bool IsLightColor(const RGBAi& color) {
  RGBAf scaled{color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f};
  // The comparison is strict on the 0..1 scale: a grey of 128 gives 0.502 and counts as light, 127
  // gives 0.498 and does not.
  return RGBtoHSV(scaled).v > 0.5f;
}

KeyColors ChooseKeyColors(const RGBAi& stackColor, bool selected) {
  if (selected) return {SelectedKeyColor, DarkTextColor};
  return {stackColor, IsLightColor(stackColor) ? DarkTextColor : LightTextColor};
}

QRectangle ComputeKeyRect(int x, int nextX, bool lastConsidered, int keyLengthPixel, int rowTop,
                          const TimelineSizes& sizes, bool pickingPass) {
  QRectangle rect(x, rowTop, x + std::max(sizes.keyWidth, keyLengthPixel) - 1, rowTop + sizes.lineHeight - 1);
  const int spacing = nextX - x;
  // The picking pass ignores both `lastConsidered` and the key's length here. In the paint pass
  // the last key keeps its full length even past `nextX`.
  const bool reachesNext =
      pickingPass ? sizes.keyWidth >= spacing : (keyLengthPixel >= spacing && !lastConsidered);
  // Stopping at nextX - 2 leaves one blank column between neighbours: with the next key at 105,
  // this one ends at 103 and 104 stays free.
  if (reachesNext) rect.right = nextX - 2;
  return rect;
}

unsigned LayOutTimelinePicks(unsigned firstId, const std::vector<TimelineKeyPlace>& keys,
                             const QRectangle& row, int rowTop, const TimelineSizes& sizes,
                             std::vector<PickFill>& fills) {
  const int half = sizes.lineHeight / 2;
  for (size_t i = 0; i < keys.size(); ++i) {
    const TimelineKeyPlace& key = keys[i];
    // The id comes from the key's index, not from the number of fills made. With firstId 100, the
    // third key has id 110, its fade-in 111 and its fade-out 112, even if the first two are
    // scrolled away.
    const unsigned id = firstId + static_cast<unsigned>(i) * PickIdsPerKey;
    const bool last = i + 1 == keys.size();
    // The last key has no neighbour, so a full row width stands in as its spacing.
    const int nextX = last ? key.x + row.Width() : keys[i + 1].x;
    const QRectangle rect = ComputeKeyRect(key.x, nextX, last, sizes.keyWidth, rowTop, sizes, true);
    // Stopping here relies on `keys` being in ascending x order; an unsorted list would lose keys
    // that are still in view.
    if (rect.left > row.right + 1) break;
    if (rect.right < row.left) continue;
    fills.push_back({id + PickKeyOffset, rect});
    // The fade-in handle ends just before its x and the fade-out handle starts on its x. With a
    // line height of 16, a fade-in at 50 covers 42..49 and a fade-out at 80 covers 80..87.
    if (key.hasFadeIn)
      fills.push_back(
          {id + PickFadeInOffset, QRectangle(key.fadeInX - half, rect.top, key.fadeInX - 1, rect.bottom)});
    if (key.hasFadeOut)
      fills.push_back(
          {id + PickFadeOutOffset, QRectangle(key.fadeOutX, rect.top, key.fadeOutX + half - 1, rect.bottom)});
  }
  return firstId + static_cast<unsigned>(keys.size()) * PickIdsPerKey;
}

int CountTimingIntervals(size_t entryCount, bool loop) {
  // The cast to int comes before the subtraction, since an unsigned count below 2 would wrap to a
  // huge number. Five entries give 3 intervals, or 4 when looping.
  const int count = static_cast<int>(entryCount) - 2 + (loop ? 1 : 0);
  return std::max(count, 0);
}

bool IsTimingIntervalSelected(const std::vector<uint8_t>& selection, int p, size_t entryCount) {
  auto byte = [&](size_t index) { return index < selection.size() && selection[index] != 0; };
  // A negative p must be turned away before the casts below make it a huge index.
  if (p < 0) return false;
  if (byte(static_cast<size_t>(p))) return true;
  return static_cast<size_t>(p) + 1 == entryCount && byte(0);
}

std::string FormatIntervalTiming(int32_t fromTime, int32_t toTime, float factor) {
  // Widening to 64 bits first keeps the difference of two extreme 32-bit times from overflowing.
  const float frames = static_cast<float>(static_cast<int64_t>(toTime) - fromTime);
  return std::to_string(static_cast<int64_t>(frames * factor + 0.5f));
}

IntervalTimingStyle ChooseIntervalTimingStyle(bool selected, bool faded, bool currentStack, int x1, int x2) {
  if (selected) {
    // A selected faded interval gets light text because no bar is drawn behind it; dark text goes
    // with the bar.
    if (faded) return {LightTextColor, false};
    return {DarkTextColor, x1 < x2};
  }
  return {currentStack ? CurrentStackIntervalTimingColor : IntervalTimingColor, false};
}

QRectangle ComputeIntervalSelectionBar(int x1, int x2, int rowTop, int rowBottom,
                                       const TimelineSizes& sizes) {
  return QRectangle(x1 + sizes.arrowSelectedKeyGap, rowTop + sizes.scrollbarVertGap,
                    x2 - sizes.arrowSelectedKeyGap - 1, rowBottom - sizes.scrollbarVertGap);
}

IntervalTimingLayout LayOutIntervalTiming(int x1, int x2, int textWidth, int arrowWidth, bool faded,
                                          const TimelineSizes& sizes) {
  IntervalTimingLayout layout;
  const int span = x2 - x1;
  const int keyGap = sizes.arrowKeyGap;
  const int valueGap = sizes.arrowValueGap;
  // With text 20, arrow 5, value gap 2 and key gap 3 the limit is 41. A span of 40 gets a line
  // alone, and below 2 * (3 + 5) = 16 the layout stays at its default, Nothing.
  if (span < textWidth + 2 * arrowWidth + 2 * valueGap + 2 * keyGap + 1) {
    if (span >= 2 * (keyGap + arrowWidth)) {
      layout.kind = IntervalTimingLayout::LineOnly;
      layout.leftLineFrom = x1 + keyGap;
      layout.leftLineTo = x2 - keyGap - 1;
    }
    return layout;
  }
  layout.kind = IntervalTimingLayout::LineAndText;
  layout.textLeft = x1 + (span - textWidth) / 2;
  const int textRight = layout.textLeft + textWidth;
  // `textRight` is one past the text; each line keeps `valueGap` pixels from it.
  layout.leftLineTo = layout.textLeft - valueGap - 1;
  layout.rightLineFrom = textRight + valueGap;
  // Faded lines are short stubs of 2 * valueGap pixels beside the text instead of reaching towards
  // the keys. With a value gap of 2 and text at 10..29, they cover 4..7 and 32..35.
  if (faded) {
    layout.leftLineFrom = layout.textLeft - 3 * valueGap;
    layout.rightLineTo = textRight + 3 * valueGap - 1;
  } else {
    layout.leftLineFrom = x1 + keyGap;
    layout.rightLineTo = x2 - keyGap - 1;
  }
  return layout;
}

bool ComputeMinibarGap(int x1, int x2, const QRectangle& rect, const TimelineSizes& sizes, QRectangle& bar) {
  // At the limit the bar is still two pixels wide: key width 6, x1 = 100 and x2 = 110 give
  // 107..108. When false is returned, `bar` is left untouched.
  if (x2 - x1 < sizes.scrollbarKeyWidth + 4) return false;
  const int h = rect.Height();
  bar = QRectangle(x1 + sizes.scrollbarKeyWidth + 1, rect.top + h / 3, x2 - 2, rect.top + 2 * h / 3 - 1);
  return true;
}

StackerKeyLook ChooseStackerKeyLook(const RGBAi& stackColor, bool selected, bool loopEntry, unsigned mark) {
  StackerKeyLook look;
  look.colors = ChooseKeyColors(stackColor, selected);
  // The loop entry replaces the text colour alone, so a selected one keeps the selected fill.
  // Returning here leaves both signs off whatever `mark` holds.
  if (loopEntry) {
    look.loopLabel = true;
    look.colors.text = LoopKeyColor;
    return look;
  }
  look.extremeSign = (mark & 0x1u) != 0;
  look.breakdownSign = (mark & 0x2u) != 0;
  return look;
}

MixerRowPlaces LayOutMixerRow(int y, const QRectangle& row, int buttonSize, int offset, int sliderWidth,
                              int sliderHeight) {
  MixerRowPlaces places;
  const int sliderRight = row.right - offset;
  places.slider = QRectangle(sliderRight - sliderWidth + 1, y, sliderRight, y + sliderHeight - 1);
  // One pixel less than the button size leaves a free column between the squares: with size 20,
  // offset 4 and the row at 0, they cover 4..22 and 24..42.
  const int side = buttonSize - 1;
  const int showLeft = row.left + offset;
  places.show = QRectangle(showLeft, y, showLeft + side - 1, y + side - 1);
  const int hammerLeft = row.left + buttonSize + offset;
  places.hammer = QRectangle(hammerLeft, y, hammerLeft + side - 1, y + side - 1);
  return places;
}

}  // namespace StackDrawing
