/*
 * Turns elapsed milliseconds into a frame number. Play settles the frame duration and range,
 * restarts the time source and notes the timeline's frame as the start. UpdateRender then derives
 * the frame afresh from that start instead of counting up, so a late or skipped repaint does not
 * slow the animation.
 */
#include "ui/PlaybackClock.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// One line per played frame: off unless enabled ("pomelia.playback.debug=true").
Q_LOGGING_CATEGORY(lcPlayback, "pomelia.playback", QtWarningMsg)

CPlaybackHooks& PlaybackHooks() {
  static CPlaybackHooks hooks;
  return hooks;
}

CPlaybackClock::CPlaybackClock() = default;

bool CPlaybackClock::MsPerFrame(int frameRate, float speed, float& msPerFrame) {
  if (frameRate <= 0) return false;
  // The lower bound on speed avoids a division by zero. At 24 frames a second and speed 2 a frame
  // lasts about 20.83 ms.
  msPerFrame = float((1000.0 / double(frameRate)) * (1.0 / double(std::max(0.00001f, speed))));
  return true;
}

int CPlaybackClock::FrameAt(double elapsedMs, float msPerFrame, int startFrame, int rangeStart,
                            int rangeEnd) {
  const double frames = msPerFrame > 0.f ? std::trunc(elapsedMs / double(msPerFrame)) : 0.0;
  // The cap keeps the conversion to a 64-bit integer in range for tiny frame durations.
  int64_t frame = int64_t(std::min(frames, 4e9)) + startFrame;
  if (rangeEnd >= rangeStart && frame > rangeEnd) {
    const int64_t length = int64_t(rangeEnd) - rangeStart + 1;
    // The first frame past the end maps to the range start. For range 0 to 9, start 5 and 6
    // elapsed frames, frame 11 becomes 0 + (11 - 9 - 1) % 10 = 1.
    frame = rangeStart + (frame - rangeEnd - 1) % length;
  }
  return int(std::min<int64_t>(frame, NoEnd));
}

void CPlaybackClock::Play(EPlayMode mode) {
  const CPlaybackHooks& hooks = PlaybackHooks();
  if (!hooks.canPlay || !hooks.canPlay()) {
    _playMode = PlayStopped;
    return;
  }
  // Asking for the mode that is already playing acts as a toggle and stops it.
  if (mode == _playMode) {
    _playMode = PlayStopped;
    Stop();
    return;
  }
  if (mode == PlayStopped) {
    _playMode = PlayStopped;
    Stop();
    return;
  }
  float msPerFrame = 0.f;
  const int rate = hooks.frameRate ? hooks.frameRate() : 24;
  if (!MsPerFrame(rate, hooks.playSpeed ? hooks.playSpeed() : 1.f, msPerFrame)) {
    _playMode = PlayStopped;
    return;
  }
  // Starts as an empty range, end before start, so a failed lookup is caught by the check below.
  int start = NoEnd;
  int end = -NoEnd;
  if (mode == PlayTimeBarRange) {
    int first = 0, length = 0;
    if (hooks.timeBar) hooks.timeBar(first, length);
    start = first;
    end = first + length;
  } else {
    if (hooks.stacksRange && hooks.stacksRange(start, end)) {
      CPreferences* preferences = CPreferences::GetOrNot();
      if (preferences && preferences->GetDocument() &&
          preferences->GetPrefNode<CGeneralPreferences>()->GetPlayAnimMode() == 1)
        end = NoEnd;
    } else {
      start = NoEnd;
      end = -NoEnd;
    }
  }
  // An animation without stacks has nothing to play.
  if (end < start) {
    _playMode = PlayStopped;
    return;
  }
  _playMode = mode;
  _msPerFrame = msPerFrame;
  _playRangeStart = start;
  _playRangeEnd = end;
  if (_restartSource)
    _restartSource();
  else
    _playClock.restart();
  // Start and current frame are set together, so a Stop before the first UpdateRender leaves the
  // timeline where it was.
  _playStartFrame = _currentFrame = hooks.currentTimeOnTimeLine ? hooks.currentTimeOnTimeLine() : 0;
  if (hooks.setRenderFrame) hooks.setRenderFrame(_currentFrame);
}

void CPlaybackClock::Stop() {
  const CPlaybackHooks& hooks = PlaybackHooks();
  if (hooks.flushAudio) hooks.flushAudio();
  // Uses the frame from the last UpdateRender; the clock is not read again.
  if (hooks.unifiedTimeline && hooks.unifiedTimeline() && hooks.setCurrentTimeOnTimeLine)
    hooks.setCurrentTimeOnTimeLine(_currentFrame);
}

void CPlaybackClock::UpdateRender(bool invalidate) {
  const int64_t elapsed =
      _elapsedSource ? _elapsedSource() : (_playClock.isValid() ? _playClock.elapsed() : 0);
  _currentFrame = FrameAt(double(elapsed), _msPerFrame, _playStartFrame, _playRangeStart, _playRangeEnd);
  const CPlaybackHooks& hooks = PlaybackHooks();
  if (hooks.setRenderFrame) hooks.setRenderFrame(_currentFrame);
  qCDebug(lcPlayback) << "RenderFrame :" << _currentFrame;
  if (invalidate && hooks.invalidate) hooks.invalidate();
}
