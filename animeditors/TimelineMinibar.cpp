/*
 * Draws and edits the scene's time-bar range on a strip whose pixels stand for frames. Painting,
 * picking and mouse handling each read the range afresh from the current scene and stop when it is
 * missing or not fully set. FrameToX turns frames into pixels for drawing, while PageAt, DragTo
 * and WheelAt turn pointer positions back into a new range, which WriteRange stores before asking
 * for a repaint. PaintPick numbers the glass's zones, and those numbers come back as the `part`
 * that decides between a drag and a page step. A drag keeps the range of the press and works from
 * it until release.
 */
#include "animeditors/TimelineMinibar.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "animeditors/TimelineFocusActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using E = CInterfaceDrawEngine;

// Held in 64 bits so that comparisons and clamps on frame sums are done before the values are
// narrowed.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Kept below the largest value, which marks a value not set.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp(value, kInt32Min, kInt32Max - 1));
}

// Clamped to `low` first, then to `high`: with a window longer than the range, the range's end
// decides.
int64_t ClampLowThenHigh(int64_t value, int64_t low, int64_t high) {
  // With a range of 0 to 1000 and a window of 1500, `high` is -500 and the result is -500, so the
  // window ends at 1000. std::clamp must not be used here, as it requires low <= high.
  return std::min(std::max(value, low), high);
}

// o * o / 2 for an overshoot of o frames, the growth of the range past its ends; at most what a
// 32-bit range can still take.
int64_t Overshoot(int64_t o) {
  // Limiting o to the 32-bit maximum keeps u * u within 64 bits. The growth is rounded down: 10
  // frames give 50, 1 frame gives 0. The cap of 2^33 is wider than the whole 32-bit range, and
  // Saturated brings the sums back when the range is built.
  const uint64_t u = static_cast<uint64_t>(std::clamp<int64_t>(o, 0, kInt32Max));
  const uint64_t grown = u * u / 2u;
  return static_cast<int64_t>(std::min<uint64_t>(grown, uint64_t{1} << 33));
}

// The frame under x (from the bar's left edge) on a bar `width` wide.
int64_t FrameAt(const CTimeBarInfo& range, int x, int width) {
  // Inverse of FrameToX, with Span keeping the scale at one frame or more and the width at least
  // 1. On a bar 500 wide over 0 to 1000, x = 100 gives frame 200.
  return int64_t{range.start} + CTimelineMinibar::Span(range) * x / std::max(width, 1);
}

// Key cells: each entry's rectangle and the number of entries considered.
int KeysConsidered(const CAnimStack& stack) {
  // Bounding the count by the time array makes each index below it valid for Time().
  return std::clamp(stack.GetNbKeysConsideringLoop(), 0, static_cast<int>(stack.GetTimeArraySize()));
}

// Null means no selection child or no stack, and callers differ on it: SelectionRange then takes
// every considered key, PaintKeys draws none as selected.
const CAnimStackSelection* SelectionOf(const CAnimStack* stack) {
  return stack ? static_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
               : nullptr;
}

// The selection array may be shorter than the key list; a key past its end counts as not selected.
bool IsSelected(const CAnimStackSelection* selection, size_t key) {
  if (!selection) return false;
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  return key < bytes.size() && bytes[key] != 0;
}

// The glass's fill: the bar's colour `a` pushed toward `b` by twice their difference (so not a
// half-way blend), each channel wrapped to a byte, at half opacity.
RGBAi GlassColor(const RGBAi& a, const RGBAi& b) {
  auto channel = [](int from, int to) {
    // From 100 to 130 the push is floor(59.77) = 59, giving 159. From 50 to 20 it is -60, giving
    // -10, which the double modulo below wraps to 246; a single % would leave it negative.
    const int pushed = from + static_cast<int>(std::floor((to - from) * 255.0 / 128.0));
    return static_cast<uint8_t>(((pushed % 256) + 256) % 256);
  };
  return RGBAi{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 128};
}

// Also the base colour of the glass in PaintGlass, so a change here shifts both.
const RGBAi& BarTop() {
  return E::colorDropListTop;
}
const RGBAi& BarBottom() {
  return E::colorDark;
}

}  // namespace

CTimelineMinibar::CTimelineMinibar(CTimelineDialog* owner, CRenderControl* parent)
    : CRenderControl(parent, CLocalString(NameText)), _timeline(owner) {
  ModifyStyle(StylePaintsAlpha, 0);
  // PaintGlass checks the pointer, the texture id and the size before using the image, so the bar
  // still works without it.
  _glass = controlpaint::LoadImage(QStringLiteral("MiniBar_Glass.png"), CRenderEngine::ResourcesScale * 0.5f);
}

CTimelineMinibar::~CTimelineMinibar() = default;

// ---- Range arithmetic ----

int64_t CTimelineMinibar::Span(const CTimeBarInfo& range) {
  // Used as a divisor throughout, hence never below 1, even for an empty or reversed range.
  return std::max<int64_t>(int64_t{range.end} - range.start, 1);
}

int64_t CTimelineMinibar::FrameToX(int64_t t, const CTimeBarInfo& range, int innerLeft, int width) {
  // The multiplication comes before the division to keep precision. With innerLeft 1, width 500
  // and a range of 0 to 1000, frame 400 lands on 201. Frames outside the range give positions off
  // the bar, which callers cut.
  return innerLeft + (t - range.start) * width / Span(range);
}

CTimeBarInfo CTimelineMinibar::PageAt(const CTimeBarInfo& range, int x, int width) {
  const int64_t f = FrameAt(range, x, width);
  const int64_t length = range.visibleLength;
  // The side is chosen by centring the window on the clicked frame: with a window at 400 of length
  // 100, frame 200 gives 150 < 400 and pages back to 300, while frame 600 gives 550 and pages on
  // to 500. The clamp then keeps the window inside the range.
  int64_t v = f - length / 2 < range.visibleStart ? int64_t{range.visibleStart} - length
                                                  : int64_t{range.visibleStart} + length;
  v = ClampLowThenHigh(v, range.start, int64_t{range.end} - length);
  CTimeBarInfo result = range;
  result.visibleStart = Saturated(v);
  return result;
}

CTimeBarInfo CTimelineMinibar::DragTo(EDragMode mode, const CTimeBarInfo& saved, int dx, int width) {
  // Pixels become frames at the scale of the saved range, not of the range as it grows, so the
  // drag speed stays constant until release.
  const int64_t d = int64_t{dx} * (int64_t{saved.end} - saved.start) / std::max(width, 1);
  int64_t s = saved.start, e = saved.end, v = saved.visibleStart, l = saved.visibleLength;
  switch (mode) {
    case DragGlass:
      v = ClampLowThenHigh(v + d, s, e - l);
      break;
    case DragLeftEnd:
      // The window's right edge must stay put while its left end moves, so start and length change
      // by opposite amounts. Dragged past the right edge, the window stops at one frame.
      if (d >= l) {
        v = v + l - 1;
        l = 1;
      } else {
        v += d;
        l -= d;
      }
      // Growth moves the start and lengthens the window by the same amount. With range start 0,
      // window start 10, length 100 and d = -20, the window first becomes -10 with length 120; the
      // overshoot of 10 adds 50, giving start -60 and length 170. The right edge is still 110.
      if (v < s) {
        const int64_t grow = Overshoot(s - v);
        v -= grow;
        s = v;
        l += grow;
      }
      break;
    case DragRightEnd:
      // The window start is fixed here. At start 900, length 100 and range end 1000, d = 10 gives
      // length 110, which passes the end by 10 and adds 50: length 160, new end 1060. The length
      // is limited again after the growth.
      l = std::clamp<int64_t>(l + d, 1, MaxVisibleLength);
      if (v + l > e) {
        l = std::min<int64_t>(l + Overshoot(v + l - e), MaxVisibleLength);
        e = v + l;
      }
      break;
    case DragNone:
      break;
  }
  CTimeBarInfo result;
  result.start = Saturated(s);
  result.end = Saturated(e);
  result.visibleStart = Saturated(v);
  result.visibleLength = Saturated(std::max<int64_t>(l, 1));
  return result;
}

CTimeBarInfo CTimelineMinibar::WheelAt(const CTimeBarInfo& range, int x, int width, int delta) {
  // Kept fractional, so that p, the pointer's relative place in the window, is not rounded before
  // the new start is worked out from it.
  const double f = range.start + static_cast<double>(Span(range)) * x / std::max(width, 1);
  const double length = std::max(range.visibleLength, 1);
  const double p = (f - range.visibleStart) / length;
  const double power = delta / -120.0;
  // One notch scales the length by 1.2, but up to 4 frames it adds or takes one frame instead:
  // trunc(4 * 1.2) is 4 again, so zooming out would get stuck.
  double newLength =
      range.visibleLength > 4 ? std::trunc(length * std::pow(1.2, power)) : std::trunc(length + power);
  newLength = std::min(std::max(newLength, 1.0), static_cast<double>(Span(range)));
  const int64_t l = static_cast<int64_t>(newLength);
  // Puts frame f back at fraction p of the new window. For f = 450 in a window at 400 of length
  // 100, p is 0.5; one notch in gives length 83 and start trunc(450 - 41.5 + 0.5) = 409. The
  // bounds on the next line keep the conversion to int64_t defined.
  const double v = std::trunc(f - p * newLength + 0.5);
  const int64_t clamped = ClampLowThenHigh(static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18)), range.start,
                                           int64_t{range.end} - l);
  CTimeBarInfo result = range;
  result.visibleStart = Saturated(clamped);
  result.visibleLength = Saturated(l);
  return result;
}

bool CTimelineMinibar::AnimationRange(const CAnimation* animation, int32_t currentTime, CTimeBarInfo& range) {
  if (!animation) return false;
  // Starting from the current time ensures that it lies inside the result, even when no layer has
  // keys.
  int64_t lo = currentTime, hi = currentTime;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (uint32_t i = 0; i < stacks.GetCount(); ++i) {
    const CAnimStack* stack = stacks[i];
    if (!stack || stack->GetTimeArraySize() == 0) continue;
    // Only the first and the last considered entry of a layer are read, which relies on entries
    // being in time order.
    lo = std::min<int64_t>(lo, stack->Time(0));
    const int n = KeysConsidered(*stack);
    if (n < 1) continue;
    const auto last = static_cast<uint32_t>(n - 1);
    // A key covers its start up to start + length - 1: a last key at 50 of length 5 ends at 54.
    hi = std::max<int64_t>(hi, int64_t{stack->Time(last)} + stack->GetKeyLengthFrames(last) - 1);
  }
  const int64_t end = lo == hi ? lo + 100 : hi;
  range.start = Saturated(lo);
  range.end = Saturated(end);
  range.visibleStart = range.start;
  range.visibleLength = Saturated(int64_t{range.end} - range.start);
  return true;
}

// When this returns false, `range` is left unchanged. Bounds are gathered over all chosen keys, so
// they need not be adjacent: single-frame keys at 20 and 40 give a window at 20 of length 20,
// including the unselected keys between them.
bool CTimelineMinibar::SelectionRange(const CAnimStack* stack, CTimeBarInfo& range) {
  if (!stack) return false;
  const CAnimStackSelection* selection = SelectionOf(stack);
  const int n = KeysConsidered(*stack);
  bool found = false;
  int64_t lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    if (selection && !IsSelected(selection, static_cast<size_t>(i))) continue;
    const auto key = static_cast<uint32_t>(i);
    const int64_t first = stack->Time(key);
    const int64_t last = first + stack->GetKeyLengthFrames(key) - 1;
    lo = found ? std::min(lo, first) : first;
    hi = found ? std::max(hi, last) : last;
    found = true;
  }
  if (!found || lo == hi) return false;
  range.visibleStart = Saturated(lo);
  range.visibleLength = Saturated(hi - lo);
  // A window beyond the range widens the range, so the glass stays on the bar.
  if (range.start == CTimeBarInfo::NotSet || range.start > lo) range.start = Saturated(lo);
  if (range.end == CTimeBarInfo::NotSet || range.end < hi) range.end = Saturated(hi);
  return true;
}

// ---- Current document ----

CScene* CTimelineMinibar::CurrentScene() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

CAnimation* CTimelineMinibar::CurrentAnimation() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

CAnimStack* CTimelineMinibar::CurrentStack() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

// On false, `range` may already hold partly unset values, so callers must not use it.
bool CTimelineMinibar::ReadRange(CTimeBarInfo& range) {
  const CScene* scene = CurrentScene();
  if (!scene) return false;
  scene->GetTimeBarInfo(range);
  return range.start != CTimeBarInfo::NotSet && range.end != CTimeBarInfo::NotSet &&
         range.visibleStart != CTimeBarInfo::NotSet && range.visibleLength != CTimeBarInfo::NotSet;
}

void CTimelineMinibar::WriteRange(const CTimeBarInfo& range) {
  if (CScene* scene = CurrentScene()) scene->SetTimeBarInfo(range);
  Invalidate();
}

// During playback the host's frame hook takes precedence over the scene's time; without a hook the
// scene's time is used. Without an owner the main frame's play mode is asked, and without a scene
// or animation the result is 0.
int CTimelineMinibar::CurrentFrame() const {
  CCustomControlGL* host = _timeline ? _timeline->GetMainWindow() : CCustomControlGL::GetMainFrame();
  if (host && host->GetPlayMode() != 0) {
    if (auto frame = GLHostHooks().currentFrame) return frame();
  }
  const CScene* scene = CurrentScene();
  return scene && CurrentAnimation() ? scene->GetCurrentTimeOnTimeLine() : 0;
}

void CTimelineMinibar::FocusAnimation() {
  if (CAnimation* animation = CurrentAnimation())
    CUserActionManager::Get()->ExecuteAction(CActionTimelineFocusAnimation::ActionInfo,
                                             CParamList(1, new CParameterDirect<CAnimation*>(animation)),
                                             nullptr);
  Invalidate();
}

void CTimelineMinibar::FocusSelection() {
  if (CAnimStack* stack = CurrentStack())
    CUserActionManager::Get()->ExecuteAction(CActionTimelineFocusSelection::ActionInfo,
                                             CParamList(1, new CParameterDirect<CAnimStack*>(stack)),
                                             nullptr);
  Invalidate();
}

// ---- Geometry ----

QRectangle CTimelineMinibar::InnerRect() const {
  const QRectangle draw = GetDrawRect();
  return QRectangle(draw.left + 1, draw.top + 1, draw.right - 1, draw.bottom - 1);
}

QRectangle CTimelineMinibar::GlassRect(const CTimeBarInfo& range) const {
  const QRectangle inner = InnerRect();
  const int k = CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH;
  // One key width is held back from the scale so that a cell starting at the range's last frame
  // still fits on the bar. The right edge adds it again, so the glass covers the whole cell of its
  // last frame and is at least k pixels wide.
  const int width = inner.Width() - k;
  const int64_t left = FrameToX(range.visibleStart, range, inner.left, width);
  const int64_t right =
      FrameToX(int64_t{range.visibleStart} + range.visibleLength, range, inner.left, width) + k - 1;
  return QRectangle(Saturated(left), inner.top, Saturated(right), inner.bottom);
}

// ---- Painting ----

void CTimelineMinibar::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // Drawn before the checks, so the bar keeps its background when there is no layer or range to
  // show.
  engine->DrawVerticalGradientRect(InnerRect(), BarTop(), BarBottom(), false);
  CDialogManager* manager = CDialogManager::GetOrNot();
  CAnimStack* stack = CurrentStack();
  if (!manager || !manager->GetCurrentCharacter() || !CurrentAnimation() || !stack) return;
  CTimeBarInfo range;
  if (!ReadRange(range)) return;
  CRenderEngine::ColorMask rgb;
  rgb.mask = 7;
  // This mask and blend mode hold for both calls below; PaintGlass sets the default mask again
  // before its outline, so the keys must be painted first.
  engine->SetColorMask(rgb);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  PaintKeys(stack, range);
  PaintGlass(range);
}

void CTimelineMinibar::PaintKeys(CAnimStack* stack, const CTimeBarInfo& range) {
  const QRectangle inner = InnerRect();
  const int k = CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH;
  const int width = inner.Width() - k;
  const int n = KeysConsidered(*stack);
  const CAnimStackSelection* selection = SelectionOf(stack);
  const uint32_t entries = stack->GetTimeArraySize();
  // Far off the bar, cells are drawn at its edge: a key a billion frames away still has a place.
  const int64_t farLeft = inner.left - 4 * int64_t{k} - 4, farRight = inner.right + 4 * int64_t{k} + 4;
  auto x = [&](int64_t t) { return std::clamp(FrameToX(t, range, inner.left, width), farLeft, farRight); };
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot();
  for (int i = 0; i < n; ++i) {
    const auto key = static_cast<uint32_t>(i);
    const int64_t x0 = x(stack->Time(key));
    // The last key has no successor, so a point just past the bar stands in for it.
    const int64_t next = i < n - 1 ? x(stack->Time(key + 1)) : int64_t{inner.right} + 2;
    // A cell is at least k pixels wide, and wider when the key's length covers more. If the next
    // key starts within k pixels, the cell is cut to leave one pixel free: with next = 105 it ends
    // at 103.
    int64_t right = std::max(x0 + k, x(int64_t{stack->Time(key)} + stack->GetKeyLengthFrames(key))) - 1;
    if (next <= x0 + k) right = next - 2;
    const QRectangle cell(static_cast<int>(x0), inner.top, static_cast<int>(right), inner.bottom);
    const bool selected = IsSelected(selection, key);
    const RGBAi color = selected ? E::colorBlack : stack->GetColor();
    const RGBAi second = selected ? E::colorHighlight : E::colorBlack;
    stack->MinibarDrawKey(key, cell, color, second, selected);
    // Numbers and the loop stamp are drawn only where the next cell leaves room. The closing entry
    // takes the stamp instead of a number.
    if (next - x0 > k) {
      if (key + 1 == entries && look)
        CAnimStack::TimelineDrawTexture(look->stampStackLoop, cell, E::colorBlack);
      else if (key + 1 != entries)
        stack->MinibarPaintKeyNumber(i, static_cast<int>(x0), inner,
                                     selected ? E::colorHighlight : E::colorBlack);
    }
  }
  // A second pass, so gaps are painted after all cells. A gap belongs to the key at its right end;
  // the gap before the closing entry is also marked when key 0 is selected, since the loop returns
  // there.
  for (int i = 1; i < n; ++i) {
    const auto key = static_cast<size_t>(i);
    const bool closing = key + 1 == entries;
    if (!IsSelected(selection, key) && !(closing && IsSelected(selection, 0))) continue;
    stack->MinibarPaintGap(static_cast<int>(x(stack->Time(uint32_t(i - 1)))),
                           static_cast<int>(x(stack->Time(uint32_t(i)))), inner);
  }
}

void CTimelineMinibar::PaintGlass(const CTimeBarInfo& range) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QRectangle inner = InnerRect();
  QRectangle glass = GlassRect(range);
  // Only what can show on the bar is drawn: a window far larger than the range stays finite.
  glass.left = std::max(glass.left, inner.left - 2);
  glass.right = std::min(glass.right, inner.right + 2);
  glass.top = inner.top - 1;
  if (glass.right < glass.left) return;
  engine->DrawRect(glass, GlassColor(BarTop(), E::colorShade));
  if (_glass && _glass->textureId != 0 && _glass->width > 0 && _glass->height > 0) {
    // Centred on the cut glass; an image larger than the glass hangs over equally on both sides.
    const int left = glass.left + (glass.Width() - _glass->width) / 2;
    const int top = glass.top + (glass.Height() - _glass->height) / 2;
    engine->SetColor(CRenderEngine::_colorReset);
    _glass->SetTexture();
    engine->DrawRectUV(QRectangle(left, top, left + _glass->width - 1, top + _glass->height - 1), 0.f, 1.f,
                       0.f, 1.f);
    engine->SetTexture(0, 0);
  }
  CRenderEngine::ColorMask all;
  engine->SetColorMask(all);
  // Source only, so the outline is opaque over the half-transparent glass.
  engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
  if (CLineDrawer* lines = engine->GetLineDrawer()) {
    lines->DrawLineRect(QRectangle(glass.left - 1, glass.top - 1, glass.right, glass.bottom + 1),
                        E::colorHighlight);
    // The drawer is deleted here, while the outline's blend mode is still set.
    delete lines;
  }
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
}

void CTimelineMinibar::SpecialPaint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CTimeBarInfo range;
  if (!engine || !ReadRange(range)) return;
  const QRectangle draw = GetDrawRect();
  const int k = CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH;
  const int64_t x = FrameToX(CurrentFrame(), range, draw.left + 1, draw.right - draw.left - 1 - k);
  // Also keeps x within int before the casts below.
  if (x < 0 || x > draw.right) return;
  engine->DrawRect(QRectangle(static_cast<int>(x), draw.top, static_cast<int>(x), draw.bottom),
                   E::colorHighlight);
}

void CTimelineMinibar::RenderUsefulChildren() {
  CRenderControl::RenderUsefulChildren();
  // Skipped for a cached control, where the toolkit makes this call itself and the line would be
  // drawn twice.
  if (!(GetStyle() & StyleTextureCached)) SpecialPaint();
}

void CTimelineMinibar::PaintPick(unsigned& pickId) {
  const unsigned base = pickId;
  const QRectangle inner = InnerRect();
  controlpaint::PaintPickRect(inner, pickId);
  // Four ids are reserved whether or not the zones get drawn, so the numbering of what follows
  // does not depend on the range. Id base + n matches EZone value n.
  pickId = base + 4;
  CTimeBarInfo range;
  if (!CurrentAnimation() || !ReadRange(range)) return;
  // The ends and the glass between them, from the glass's own (possibly far off-bar) extent, then
  // cut to the bar.
  const int k = CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH;
  const int width = inner.Width() - k;
  const int64_t glassLeft = FrameToX(range.visibleStart, range, inner.left, width);
  const int64_t glassRight =
      FrameToX(int64_t{range.visibleStart} + range.visibleLength, range, inner.left, width) + k - 1;
  // With a drag distance of 10 and a glass from 200 to 260, the left end is 199 to 208, the middle
  // 209 to 250 and the right end 251 to 260. On a glass from 200 to 210 the middle is empty and
  // the right end, painted last, covers most of the left.
  const int64_t strip = std::max(1, QApplication::startDragDistance());
  const int64_t leftEnd = glassLeft - 1 + strip - 1;
  const int64_t rightStart = glassRight - strip + 1;
  const int64_t zones[3][2] = {
      {glassLeft - 1, leftEnd}, {leftEnd + 1, rightStart - 1}, {rightStart, glassRight}};
  for (unsigned zone = 0; zone < 3; ++zone) {
    const int64_t left = std::max<int64_t>(zones[zone][0], inner.left);
    const int64_t right = std::min<int64_t>(zones[zone][1], inner.right);
    if (left > right) continue;
    unsigned id = base + 1 + zone;
    controlpaint::PaintPickRect(QRectangle(int(left), inner.top, int(right), inner.bottom), id);
  }
}

// ---- Mouse ----

void CTimelineMinibar::OnLButtonDown(unsigned, QPoint point, unsigned part) {
  CTimeBarInfo range;
  if (!CurrentAnimation() || !ReadRange(range)) return;
  QPoint local = point;
  ScreenToControl(local);
  if (part >= ZoneLeftEnd && part <= ZoneRightEnd) {
    SetCapture();
    // Works because the EDragMode values equal those of EZone; keep the two enums in step.
    _dragMode = static_cast<EDragMode>(part);
    _dragX = local.x();
    _saved = range;
    return;
  }
  WriteRange(PageAt(range, local.x(), GetLocalRect().Width()));
}

void CTimelineMinibar::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (_dragMode == DragNone) return;
  // Cleared before the release, so OnLoseCapture finds the drag already over.
  _dragMode = DragNone;
  ReleaseCapture();
}

void CTimelineMinibar::OnLoseCapture() {
  _dragMode = DragNone;
}

void CTimelineMinibar::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  if (_dragMode == DragNone) {
    _cursor = QCursor(part == ZoneLeftEnd || part == ZoneRightEnd ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  _cursor = QCursor(Qt::SizeHorCursor);
  QPoint local = point;
  ScreenToControl(local);
  // Each move is computed from the range at the press, not from the last one written. Moving the
  // pointer back therefore undoes the growth, and the quadratic overshoot does not build up from
  // move to move.
  WriteRange(DragTo(_dragMode, _saved, local.x() - _dragX, GetLocalRect().Width()));
}

bool CTimelineMinibar::OnMouseWheel(unsigned, short delta, QPoint point) {
  CTimeBarInfo range;
  if (!CurrentAnimation() || !ReadRange(range)) return false;
  QPoint local = point;
  ScreenToControl(local);
  WriteRange(WheelAt(range, local.x(), GetLocalRect().Width(), delta));
  return true;
}
