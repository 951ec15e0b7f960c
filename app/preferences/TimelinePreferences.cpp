#include "app/preferences/TimelinePreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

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
