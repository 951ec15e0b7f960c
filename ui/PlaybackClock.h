#pragma once
// The playback clock of the GL host: while an animation plays, the frame to show follows from the
// time since playback started, the scene's frame rate and the play speed, and wraps inside the
// play range. The animation, its stacks, the time bar and the timeline preferences are reached
// through CPlaybackHooks; the time source can be replaced (tests). GUI thread only.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>

// What playback asks of the scene, animation and timeline subsystems. Every hook may be left null.
struct CPlaybackHooks {
  // Whether a current animation exists in a context that plays (the "Animation" context). Unset:
  // false (nothing plays).
  bool (*canPlay)() = nullptr;
  // The timeline's current frame. Unset: 0.
  int (*currentTimeOnTimeLine)() = nullptr;
  // Moves the timeline to `frame` (stopping with "UnifiedTimeline"). Unset: nothing.
  void (*setCurrentTimeOnTimeLine)(int frame) = nullptr;
  // Writes the current document's render frame. Unset: nothing.
  void (*setRenderFrame)(int frame) = nullptr;
  // The scene's "FrameRate" (frames per second). Unset: 24.
  int (*frameRate)() = nullptr;
  // The timeline preferences "PlaySpeed" (unset: 1) and "UnifiedTimeline" (unset: false).
  float (*playSpeed)() = nullptr;
  bool (*unifiedTimeline)() = nullptr;
  // The time bar's first frame and length (mode 2). Unset: 0 and 0.
  void (*timeBar)(int& first, int& length) = nullptr;
  // The range covered by the current animation's stacks (mode 1): false when it has none. Unset:
  // false.
  bool (*stacksRange)(int& start, int& end) = nullptr;
  // Hands pending audio work to the audio thread when playback stops. Unset: nothing.
  void (*flushAudio)() = nullptr;
  // Requests a repaint. Unset: nothing.
  void (*invalidate)() = nullptr;
};

CPlaybackHooks& PlaybackHooks();

class CPlaybackClock {
 public:
  enum EPlayMode { PlayStopped = 0, PlayAnimation = 1, PlayTimeBarRange = 2 };
  static constexpr int NoEnd = 2147483647;

  CPlaybackClock();

  // Starts playback of `mode`, switches to it, or stops when `mode` is the one playing (or 0).
  // Nothing plays without a current animation in a context that plays, without a positive frame
  // rate, or with an empty range.
  void Play(EPlayMode mode);
  // Stops without moving the timeline.
  void StopAnimation() { _playMode = PlayStopped; }
  // Computes the frame shown from the clock; with `invalidate` asks for a repaint.
  void UpdateRender(bool invalidate);

  EPlayMode GetPlayMode() const { return _playMode; }
  int GetCurrentFrame() const { return _currentFrame; }
  int GetRangeStart() const { return _playRangeStart; }
  int GetRangeEnd() const { return _playRangeEnd; }
  float GetMsPerFrame() const { return _msPerFrame; }

  // Milliseconds per frame for `frameRate` frames a second at `speed` (at least 0.00001), in
  // double precision; false for a rate of 0 or below.
  static bool MsPerFrame(int frameRate, float speed, float& msPerFrame);
  // The frame shown `elapsedMs` after starting at `startFrame`, wrapped into [rangeStart,
  // rangeEnd] once past its end. A range with its end before its start does not wrap.
  static int FrameAt(double elapsedMs, float msPerFrame, int startFrame, int rangeStart, int rangeEnd);

  // Replaces the elapsed-time source (milliseconds since the last restart); null restores the clock.
  void SetTimeSource(std::function<int64_t()> elapsed) { _elapsedSource = std::move(elapsed); }
  void SetRestartHook(std::function<void()> restart) { _restartSource = std::move(restart); }

 private:
  void Stop();

  QElapsedTimer _playClock;
  std::function<int64_t()> _elapsedSource;
  std::function<void()> _restartSource;
  EPlayMode _playMode = PlayStopped;
  int _playRangeStart = 0;
  int _playRangeEnd = 0;
  int _playStartFrame = 0;
  int _currentFrame = 0;
  float _msPerFrame = 0.f;
};
