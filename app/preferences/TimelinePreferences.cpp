/*
 * Registers the time bar's preference node and converts times between frames and the unit the
 * editors show. A caller gets a factor from TimeUnitFactor and passes it to FramesToShown or
 * ShownToFrames, which multiply or divide by it and share one rounding helper.
 */
#include "app/preferences/TimelinePreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

#include <cmath>
#include <limits>

POM_DATA_OBJECT_CLASS(CTimelinePreferences, CPreferenceNode, "TimelinePreferences", 0, "");
POM_MEMBER(CTimelinePreferences, UnifiedTimeline, _unifiedTimeline, 0);
POM_MEMBER(CTimelinePreferences, NbVisibleStacks, _nbVisibleStacks, 0);
POM_MEMBER(CTimelinePreferences, TimeUnit, _timeUnit, 0);
POM_MEMBER(CTimelinePreferences, FrameRateIndex, _frameRateIndex, 0);
POM_MEMBER(CTimelinePreferences, FrameRate, _frameRate, 0);
POM_MEMBER(CTimelinePreferences, PlaySpeed, _playSpeed, 0);
POM_MEMBER(CTimelinePreferences, AudioScrubDuration, _audioScrubDuration, 0);
POM_PREFERENCE_NODE(CTimelinePreferences, 9.0f);

namespace {
constexpr int kTimelinePreferencesText = 432;  // "Timebar preferences"

int32_t FloorToInt(float value) {
  const float rounded = std::floor(value);
  // NaN and values past the range of int32_t would make the conversion undefined.
  if (!(rounded > -2147483648.f)) return std::numeric_limits<int32_t>::min();
  // The largest int32_t has no exact float, and the nearest one is 2147483648, already out of
  // range, so equality must clamp too.
  if (rounded >= 2147483648.f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}
}  // namespace

CTimelinePreferences::CTimelinePreferences() : CPreferenceNode(CLocalString(kTimelinePreferencesText)) {}

CTimelinePreferences::~CTimelinePreferences() = default;

CTimelinePreferences* CTimelinePreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CTimelinePreferences>();
}

bool CTimelinePreferences::IsTimelineUnified() {
  const CTimelinePreferences* node = Find();
  return node && node->GetUnifiedTimeline();
}

float CTimelinePreferences::TimeUnitFactor(int32_t timeUnit, uint32_t frameRate) {
  // The zero test also keeps the division below from running with a rate of 0. At 25 frames per
  // second the factor is 1000 / 25 = 40.
  if (timeUnit == 1 || frameRate == 0) return 1.f;
  return 1000.f / static_cast<float>(frameRate);
}

int32_t CTimelinePreferences::FramesToShown(int32_t frames, float factor) {
  const float product = static_cast<float>(frames) * factor;
  // With factor 40, 3 frames give 120.5, floored to 120.
  return FloorToInt(product + 0.5f);
}

int32_t CTimelinePreferences::ShownToFrames(int32_t value, float factor) {
  const float quotient = static_cast<float>(value) / factor;
  // With factor 40, a typed 50 gives 1.25 + 0.5 = 1.75, so frame 1, and -60 gives -1.5 + 0.5 = -1,
  // so frame -1.
  return FloorToInt(quotient + 0.5f);
}
