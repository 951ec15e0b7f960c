/*
 * Keeps sampled animation curves for the selected objects and maps them between values, times and
 * window pixels. Change notifications mark the cache dirty, and OnRefresh rebuilds it once the
 * control is visible, filling _tracks and _cache side by side so that one index addresses the same
 * track in both. The visible value range is stored on the animation rather than in the control:
 * wheel, drag and framing code compute a new range and pass it to WriteWindow, and GetMapping
 * turns that range into scale and offset. Framing reads the cached samples, so it has to follow a
 * rebuild. The pure steps at the top hold the arithmetic and touch no shared state.
 */
#include "animeditors/Curveboard.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineActions.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/UiHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cmath>

namespace {

// The zoom step of one wheel notch and of one pixel of Shift-navigation.
constexpr float ZoomBase = 0.995f;

// The constructor reads this table with the indices of _keyIcons, so the order of both must agree
// and the table must be at least as long. A null entry leaves that icon unset.
const char* const KeyIconNames[10] = {
    "CurveBoard_Move_Key.png",   "CurveBoard_Rotate_Key.png",   nullptr,
    "CurveBoard_Angle_Key.png",  "CurveBoard_Roll_Key.png",     "CurveBoard_Twist_Key.png",
    "CurveBoard_Bank_Key.png",   "CurveBoard_BShape_Key_X.png", "CurveBoard_BShape_Key_Y.png",
    "CurveBoard_Camera_Key.png",
};

// Bounds the factor of one zoom step, so that a long drag, whose power of ZoomBase can get
// extremely small or large, cannot collapse or blow up the window at once.
float ClampFactor(float f) {
  return std::min(CCurveboard::MaxZoomFactor, std::max(CCurveboard::MinZoomFactor, f));
}

CAnimTrackSelection* TrackSelectionOf(const CAnimTrackBase* track) {
  return track ? static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()))
               : nullptr;
}

}  // namespace

// ---- Pure steps ----

int CCurveboard::CurveCache::SlotOf(unsigned channel) const {
  // Shifting a 32-bit value by 32 or more is undefined, so the range test has to come first.
  if (channel >= 32 || !(channelMask & (1u << channel))) return -1;
  // The slot is the number of enabled channels below this one. With mask binary 1011, channel 3
  // keeps the lower bits 011 and gets slot 2, while channel 2 is absent and gives -1.
  return static_cast<int>(std::bitset<32>(channelMask & ((1u << channel) - 1u)).count());
}

// Finds sy and ty so that y = value * sy + ty. Pixel y grows downward, so a window with min below
// max gives a negative sy. With min -180, max 180 and fullHeight 850, sy is about -2.36 and ty is
// 527, which puts 180 at y 102 and -180 at y 952.
void CCurveboard::ComputeVerticalMapping(float min, float max, int fullHeight, bool docked,
                                         const QRectangle& view, float& sy, float& ty) {
  const float range = min - max;
  const float h = static_cast<float>(fullHeight);
  // A window of zero height has no usable scale, so one pixel per unit stands in and the division
  // by zero is avoided.
  sy = range != 0.f ? h / range : -1.f;
  ty = 0.12f * h - max * sy;
  if (!docked) return;
  const float vh = static_cast<float>(view.bottom - view.top + 1);
  const float syDock = range != 0.f ? 0.85f * vh / range : -1.f;
  const float top = static_cast<float>(view.top);
  // The value that the undocked mapping puts at y 0 is -ty / sy, and the new offset moves that
  // same value to the top of the view. With a view 200 pixels high, max lands about 20 pixels
  // below its top and min 170 pixels further down.
  const float tyDock = ((top - ty) / syDock - (0.f - ty) / sy) * syDock + ty;
  sy = syDock;
  ty = tyDock;
}

// Scales the window around pivot, which keeps its relative position. For pivot 50 in a window 0 to
// 200 and factor 0.5, the new window is 25 to 125, and 50 still sits a quarter of the way up.
void CCurveboard::ZoomWindow(float pivot, float min, float max, float factor, float& newMin, float& newMax) {
  const float range = max - min;
  const float scaled = range * ClampFactor(factor);
  newMin = range != 0.f ? pivot - (pivot - min) / range * scaled : pivot - scaled * 0.5f;
  newMax = newMin + scaled;
}

void CCurveboard::FrameWindow(float lo, float hi, float& min, float& max) {
  // ComputeRange leaves lo above hi when it found no value. A window that was framed before then
  // stays as it is, and an unframed one gets a default.
  if (lo > hi) {
    if (min == NeverFramed) {
      min = -180.f;
      max = 180.f;
    }
    return;
  }
  // A flat curve would give a window of almost no height, so it is widened to 0.01 around hi. A
  // constant 5 is framed as 4.995 to 5.005.
  if (hi - lo < 0.01f) {
    min = hi - 0.005f;
    max = hi + 0.005f;
    return;
  }
  min = lo;
  max = hi;
}

// Reverses the numbering that PickBlockSize counts: id 0 is the zero line, then comes one id per
// track and channel, then three ids per key, grouped by track, channel and key. An id outside the
// block returns the default element.
CCurveboard::PickElement CCurveboard::DecodePickId(unsigned id, int trackCount, int keyCount) {
  PickElement e;
  if (trackCount <= 0 || id >= PickBlockSize(trackCount, keyCount)) return e;
  if (id == 0) {
    e.kind = PickElement::ZeroLine;
    return e;
  }
  const unsigned h = id - 1;
  const unsigned curves = ChannelSlots * static_cast<unsigned>(trackCount);
  if (h < curves) {
    e.kind = PickElement::Curve;
    e.track = static_cast<int>(h / ChannelSlots);
    e.channel = static_cast<int>(h % ChannelSlots);
    return e;
  }
  if (keyCount <= 0) return e;
  // Here g equals 3 * (curve * keyCount + key) + element. With 2 keys, g 10 gives element 1 and k
  // 3, hence curve 1 and key 1, which is channel 1 of track 0.
  const unsigned g = h - curves;
  const unsigned k = g / 3;
  const unsigned curve = k / static_cast<unsigned>(keyCount);
  e.kind = PickElement::KeyElement;
  e.element = static_cast<int>(g % 3);
  e.key = static_cast<int>(k % static_cast<unsigned>(keyCount));
  e.track = static_cast<int>(curve / ChannelSlots);
  e.channel = static_cast<int>(curve % ChannelSlots);
  return e;
}

unsigned CCurveboard::PickBlockSize(int trackCount, int keyCount) {
  if (trackCount <= 0) return 0;
  const unsigned keys = static_cast<unsigned>(std::max(0, keyCount));
  // One id for the zero line, plus ChannelSlots curve ids and 3 * ChannelSlots * keys key ids for
  // each track. Absent channels are counted too, which keeps the ids regular enough for
  // DecodePickId to divide. Any change here must be matched there.
  return 1u + (3u * ChannelSlots * keys + ChannelSlots) * static_cast<unsigned>(trackCount);
}

RGBAi CCurveboard::BlendColor(const RGBAi& a, const RGBAi& b, float f) {
  auto mix = [f](int x, int y) {
    return static_cast<int>(static_cast<float>(y) * f + static_cast<float>(x) * (1.f - f));
  };
  RGBAi c = a;
  c.r = static_cast<decltype(c.r)>(mix(a.r, b.r));
  c.g = static_cast<decltype(c.g)>(mix(a.g, b.g));
  c.b = static_cast<decltype(c.b)>(mix(a.b, b.b));
  return c;
}

// Channels below 9 repeat red, green and blue in groups of three, so channels 0, 3 and 6 share
// red. Channels 13 and 14 are violet, and the rest are orange.
RGBAi CCurveboard::GetChannelColor(unsigned channel) {
  if (channel < 9) {
    switch (channel % 3) {
      case 0:
        return RGBAi{244, 67, 54, 255};
      case 1:
        return RGBAi{0, 230, 118, 255};
      default:
        return RGBAi{3, 169, 244, 255};
    }
  }
  if (channel == 13 || channel == 14) return RGBAi{166, 54, 244, 255};
  return RGBAi{255, 167, 38, 255};
}

// ---- Life ----

CCurveboard* CCurveboard::_sInstance = nullptr;

namespace {

// The GL host makes the curve editor and hands it the Shift wheel over the views.
bool InstallCurveboardHooks() {
  CGLHostHooks& hooks = GLHostHooks();
  hooks.createCurveboard = [](CRenderControl* root) -> CRenderControl* { return new CCurveboard(root); };
  // The instance is looked up on each call, because the control may be created or destroyed after
  // the hooks are installed. False means the wheel was not used here.
  hooks.curveboardWheel = [](unsigned flags, short delta, QPoint point) {
    CCurveboard* curveboard = CCurveboard::GetInstance();
    return curveboard && curveboard->IsVisible() && curveboard->OnMouseWheel(flags, delta, point);
  };
  // A key that asks for the curve editor toggles it on the current scene in the animation
  // context, where the layout neither forces nor forbids it.
  UiHooks().toggleCurveboard = [] {
    CDialogManager* dialogs = CDialogManager::GetOrNot();
    CDataObject* object = dialogs ? dialogs->GetCurrentScene() : nullptr;
    if (!object || !object->IsKindOf(CScene::ClassReg())) return;
    auto* scene = static_cast<CScene*>(object);
    if (scene->GetInterfaceContextIndex() != 1 || scene->CurveboardForced() || scene->CurveboardForbidden())
      return;
    CUserActionManager::Get()->ExecuteAction(CActionToggleCurveboard::ActionInfo,
                                             CParamList(1, new CParameterDirect<CScene*>(scene)), nullptr);
  };
  return true;
}

// The initializer is what counts: it installs the hooks during static initialization, and the
// value itself has no reader.
[[maybe_unused]] const bool s_curveboardHooksInstalled = InstallCurveboardHooks();

}  // namespace

CCurveboard::CCurveboard(CRenderControl* parent) : CRenderControl(parent, CLocalString(NameText)) {
  // Starts hidden. UpdateVisibility shows the control at the end of construction if the scene asks
  // for it.
  Show(false);
  ModifyStyle(StylePaintsViewport | StyleAllMovesWhileCaptured, 0);
  if (CInterfaceDrawEngine::GetOrNot()) {
    for (size_t i = 0; i < _keyIcons.size(); ++i) {
      if (KeyIconNames[i])
        _keyIcons[i] =
            controlpaint::LoadImage(QString::fromLatin1(KeyIconNames[i]), CRenderEngine::ResourcesScale);
    }
  }
  CDialogManager* manager = CDialogManager::Get();
  // The proxies must exist before UpdateVisibility runs, because GetScene returns null without
  // _sceneProxy and the control would stay hidden.
  _sceneProxy =
      std::make_unique<CRefProxy<CReference<CDataObject>>>(this, manager->GetCurrentSceneReference());
  _animationProxy =
      std::make_unique<CRefProxy<CReference<CDataObject>>>(this, manager->GetCurrentAnimationReference());
  _stackProxy =
      std::make_unique<CRefProxy<CReference<CDataObject>>>(this, manager->GetCurrentStackReference());
  UpdateVisibility();
  _sInstance = this;
}

CCurveboard::~CCurveboard() {
  // A curve editor constructed later takes over _sInstance, so the pointer is cleared only if it
  // still refers to this one.
  if (_sInstance == this) _sInstance = nullptr;
  _cache.clear();
  _tracks.Clear();
}

// The proxy holds a general data object, so the class is checked before the cast. A missing proxy,
// an empty reference or another class all give null, and callers must test for it.
CScene* CCurveboard::GetScene() const {
  CDataObject* scene = _sceneProxy ? _sceneProxy->Get() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CAnimation* CCurveboard::GetAnimation() const {
  CDataObject* animation = _animationProxy ? _animationProxy->Get() : nullptr;
  return animation && animation->IsKindOf(CAnimation::ClassReg()) ? static_cast<CAnimation*>(animation)
                                                                  : nullptr;
}

CAnimStack* CCurveboard::GetStack() const {
  CDataObject* stack = _stackProxy ? _stackProxy->Get() : nullptr;
  return stack && stack->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(stack) : nullptr;
}

bool CCurveboard::IsAnythingSelected(CScene* scene) {
  if (!scene) return false;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  const auto& selections = manager->GetTrackSelections();
  for (size_t i = 0; i < selections.GetCount(); ++i) {
    const CAnimTrackSelection* selection = selections[i];
    if (selection && selection->GetAnySelectedMask() != 0) return true;
  }
  return false;
}

void CCurveboard::UpdateVisibility() {
  CScene* scene = GetScene();
  // Interface context 0 hides the curve editor even when the scene asks for its display.
  const bool show = scene && scene->CurveboardToDisplay() && scene->GetInterfaceContextIndex() != 0;
  if (show != IsVisible()) {
    Show(show);
    Invalidate();
  }
}

// ---- Mapping ----

CTimelineDialog* CCurveboard::GetTimelineDialog() const {
  // The time bar window is a sibling, found by name through the parent. A control of another type
  // under that name gives null, and GetMapping then falls back to the key times.
  CRenderControl* parent = GetParent();
  CRenderControl* window = parent ? parent->GetChild(CLocalString(TimelineWindowText)) : nullptr;
  return window ? dynamic_cast<CTimelineDialog*>(window) : nullptr;
}

int CCurveboard::GetFullHeight() const {
  CRenderControl* parent = GetParent();
  CRenderControl* window = parent ? parent->GetChild(CLocalString(TimelineWindowText)) : nullptr;
  CRenderControl* play = window ? window->FindDescendant(CLocalString(PlayButtonText)) : nullptr;
  const int top = play ? play->GetWindowRect().top : GetLocalRect().Height();
  // Takes 85 percent of the space above the play button, or of the control's own height if there
  // is no button. Multiplying before dividing keeps the integer precision: 1000 gives 850.
  return top * 85 / 100;
}

bool CCurveboard::IsDocked() const {
  CScene* scene = GetScene();
  return scene && !scene->IsCurveboardFullscreen();
}

bool CCurveboard::GetDockRect(QRectangle& rect, bool extend) const {
  CScene* scene = GetScene();
  return scene && scene->RetrieveCurveboardViewRectOrNot(rect, extend);
}

CCurveboard::Mapping CCurveboard::GetMapping() const {
  // A mapping set for the current pass takes precedence, so each query during that pass gets the
  // same one whatever the animation or time bar holds.
  if (_passMapping) return *_passMapping;
  Mapping map;
  if (CTimelineDialog* timeline = GetTimelineDialog()) {
    // Two samples describe the whole time axis: the position of time 0 is the offset and the
    // distance to time 1 is the scale. This holds only as long as the time bar converts linearly.
    const float x0 = timeline->ConvertTimeToXF(0.f);
    map.sx = timeline->ConvertTimeToXF(1.f) - x0;
    const CRenderControl* window = GetParent()->GetChild(CLocalString(TimelineWindowText));
    map.tx = x0 + static_cast<float>(window->GetWindowRect().left);
  } else {
    // Without a time bar window the current layer's keys span the control's width, with a margin
    // of a twentieth on each side.
    CAnimStack* stack = GetStack();
    const QRectangle rect = GetWindowRect();
    float first = 0.f, last = 100.f;
    if (stack && stack->GetTimeArraySize() > 0) {
      first = static_cast<float>(stack->Time(0));
      last = static_cast<float>(stack->Time(stack->GetTimeArraySize() - 1));
      // A single key, or equal end times, would make the span zero and the division below fail.
      if (last <= first) last = first + 1.f;
    }
    const float width = static_cast<float>(std::max(1, rect.Width()));
    // For a width of 1000 and keys from 0 to 100, sx is 9 and tx is the left edge plus 50, so the
    // last key lies at left plus 950.
    map.sx = width * 0.9f / (last - first);
    map.tx = static_cast<float>(rect.left) + width * 0.05f - first * map.sx;
  }
  CAnimation* animation = GetAnimation();
  const CCurveboardInfo info = animation ? animation->GetCurveboardInfo() : CCurveboardInfo{};
  float min = info.min, max = info.max;
  // An unframed window is shown as -180 to 180 without being stored, so the marker survives and
  // RebuildCache can still frame the curves.
  if (min == NeverFramed) {
    min = -180.f;
    max = 180.f;
  }
  QRectangle view;
  const bool docked = IsDocked() && GetDockRect(view, false);
  ComputeVerticalMapping(min, max, GetFullHeight(), docked, view, map.sy, map.ty);
  return map;
}

glm::mat4 CCurveboard::GetRefMatrix() const {
  const Mapping map = GetMapping();
  glm::mat4 m(1.f);
  // glm stores matrices by column, so m[3] holds the translation. The result takes a point (time,
  // value) to the pixels described by GetMapping.
  m[0][0] = map.sx;
  m[3][0] = map.tx;
  m[1][1] = map.sy;
  m[3][1] = map.ty;
  return m;
}

float CCurveboard::GetValueAt(int y) const {
  return GetMapping().YToValue(static_cast<float>(y));
}

// ---- Cache ----

void CCurveboard::OnRefresh() {
  if (!_cacheDirty) return;
  _cache.clear();
  _tracks.Clear();
  _cachedStack = nullptr;
  // While hidden, the old entries are dropped but the dirty flag stays set, so the rebuild happens
  // on the first refresh after the control is shown.
  if (!IsVisible()) return;
  // Cleared before the rebuild, so that a change reported while it runs sets the flag again and is
  // not lost.
  _cacheDirty = false;
  RebuildCache();
  Invalidate();
}

void CCurveboard::RebuildCache() {
  ++_rebuildCount;
  CAnimStack* stack = GetStack();
  CScene* scene = GetScene();
  if (stack && scene && stack->CanShowCurves()) {
    std::vector<CSelection*> selections;
    CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
    if (!selections.empty()) {
      _cachedStack = stack;
      if (const std::vector<CAnimTrackBase*>* list = stack->GetTrackList()) {
        for (CAnimTrackBase* track : *list) {
          if (!track) continue;
          CObject3D* target = track->GetTarget();
          // Only tracks whose target object is selected get curves.
          if (!target || !target->IsSelected()) continue;
          // _tracks and _cache must grow together. ComputeRange looks up a track's key selection
          // with the index of its cache entry.
          _tracks.Append(track);
          CurveCache entry;
          // Channels that the user has forbidden for all keys are left out, and the mask is cut to
          // its low 16 bits. SlotOf and the layout of the sample values both depend on this mask.
          entry.channelMask =
              track->GetChannelMask() & ~track->UserForbiddenChannelMaskForAllKeys() & 0xFFFFu;
          entry.channelCount = static_cast<unsigned>(std::bitset<32>(entry.channelMask).count());
          track->ComputeCurveValuesAndKeyTangents(stack, entry.channelMask, entry.values, entry.inTangents,
                                                  entry.outTangents);
          _cache.push_back(std::move(entry));
        }
      }
    }
  }
  CAnimation* animation = GetAnimation();
  // Framing comes last because it measures the entries just cached. A pending request is used up
  // here even if no curve was found; an animation not framed yet is framed as well.
  if (_focusRequest) {
    _focusRequest = false;
    FocusAnimation();
  } else if (animation && animation->GetCurveboardInfo().min == NeverFramed) {
    FocusAnimation();
  }
}

// Gives the time from the first key, which ComputeRange uses as a sample index. With key times 10
// and 25, key 1 gives 15. A key outside the time array gives 0, the same as the first key.
int CCurveboard::KeyTimeOffset(int key) const {
  CAnimStack* stack = _cachedStack;
  if (!stack || key < 0 || static_cast<uint32_t>(key) >= stack->GetTimeArraySize()) return 0;
  return stack->Time(static_cast<uint32_t>(key)) - stack->Time(0);
}

uint32_t CCurveboard::SelectedChannels(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= _tracks.GetCount()) return 0;
  const CAnimTrackSelection* selection = TrackSelectionOf(_tracks[static_cast<size_t>(track)]);
  return selection ? selection->GetAnySelectedMask() : 0;
}

// ---- Framing and navigation ----

void CCurveboard::ComputeRange(bool keysOnly, float& lo, float& hi) const {
  // The limits start inverted, so lo stays above hi if no value is taken. FrameWindow relies on
  // this to recognise an empty result.
  lo = FLT_MAX;
  hi = -FLT_MAX;
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  const uint32_t display = scene ? scene->GetCurveboardChannelDisplay() : 0xFFFFFFFFu;
  // Filters apply in order: if any track selection in the scene has selected channels, those alone
  // decide; otherwise selected stack keys decide; with neither, each key passes. In the first case
  // a track without its own selection adds nothing.
  const bool anyTrackSelection = keysOnly && IsAnythingSelected(scene);
  const CAnimStackSelection* stackSelection =
      stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg())) : nullptr;
  bool anyStackSelection = false;
  if (keysOnly && stackSelection) {
    for (uint8_t b : stackSelection->GetSelectionArray()) anyStackSelection |= b != 0;
  }
  const int keys = stack ? stack->GetNbKeysConsideringLoop() : 0;
  for (size_t t = 0; t < _cache.size(); ++t) {
    const CurveCache& c = _cache[t];
    const size_t samples = c.GetSampleCount();
    const CAnimTrackSelection* trackSelection = keysOnly ? TrackSelectionOf(_tracks[t]) : nullptr;
    for (unsigned ch = 0; ch < ChannelSlots; ++ch) {
      const int slot = c.SlotOf(ch);
      if (slot < 0 || !(display & (1u << ch))) continue;
      auto take = [&](size_t s) {
        // Values are stored sample by sample, with channelCount floats each. With 3 channels,
        // sample 4 and slot 1 are found at index 13.
        const float v = c.values[s * c.channelCount + static_cast<size_t>(slot)];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      };
      if (!keysOnly) {
        for (size_t s = 0; s < samples; ++s) take(s);
        continue;
      }
      for (int k = 0; k < keys; ++k) {
        bool passes = true;
        if (anyTrackSelection) {
          passes = false;
          if (trackSelection && static_cast<size_t>(k) < trackSelection->GetSelectionArray().size()) {
            const auto& m = trackSelection->GetSelectionArray()[static_cast<size_t>(k)];
            // A key holds three channel masks, and being selected in any one of them is enough.
            passes = ((m[0] | m[1] | m[2]) & (1u << ch)) != 0;
          }
        } else if (anyStackSelection) {
          passes = static_cast<size_t>(k) < stackSelection->GetSelectionArray().size() &&
                   stackSelection->GetSelectionArray()[static_cast<size_t>(k)] != 0;
        }
        if (!passes) continue;
        const int offset = KeyTimeOffset(k);
        // The negative test must precede the cast, which would turn a negative offset into a huge
        // index. Keys beyond the sampled range are skipped.
        if (offset < 0 || static_cast<size_t>(offset) >= samples) continue;
        take(static_cast<size_t>(offset));
      }
    }
  }
}

void CCurveboard::WriteWindow(float min, float max) {
  CAnimation* animation = GetAnimation();
  if (!animation) return;
  CCurveboardInfo info;
  info.min = min;
  info.max = max;
  // The member is written only when the window really differs, which avoids change notifications
  // for nothing.
  if (info != animation->GetCurveboardInfo()) SetMemberValue(animation, CAnimation::__CurveboardInfo, info);
  Invalidate();
}

void CCurveboard::FocusAnimation() {
  CAnimation* animation = GetAnimation();
  if (!animation) return;
  float lo = 0.f, hi = 0.f;
  ComputeRange(false, lo, hi);
  // Starts from the stored window, because FrameWindow leaves these two untouched when there is
  // nothing to frame.
  float min = animation->GetCurveboardInfo().min, max = animation->GetCurveboardInfo().max;
  FrameWindow(lo, hi, min, max);
  WriteWindow(min, max);
}

// Measures the curves at key times only, unlike FocusAnimation, which takes each sample. A curve
// that swings beyond its keys may therefore leave the window.
void CCurveboard::FocusSelection() {
  // A layer without a key selection object frames all keys (the filter then lets every key pass).
  CAnimation* animation = GetAnimation();
  if (!animation) return;
  float lo = 0.f, hi = 0.f;
  ComputeRange(true, lo, hi);
  float min = animation->GetCurveboardInfo().min, max = animation->GetCurveboardInfo().max;
  FrameWindow(lo, hi, min, max);
  WriteWindow(min, max);
}

bool CCurveboard::OnMouseWheel(unsigned flags, short delta, QPoint point) {
  CAnimation* animation = GetAnimation();
  if (!(flags & MouseShift) || !animation || !IsVisible()) return false;
  const CCurveboardInfo info = animation->GetCurveboardInfo();
  // There is no stored window to scale yet, but the event still counts as handled.
  if (info.min == NeverFramed) return true;
  const float v = GetValueAt(point.y());
  // A notch forward gives about 0.905 and zooms in, one back about 1.105 and zooms out. A window
  // 200 units high becomes about 181 high, with the value under the cursor staying in place.
  const float f = std::pow(ZoomBase, delta > 0 ? 20.f : -20.f);
  float min = 0.f, max = 0.f;
  ZoomWindow(v, info.min, info.max, f, min, max);
  WriteWindow(min, max);
  return true;
}

void CCurveboard::OnCurveboardMouseBtDown(unsigned, QPoint point) {
  CAnimation* animation = GetAnimation();
  _navActive = animation != nullptr;
  _navMoved = false;
  if (!animation) return;
  // The value under the cursor and the window are captured at the press. Later moves start from
  // them and not from the window last written, so rounding does not build up, and dx and dy have
  // to be totals since the press.
  _navValue = GetValueAt(point.y());
  _navMin = animation->GetCurveboardInfo().min;
  _navMax = animation->GetCurveboardInfo().max;
}

void CCurveboard::OnCurveboardMouseMoved(int dx, int dy, unsigned, int mode) {
  // Recorded before the early return, so a drag over an unframed window still does not open the
  // context menu on release.
  if (dx != 0 || dy != 0) _navMoved = true;
  if (!_navActive || !GetAnimation() || _navMin == NeverFramed) return;
  if (mode == NavZoom) {
    float min = 0.f, max = 0.f;
    // Moving right or up makes the exponent positive and zooms in: dx 30 and dy -10 give 0.995 to
    // the power 40, about 0.82.
    ZoomWindow(_navValue, _navMin, _navMax, std::pow(ZoomBase, static_cast<float>(dx - dy)), min, max);
    WriteWindow(min, max);
  } else if (mode == NavPan) {
    const float h = static_cast<float>(GetFullHeight());
    if (h <= 0.f || _navMin == _navMax) return;
    // Converts pixels to value units with the negative vertical scale. With h 850 and a window 0
    // to 425 the scale is -2, so dragging down by 20 gives d -10 and a window of 10 to 435, and
    // the curves move down with the cursor.
    const float d = static_cast<float>(dy) / (h / (_navMin - _navMax));
    WriteWindow(_navMin - d, _navMax - d);
  }
}

void CCurveboard::OnCurveboardMouseBtUp(QPoint point, int mode) {
  const bool wasActive = _navActive;
  _navActive = false;
  // In zoom mode a press and release without movement counts as a click and opens the context
  // menu.
  if (wasActive && mode == NavZoom && !_navMoved) DisplayContextMenu(point, 0);
}

// ---- Notifications ----

void CCurveboard::OnSelectionChanged() {
  // The curves follow the selected objects wherever the curve editor shows (over the views or
  // docked in layout 2).
  CScene* scene = GetScene();
  // Selection changes are ignored while the curve editor is not to be displayed. OnRefValueChanged
  // marks the cache dirty when the scene's foreground, context or layout member changes.
  if (!scene || !scene->CurveboardToDisplay()) return;
  _cacheDirty = true;
  // A lone joint or controller of a character, selected last, brings the whole animation in view.
  std::vector<CSelection*> selections;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  manager->GetSelectionList(selections, nullptr);
  // The cache still holds the previous curves at this point, so framing is only requested here and
  // RebuildCache carries it out with the new ones.
  if (selections.size() == 1) {
    CSelection* last = manager->GetLastSelection();
    CDataObject* object = last ? last->GetParent() : nullptr;
    if (object && object->IsLastSelected() && object->IsKindOf(CObject3D::ClassReg()) &&
        static_cast<CObject3D*>(object)->GetOwningCharacter() != nullptr)
      _focusRequest = true;
  }
  Invalidate();
}

void CCurveboard::OnProxyTargetChanged(const CRefProxyBase* proxy) {
  _cacheDirty = true;
  // Only a change of scene can alter visibility. A new animation or stack needs just the rebuild.
  if (proxy == _sceneProxy.get()) UpdateVisibility();
  Invalidate();
}

void CCurveboard::OnHierarchyChanged(CDataObject* target, CDataObject*) {
  // Changes to the children of other objects are ignored; only those of the current stack can add
  // or remove tracks.
  if (target && target == GetStack()) {
    _cacheDirty = true;
    Invalidate();
  }
}

void CCurveboard::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (!target) return;
  if (target == GetScene()) {
    if (name == CScene::__CurveboardForeground || name == CScene::__InterfaceContextIndex ||
        name == CScene::__LayoutIndex) {
      UpdateVisibility();
      _cacheDirty = true;
      Invalidate();
    } else if (name == CScene::__CurveboardChannelDisplay) {
      // The cache holds hidden channels too, and the display mask is applied when values are read,
      // so a repaint is enough.
      Invalidate();
    }
    return;
  }
  if (target == GetAnimation()) {
    // Both members affect how samples are placed on screen but not the samples themselves, so the
    // cache stays valid.
    if (name == CAnimation::__CurveboardInfo || name == CAnimation::__TimeBarInfo) Invalidate();
    return;
  }
  if (target == GetStack()) {
    // Key times decide the sample offsets, so the curves must be sampled again.
    if (name == CAnimStack::__TimeArray) {
      _cacheDirty = true;
      Invalidate();
    }
    return;
  }
  for (size_t i = 0; i < _tracks.GetCount(); ++i) {
    // Only tracks in the cache matter here; a change to any other track falls through the loop
    // without effect.
    if (_tracks[i] != target) continue;
    if (name == CAnimTrackBase::__KeyList || name == CAnimTrackBase::__ChannelMask ||
        name == CAnimTrackBase::__TInList || name == CAnimTrackBase::__TOutList ||
        name == CAnimTrackBase::__TangentInfoArray) {
      _cacheDirty = true;
      Invalidate();
    }
    return;
  }
}

void CCurveboard::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CRefOwner::OnRefDeleted(reference, target);
  if (reference == &_tracks) {
    // A shown track went: its cache entry no longer lines up.
    _cacheDirty = true;
    // All entries are dropped instead of searching for the lost one. The dirty flag makes the next
    // refresh of the visible control build them again, and until then the range and selection
    // queries find nothing.
    _cache.clear();
    _tracks.Clear();
    _cachedStack = nullptr;
  }
}
