#pragma once

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Layout of a keyed layer in the animation editors (time bar, minibar, Stacker, Mixer): where its
// keys, fade handles, interval timings and pick areas go, and in which colours. Pure
// computation; the editors' paint passes draw what these functions place.
namespace StackDrawing {

// Colours of the editors' layer rows.
constexpr RGBAi LightTextColor{224, 224, 224, 255};
constexpr RGBAi SelectedKeyColor{224, 224, 224, 255};
constexpr RGBAi DarkTextColor{0, 0, 0, 255};
constexpr RGBAi UnswitchedKeyGrey{128, 128, 128, 255};
constexpr RGBAi IntervalTimingColor{153, 153, 153, 255};
constexpr RGBAi CurrentStackIntervalTimingColor{200, 200, 200, 255};
constexpr RGBAi LoopKeyColor{244, 67, 54, 255};

// Pick ids every key reserves on the time bar, whether drawn or scrolled away: the key, its
// fade-in handle and its fade-out handle, then two unused.
constexpr unsigned PickIdsPerKey = 5;
constexpr unsigned PickKeyOffset = 0;
constexpr unsigned PickFadeInOffset = 1;
constexpr unsigned PickFadeOutOffset = 2;

// Interface sizes the layout reads, in pixels.
struct TimelineSizes {
  int keyWidth = 0;
  int lineHeight = 0;
  int arrowKeyGap = 0;
  int arrowValueGap = 0;
  int arrowSelectedKeyGap = 0;
  int scrollbarVertGap = 0;
  int scrollbarKeyWidth = 0;
};

// True when the colour's lightness ((max + min) / 2 of its channels in 0..1) is above 0.5.
bool IsLightColor(const RGBAi& color);

struct KeyColors {
  RGBAi key;
  RGBAi text;
};
// A key's fill and text colours: the layer's colour with light text, dark text on a light colour;
// a selected key takes the selected-key colour and dark text.
KeyColors ChooseKeyColors(const RGBAi& stackColor, bool selected);

// Rectangle of a key drawn at x in a row whose top is `rowTop`: max(key width, keyLengthPixel)
// wide and a line high. `nextX` is the next key's x (the row's end for the last key considered).
// When the key would reach the next one its right edge stops two pixels before it: in the paint
// pass when keyLengthPixel >= nextX - x and the key is not the last considered, in the picking
// pass when the key width >= nextX - x.
QRectangle ComputeKeyRect(int x, int nextX, bool lastConsidered, int keyLengthPixel, int rowTop,
                          const TimelineSizes& sizes, bool pickingPass);

// One key of a layer as placed on the time bar.
struct TimelineKeyPlace {
  int x = 0;
  // x of the key's time minus its fade-in, and plus its fade-out; read only when present.
  int fadeInX = 0;
  int fadeOutX = 0;
  bool hasFadeIn = false;
  bool hasFadeOut = false;
};

struct PickFill {
  unsigned id = 0;
  QRectangle rect;
};

// The picking pass of a layer: fills for every key inside `row` (key rectangle with id + 0,
// fade-in handle with id + 1, fade-out handle with id + 2, handles half the line high wide).
// Keys ending left of the row are skipped, the pass stops at the first key right of it; every
// key of `keys` reserves PickIdsPerKey ids all the same, so the ids of a key never depend on
// scrolling. Returns the running id after the layer (firstId + 5 * keys.size()).
unsigned LayOutTimelinePicks(unsigned firstId, const std::vector<TimelineKeyPlace>& keys,
                             const QRectangle& row, int rowTop, const TimelineSizes& sizes,
                             std::vector<PickFill>& fills);

// Number of interval timings shown for a time array of `entryCount` entries: entryCount - 2,
// one more for a looping layer; never negative. Interval p (1 based) runs from entry p - 1 to
// entry p.
int CountTimingIntervals(size_t entryCount, bool loop);

// Whether interval p is selected: the selection byte of entry p, or of entry 0 too for the
// interval that ends at the closing entry (p == entryCount - 1). Missing bytes read unselected.
bool IsTimingIntervalSelected(const std::vector<uint8_t>& selection, int p, size_t entryCount);

// The timing text of an interval: (to - from) * factor + 0.5 truncated, in decimal.
std::string FormatIntervalTiming(int32_t fromTime, int32_t toTime, float factor);

// Colour of an interval's timing text, and whether a selection bar goes under it.
struct IntervalTimingStyle {
  RGBAi text;
  bool selectionBar = false;
};
// A faded interval has a fade-out on its first entry or a fade-in on its last.
IntervalTimingStyle ChooseIntervalTimingStyle(bool selected, bool faded, bool currentStack, int x1, int x2);
// The bar under a selected interval between x1 and x2, inset by the sizes' gaps.
QRectangle ComputeIntervalSelectionBar(int x1, int x2, int rowTop, int rowBottom, const TimelineSizes& sizes);

// Placement of an interval's timing between x1 (the end of the first key) and x2 (the next
// key's x).
struct IntervalTimingLayout {
  enum Kind { Nothing, LineOnly, LineAndText };
  Kind kind = Nothing;
  // Left of the text (LineAndText only).
  int textLeft = 0;
  // The lines, inclusive ends; LineOnly uses the left line alone across the interval. Each
  // line's outer end holds an arrow (the left one mirrored).
  int leftLineFrom = 0;
  int leftLineTo = -1;
  int rightLineFrom = 0;
  int rightLineTo = -1;
};
// `textWidth` is the width of the timing text, `arrowWidth` that of the arrow image at the
// interface scale. Too narrow for text and arrows: only an arrowed line when it still holds two
// arrows and their gaps, else nothing.
IntervalTimingLayout LayOutIntervalTiming(int x1, int x2, int textWidth, int arrowWidth, bool faded,
                                          const TimelineSizes& sizes);

// The minibar's bar between keys at x1 and x2 over the middle third of `rect`; false (and
// nothing to draw) when the keys are closer than the minibar key width plus four pixels.
bool ComputeMinibarGap(int x1, int x2, const QRectangle& rect, const TimelineSizes& sizes, QRectangle& bar);

// How a key of the Stacker's key list looks.
struct StackerKeyLook {
  KeyColors colors;
  // The loop entry is labelled "Loop" in the loop-key colour instead of its number.
  bool loopLabel = false;
  // Mark signs drawn on the key in the text colour: extreme (mark bit 0), breakdown (bit 1).
  bool extremeSign = false;
  bool breakdownSign = false;
};
// `loopEntry`: the key is the last entry of a looping layer's time array; `mark`: the key's mark
// bits, unread for the loop entry.
StackerKeyLook ChooseStackerKeyLook(const RGBAi& stackColor, bool selected, bool loopEntry, unsigned mark);

// Places of a Mixer row's controls.
struct MixerRowPlaces {
  // The layer-weight slider, its right edge `offset` left of the row's.
  QRectangle slider;
  // The show and edit-lock buttons, squares one pixel under the button size.
  QRectangle show;
  QRectangle hammer;
};
// `y` is the row's top, `buttonSize` its height, `offset` the interface's slider and button
// offset, `sliderWidth` and `sliderHeight` the slider's own size.
MixerRowPlaces LayOutMixerRow(int y, const QRectangle& row, int buttonSize, int offset, int sliderWidth,
                              int sliderHeight);

}  // namespace StackDrawing
