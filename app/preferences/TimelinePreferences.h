#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The time bar's preferences: whether the document has one timeline (the scene's frame and range)
// or one per animation, how many stack rows show, the unit of times, the play speed and the length
// of the sound played when the time is stepped.
class CTimelinePreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTimelinePreferences)

 public:
  static CMemberStructAtom<bool> __UnifiedTimeline;
  static CMemberStructAtom<int32_t> __NbVisibleStacks;
  // 0 milliseconds, 1 frames.
  static CMemberStructAtom<int32_t> __TimeUnit;
  // Stored with the node, never read.
  static CMemberStructAtom<int32_t> __FrameRateIndex;
  // Never read: its name binds the page's frame-rate row to the scene's member of that name.
  static CMemberStructAtom<uint32_t> __FrameRate;
  static CMemberStructAtom<float> __PlaySpeed;
  // Milliseconds.
  static CMemberStructAtom<int32_t> __AudioScrubDuration;

  CTimelinePreferences();
  ~CTimelinePreferences() override;

  // The first timeline node of the preferences document (loaded on first use), or null when it
  // holds none.
  static CTimelinePreferences* Find();
  // "UnifiedTimeline" of the first node; false without one.
  static bool IsTimelineUnified();

  // Times the editors show: frames when "TimeUnit" is 1, milliseconds otherwise. The factor from
  // frames to the shown unit is 1 for frames and 1000 / `frameRate` for milliseconds (1 for a rate
  // of 0). Conversions run in 32-bit float arithmetic and round half up, so that negative times
  // round like positive ones; results beyond the 32-bit range are clamped to it.
  static float TimeUnitFactor(int32_t timeUnit, uint32_t frameRate);
  // The shown value of `frames`: floor(frames · factor + 0.5).
  static int32_t FramesToShown(int32_t frames, float factor);
  // The frames of a typed value: floor(value / factor + 0.5).
  static int32_t ShownToFrames(int32_t value, float factor);

  bool GetUnifiedTimeline() const { return _unifiedTimeline; }
  int32_t GetNbVisibleStacks() const { return _nbVisibleStacks; }
  int32_t GetTimeUnit() const { return _timeUnit; }
  float GetPlaySpeed() const { return _playSpeed; }
  int32_t GetAudioScrubDuration() const { return _audioScrubDuration; }

 private:
  bool _unifiedTimeline = false;
  int32_t _nbVisibleStacks = 4;
  int32_t _timeUnit = 1;
  int32_t _frameRateIndex = 3;
  uint32_t _frameRate = 0;
  float _playSpeed = 1.f;
  int32_t _audioScrubDuration = 150;
};
