#pragma once
// The playback clock of the GL host: while an animation plays, the frame to show follows from the
// time since playback started, the scene's "FrameRate" and the timeline's "PlaySpeed", and wraps
// inside the play range. The frame shown is written as the current document's render frame, which
// the views draw. The animation comes from the dialog manager, the time bar and the timeline from
// its current scene. The time source can be replaced (tests). GUI thread only.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>

class CAnimation;
class CScene;

class CPlaybackClock {
 public:
  enum EPlayMode { PlayStopped = 0, PlayAnimation = 1, PlayTimeBarRange = 2 };
  static constexpr int NoEnd = 2147483647;

  CPlaybackClock();

  // Starts playback of `mode`, switches to it, or stops when `mode` is the one playing (or 0).
  // Nothing plays without a current animation, in the rigging context, without a positive frame
  // rate or with an empty range.
  void Play(EPlayMode mode);
  // Stops without moving the timeline.
  void StopAnimation() { _playMode = PlayStopped; }
  // Computes the frame shown from the clock and writes it as the document's render frame; with
  // `invalidate` asks the GL host for a repaint.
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
  // The range the stacks of `animation` cover: from the first key of the earliest stack to the
  // last frame of the latest one (a looping stack ends one frame earlier). False without stacks.
  static bool StacksRange(const CAnimation& animation, int& start, int& end);

  // Replaces the elapsed-time source (milliseconds since the last restart); null restores the clock.
  void SetTimeSource(std::function<int64_t()> elapsed) { _elapsedSource = std::move(elapsed); }
  void SetRestartHook(std::function<void()> restart) { _restartSource = std::move(restart); }

 private:
  void Stop(CScene* scene);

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
