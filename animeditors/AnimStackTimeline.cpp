// A keyed layer on the time bar and its minibar: key cells, loop and switch stamps, key numbers,
// fades, the timings between keys and the pick areas of keys and fade handles.

#include "animation/AnimStack.h"

#include "animation/AnimStackSelection.h"
#include "animeditors/StackDrawing.h"
#include "animeditors/TimelineDialog.h"
#include "animeditors/internal/SwitchKeyTint.h"
#include "render/InterfaceDrawEngine.h"
#include "render/InterfacePolygons.h"
#include "render/Rectangle.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <algorithm>
#include <cstdint>

using namespace StackDrawing;

namespace {

// Copies the engine's current sizes on each call, so the layout functions take them as plain
// values and a changed size takes effect at the next paint.
TimelineSizes CurrentSizes() {
  TimelineSizes sizes;
  sizes.keyWidth = CRenderEngine::TimeLineKEY_WIDTH;
  sizes.lineHeight = CRenderEngine::TimeLineLINE_HEIGHT;
  sizes.arrowKeyGap = CRenderEngine::TimeLineARROW_KEY_GAP;
  sizes.arrowValueGap = CRenderEngine::TimeLineARROW_VALUE_GAP;
  sizes.arrowSelectedKeyGap = CRenderEngine::TimeLineARROW_SELECTED_KEY_GAP;
  sizes.scrollbarVertGap = CRenderEngine::TimeLineSCROLLBAR_VERT_GAP;
  sizes.scrollbarKeyWidth = CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH;
  return sizes;
}

// The interface look, once a render engine exists (the stamps need the GL context).
CInterfaceDrawEngine* Look() {
  return CRenderEngine::GetOrNot() ? CInterfaceDrawEngine::Get() : nullptr;
}

// The selection bytes of the layer's first key selection, or an empty list.
const std::vector<uint8_t>& SelectionOf(const CAnimStack* stack) {
  // Static because the function returns a reference, which must outlive the call when there is no
  // selection object.
  static const std::vector<uint8_t> none;
  const auto* selection =
      static_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
  return selection ? selection->GetSelectionArray() : none;
}

// The frame `delta` frames after `time`, kept within the frame range (a damaged file's keys may
// hold any times).
int32_t OffsetFrame(int32_t time, int64_t delta) {
  // The sum is made in 64 bits and then clamped: 2147483640 plus 20 gives 2147483647 instead of
  // wrapping to a negative frame.
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(time) + delta, INT32_MIN, INT32_MAX));
}

// The selection array may be shorter than the key array; keys beyond its end count as not
// selected.
bool IsKeySelected(const std::vector<uint8_t>& selection, size_t key) {
  return key < selection.size() && selection[key] != 0;
}

int TextWidth(CRenderingFont* font, const QString& text) {
  QRectangle box;
  font->ComputeTextBox(text, box);
  // Box edges are inclusive, hence the added 1.
  return box.right - box.left + 1;
}

// Writes `text` with its ink centred horizontally in [left, left + width) and its line centred
// vertically in [top, top + height), raised by the time bar's text offset.
void PaintCentredText(CRenderingFont* font, const QString& text, int left, int width, int top, int height,
                      const RGBAi& color) {
  QRectangle box;
  font->ComputeTextBox(text, box);
  // The ink may start off the pen position, so box.left is taken out again. For a width of 20 and
  // ink from 1 to 8, the pen goes to left + 5 and the ink starts at left + 6, with 6 pixels free
  // on both sides.
  const int x = left + (width - (box.right - box.left + 1)) / 2 - box.left;
  // Line height is used instead of the ink's height, so texts with different glyphs share one
  // baseline.
  const int y = top + (height - font->GetLineHeight()) / 2 - CRenderEngine::TimeLineTextTopOffset;
  font->PaintText(text, x, y, color);
}

// A stamp drawn into `rect` with the alpha program in `color`, mirrored left to right on demand.
void DrawStamp(const InterfaceStamp& stamp, const QRectangle& rect, const RGBAi& color, bool mirrored) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The null checks are chained: without an engine there is no manager and thus no program, so the
  // single test of program below covers all three.
  CShaderManager* manager = engine ? CShaderManager::Get() : nullptr;
  CShaderProgram* program = manager ? manager->GetProgram(CShaderManager::DrawAlpha) : nullptr;
  if (!program || stamp.textureId == 0 || rect.IsEmpty()) return;
  program->Activate();
  stamp.SetTexture();
  engine->SetColor(color);
  // Swapping the two horizontal texture coordinates mirrors the picture without changing the
  // rectangle.
  engine->DrawRectUV(rect, mirrored ? 1.f : 0.f, mirrored ? 0.f : 1.f, 0.f, 1.f);
  program->Deactivate();
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

// Size of a stamp as the time bar draws it: half its pixels at the resources scale.
int StampDrawnSize(int pixels) {
  // At a scale of 1, 33 pixels become 16, and 1 pixel would truncate to 0; the lower bound keeps
  // it visible.
  return std::max(1, static_cast<int>(static_cast<float>(pixels) * 0.5f * CRenderEngine::ResourcesScale));
}

// An arrow stamp ending at x `tip` (pointing right) or starting there (mirrored, pointing left),
// centred on row `y`.
void DrawArrow(const InterfaceStamp& arrow, int tip, int y, const RGBAi& color, bool pointsLeft) {
  const int w = StampDrawnSize(arrow.width), h = StampDrawnSize(arrow.height);
  // With the tip at 100 and a width of 10, an arrow pointing right covers 91 to 100 and one
  // pointing left covers 100 to 109, so the tip pixel is included either way.
  const int left = pointsLeft ? tip : tip - w + 1;
  const int top = y - h / 2;
  DrawStamp(arrow, QRectangle(left, top, left + w - 1, top + h - 1), color, pointsLeft);
}

}  // namespace

// Paints the cells from left to right, each with its fades and its stamp or number, and then the
// timings between keys. Kinds of layers change the result through HandleNonStandardKeyTexture,
// TimelinePaintKey and TimelineDrawSelectedKeyInfos rather than by replacing this loop.
void CAnimStack::TimelinePaint(int rowTop, CTimelineDialog* dialog, const QRectangle& row,
                               float timeUnitFactor, int) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const int count = GetNbKeysConsideringLoop();
  if (!dialog || !engine || count < 1) return;
  const TimelineSizes sizes = CurrentSizes();
  const std::vector<uint8_t>& selection = SelectionOf(this);
  // Taking the difference of two converted times cancels the bar's scroll position and leaves the
  // zoom alone.
  const float pixelsPerFrame = dialog->ConvertTimeToXF(1.f) - dialog->ConvertTimeToXF(0.f);
  for (int i = 0; i < count; ++i) {
    const uint32_t key = static_cast<uint32_t>(i);
    const int x = dialog->ConvertTimeToX(Time(key));
    const bool last = i + 1 == count;
    // The last key has no successor, so one is assumed a full row width further on; this leaves it
    // room for its stamp or number in the test below.
    const int nextX = last ? x + row.Width() : dialog->ConvertTimeToX(Time(key + 1));
    const int lengthPixel = GetKeyLengthPixel(key, pixelsPerFrame);
    const QRectangle rect = ComputeKeyRect(x, nextX, last, lengthPixel, rowTop, sizes, false);
    // Cells left of the row are passed over, whereas the first one beyond the right edge ends the
    // loop. That relies on the keys being in ascending order of time.
    if (rect.right < row.left) continue;
    if (rect.left > row.right + 1) break;
    const bool selected = IsKeySelected(selection, key);
    const KeyColors colors = ChooseKeyColors(GetColor(), selected);
    // A layer that draws its own cell gets nothing more from this loop: no fill, no fade handles,
    // no number.
    if (HandleNonStandardKeyTexture(key, rect, colors.key, lengthPixel, selected)) continue;
    engine->DrawRect(rect, colors.key);

    const CAnimStackKey& entry = GetTimeArray()[key];
    const int h = rect.Height();
    const int top = rect.top, bottom = rect.bottom;
    if (entry.FadeIn != 0) {
      // g is the frame where the fade starts. With g at 60, x at 100 and a cell 20 high, the
      // outline runs along the bottom from 62 to 98 and up to the cell's top, and the filled
      // handle spans 50 to 60 just outside it.
      const int g = dialog->ConvertTimeToX(OffsetFrame(Time(key), -int64_t{entry.FadeIn}));
      interfacepolygons::DrawOutline({{g + 2, bottom}, {x - 2, bottom}, {x - 2, top}}, colors.key, true);
      interfacepolygons::FillPolygon({{g - h / 2, bottom + 1}, {g, bottom + 1}, {g, bottom + 1 - h / 4}},
                                     colors.key);
    }
    if (entry.FadeOut != 0) {
      // The mirror image of the fade in: the end is measured from the key's time, but the slope
      // starts 3 pixels right of the cell's edge, so it stays clear of the key.
      const int f = dialog->ConvertTimeToX(OffsetFrame(Time(key), entry.FadeOut));
      interfacepolygons::DrawOutline({{f - 2, bottom}, {rect.right + 3, bottom}, {rect.right + 3, top}},
                                     colors.key, false);
      interfacepolygons::FillPolygon(
          {{f + h / 2 + 2, bottom + 1}, {f + 2, bottom + 1}, {f + 2, bottom + 1 - h / 4}}, colors.key);
    }
    // The number or stamp needs more than one key width up to the next key. At a key width of 12,
    // a neighbour 12 pixels away suppresses it and one 13 pixels away does not.
    if (sizes.keyWidth < nextX - x)
      TimelinePaintKey(i, dialog->GetMainWindow(), rect, colors.text, x, rowTop);
  }
  // Comes after the loop so that the timings lie on top of the cells and fades.
  TimelineDrawSelectedKeyInfos(rowTop, dialog, row, timeUnitFactor);
}

void CAnimStack::TimelinePaintPick(unsigned& firstPickId, int rowTop, CTimelineDialog* dialog,
                                   const QRectangle& row, int) {
  const int count = std::max(0, GetNbKeysConsideringLoop());
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!dialog || !engine) {
    // The ids are used up even when nothing can be drawn, PickIdsPerKey for each key, so the ids
    // of whatever is laid out next do not depend on this early exit.
    firstPickId += PickIdsPerKey * static_cast<unsigned>(count);
    return;
  }
  // Places are filled for all counted keys, including those outside the row, because the position
  // in this list is what ties a pick id to its key.
  std::vector<TimelineKeyPlace> places(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const CAnimStackKey& entry = GetTimeArray()[static_cast<size_t>(i)];
    TimelineKeyPlace& place = places[static_cast<size_t>(i)];
    place.x = dialog->ConvertTimeToX(entry.Time);
    place.hasFadeIn = entry.FadeIn != 0;
    place.hasFadeOut = entry.FadeOut != 0;
    // The handle positions are set just for fades that exist; hasFadeIn and hasFadeOut have to be
    // tested before they are used. OffsetFrame is the same computation as in TimelinePaint, so
    // handles are picked where they are drawn.
    if (place.hasFadeIn)
      place.fadeInX = dialog->ConvertTimeToX(OffsetFrame(entry.Time, -int64_t{entry.FadeIn}));
    if (place.hasFadeOut) place.fadeOutX = dialog->ConvertTimeToX(OffsetFrame(entry.Time, entry.FadeOut));
  }
  std::vector<PickFill> fills;
  // The layout hands back the first id it did not use, which the caller passes on to the next
  // layer.
  firstPickId = LayOutTimelinePicks(firstPickId, places, row, rowTop, CurrentSizes(), fills);
  // Every area is filled with the colour that encodes its id, so the pixel under the mouse tells
  // which key or handle was hit.
  for (const PickFill& fill : fills) engine->DrawRect(fill.rect, dialog->GetPickColorForStack(fill.id));
}

// Ordinary keys have one fixed width, whatever the key or the zoom; the two parameters serve
// layers whose cells have a length, such as sound clips.
int CAnimStack::GetKeyLengthPixel(unsigned, float) const {
  return CRenderEngine::TimeLineKEY_WIDTH;
}

bool CAnimStack::HandleNonStandardKeyTexture(unsigned, const QRectangle&, const RGBAi&, int, bool) {
  // False lets TimelinePaint go on with the plain cell.
  return false;
}

void CAnimStack::TimelinePaintKey(int key, CCustomControlGL* mainWindow, const QRectangle& keyRect,
                                  const RGBAi& textColor, int x, int y) {
  if (key < 0 || static_cast<uint32_t>(key) >= GetTimeArraySize()) return;
  CInterfaceDrawEngine* look = Look();
  // The order of the tests sets the priority: the last entry gets the loop stamp even if it is
  // also a switch key, a switch key gets its sign, and the remaining keys get a number.
  if (static_cast<uint32_t>(key) + 1 == GetTimeArraySize()) {
    if (look) TimelineDrawTexture(look->stampStackLoop, keyRect, LoopKeyColor);
    return;
  }
  const int32_t time = Time(static_cast<uint32_t>(key));
  if (IsASwitchKey(time, nullptr)) {
    if (look)
      TimelineDrawTexture(look->stampSpaceSwitch, keyRect,
                          animeditors::SwitchSignTint(*this, time, textColor));
    // Returns without a number even when the look is missing and no sign could be drawn.
    return;
  }
  TimelineDrawText(static_cast<unsigned>(key), mainWindow, x, y, textColor);
}

void CAnimStack::TimelineDrawText(unsigned key, CCustomControlGL* mainWindow, int x, int y, RGBAi color) {
  CRenderingFont* font = CTimelineDialog::GetTimeBarFont(mainWindow);
  if (!font || !CRenderEngine::GetOrNot()) return;
  // The key is widened before 1 is added, so the largest unsigned index does not wrap to 0. The
  // text is centred on the key width starting at x, not on the painted rectangle.
  PaintCentredText(font, QString::number(static_cast<qulonglong>(key) + 1), x,
                   CRenderEngine::TimeLineKEY_WIDTH, y, CRenderEngine::TimeLineLINE_HEIGHT, color);
}

void CAnimStack::TimelineDrawTexture(const InterfaceStamp& stamp, const QRectangle& rect,
                                     const RGBAi& color) {
  // Stamps are drawn at half their pixels times the resources scale and tinted, unlike the
  // overload for textures, which uses the plain pixel size and no tint.
  const int w = StampDrawnSize(stamp.width), h = StampDrawnSize(stamp.height);
  // A stamp larger than the cell overhangs evenly: 16 pixels in a cell of 12 start 2 pixels left
  // of it.
  const int left = rect.left + (rect.Width() - w) / 2;
  const int top = rect.top + (rect.Height() - h) / 2;
  DrawStamp(stamp, QRectangle(left, top, left + w - 1, top + h - 1), color, false);
}

void CAnimStack::TimelineDrawTexture(const InterfaceTexture& texture, const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || texture.textureId == 0 || texture.width <= 0 || texture.height <= 0) return;
  const int left = rect.left + (rect.Width() - texture.width) / 2;
  const int top = rect.top + (rect.Height() - texture.height) / 2;
  // The colour is reset before drawing, since one left over from an earlier draw would tint the
  // texture.
  engine->SetColor(CRenderEngine::_colorReset);
  texture.SetTexture();
  engine->DrawRectUV(QRectangle(left, top, left + texture.width - 1, top + texture.height - 1), 0.f, 1.f, 0.f,
                     1.f);
  engine->SetTexture(0, 0);
}

void CAnimStack::TimelineDrawSelectedKeyInfos(int rowTop, CTimelineDialog* dialog, const QRectangle& row,
                                              float timeUnitFactor) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const size_t n = GetTimeArraySize();
  // Interval p lies between key p - 1 and key p, which is why the loop below starts at 1.
  const int intervals = CountTimingIntervals(n, IsLooping());
  if (!dialog || !engine || intervals < 1) return;
  CRenderingFont* font = CTimelineDialog::GetTimeBarFont(dialog->GetMainWindow());
  CInterfaceDrawEngine* look = Look();
  const TimelineSizes sizes = CurrentSizes();
  const std::vector<uint8_t>& selection = SelectionOf(this);
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // The manager may not exist yet; the layer then counts as not current, which affects the style
  // alone.
  const bool current = manager && manager->GetCurrentStack() == this;
  // This is the full pixel width at the resources scale, while DrawArrow paints half of it: for a
  // 20 pixel stamp at scale 1, the layout is given 20 and each arrow covers 10.
  const int arrowWidth =
      look ? static_cast<int>(static_cast<float>(look->stampStackArrow.width) * CRenderEngine::ResourcesScale)
           : 0;
  const int rowBottom = rowTop + sizes.lineHeight - 1;
  const int middle = rowTop + sizes.lineHeight / 2;
  for (int p = 1; p <= intervals; ++p) {
    const uint32_t to = static_cast<uint32_t>(p), from = to - 1;
    // The gap starts at the right edge of the first key's cell: a key at 100 with a width of 12
    // gives 112. For keys closer together than that, x1 lies beyond x2 and is passed on as it is.
    const int x1 = dialog->ConvertTimeToX(Time(from)) + sizes.keyWidth;
    const int x2 = dialog->ConvertTimeToX(Time(to));
    // Unlike the loop over cells, this one goes on after an interval beyond the right edge, so it
    // does not depend on the order of the keys.
    if (x2 < row.left || x1 > row.right + 1) continue;
    const bool selected = IsTimingIntervalSelected(selection, p, n);
    // A fade at either end reaches into the gap, so the layout and the style are told about both
    // as one flag.
    const bool faded = GetTimeArray()[from].FadeOut != 0 || GetTimeArray()[to].FadeIn != 0;
    const IntervalTimingStyle style = ChooseIntervalTimingStyle(selected, faded, current, x1, x2);
    // Painted first, so that the line, text and arrows lie on top of it. It also appears when the
    // interval turns out too narrow for a timing and the layout gives Nothing.
    if (style.selectionBar)
      engine->DrawRect(ComputeIntervalSelectionBar(x1, x2, rowTop, rowBottom, sizes), SelectedKeyColor);
    const QString text = QString::fromStdString(FormatIntervalTiming(Time(from), Time(to), timeUnitFactor));
    // Without a font the text counts as 0 wide and is left out, but lines and arrows are still
    // drawn.
    const int textWidth = font ? TextWidth(font, text) : 0;
    const IntervalTimingLayout layout = LayOutIntervalTiming(x1, x2, textWidth, arrowWidth, faded, sizes);
    if (layout.kind == IntervalTimingLayout::Nothing) continue;
    engine->DrawRect(QRectangle(layout.leftLineFrom, middle, layout.leftLineTo, middle), style.text);
    // A layout of LineOnly has a single line, stored as the left one, so the right arrow belongs
    // at its end; otherwise it belongs at the end of the right line.
    const int rightEnd =
        layout.kind == IntervalTimingLayout::LineOnly ? layout.leftLineTo : layout.rightLineTo;
    if (layout.kind == IntervalTimingLayout::LineAndText) {
      engine->DrawRect(QRectangle(layout.rightLineFrom, middle, layout.rightLineTo, middle), style.text);
      if (font)
        PaintCentredText(font, text, layout.textLeft, textWidth, rowTop, sizes.lineHeight, style.text);
    }
    if (look) {
      // The two tips sit on the outer ends of the line and point at the keys on either side.
      DrawArrow(look->stampStackArrow, layout.leftLineFrom, middle, style.text, true);
      DrawArrow(look->stampStackArrow, rightEnd, middle, style.text, false);
    }
  }
}

// The plain cell ignores the second colour and the selection flag, so a selected key shows as such
// just through the colour the caller passes.
void CAnimStack::MinibarDrawKey(unsigned, const QRectangle& cell, const RGBAi& color, const RGBAi&, bool) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->DrawRect(cell, color);
}

void CAnimStack::MinibarPaintKeyNumber(int key, int x, const QRectangle& rect, const RGBAi& color) {
  CRenderingFont* font = CTimelineDialog::GetSmallFont(nullptr);
  if (!font || !CRenderEngine::GetOrNot()) return;
  // The minibar's numbers sit centred without the time bar's raise.
  QRectangle box;
  const QString text = QString::number(static_cast<qlonglong>(key) + 1);
  font->ComputeTextBox(text, box);
  // Horizontally the number is centred on the minibar's key width from x, vertically on the
  // rectangle. As on the time bar, box.left is subtracted so that the ink rather than the pen
  // position is centred.
  const int left =
      x + (CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH - (box.right - box.left + 1)) / 2 - box.left;
  const int top = rect.top + (rect.Height() - font->GetLineHeight()) / 2;
  font->PaintText(text, left, top, color);
}

void CAnimStack::MinibarPaintGap(int xFrom, int xTo, const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QRectangle bar;
  // ComputeMinibarGap both decides whether there is a gap worth drawing and fills the bar, so the
  // bar is used just when it returns true.
  if (engine && ComputeMinibarGap(xFrom, xTo, rect, CurrentSizes(), bar))
    engine->DrawRect(bar, LightTextColor);
}
