/*
 * Plays the current animation by deriving the frame from elapsed time, not by counting renders, so
 * a slow render skips frames and the speed holds. Play checks the scene, picks a range and notes
 * the start frame as it restarts the clock; each UpdateRender then computes the frame from those
 * values and sets it on the scene's document. Stop ends the sounds and may write the last played
 * frame back to the time line. UpdateRender does not look at the play mode, so deciding when to
 * call it is up to the caller.
 */
#include "interaction/PlaybackClock.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "audio/AudioManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Scene.h"
#include "scene/TimeBarInfo.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// One line per played frame: off unless enabled ("pomelia.playback.debug=true").
Q_LOGGING_CATEGORY(lcPlayback, "pomelia.playback", QtWarningMsg)

namespace {

CScene* CurrentScene() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* scene = dialogs ? dialogs->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CAnimation* CurrentAnimation() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* animation = dialogs ? dialogs->GetCurrentAnimation() : nullptr;
  return animation && animation->IsKindOf(CAnimation::ClassReg()) ? static_cast<CAnimation*>(animation)
                                                                  : nullptr;
}

template <class Node>
Node* PrefNode() {
  CPreferences* preferences = CPreferences::GetOrNot();
  return preferences && preferences->GetDocument() ? preferences->GetPrefNode<Node>() : nullptr;
}

// The frame the views draw is the render frame of the scene's document.
void SetRenderFrame(CScene* scene, int frame) {
  // Without a scene, or with a scene outside any document, nothing is set.
  if (CFileObject* document = scene ? scene->GetFileRoot() : nullptr) document->SetCurrentFrame(frame);
}

}  // namespace

CPlaybackClock::CPlaybackClock() = default;

bool CPlaybackClock::MsPerFrame(int frameRate, float speed, float& msPerFrame) {
  if (frameRate <= 0) return false;
  // 25 frames per second at speed 1 give 40 ms, at speed 2 they give 20 ms. The lower bound on the
  // speed keeps zero or negative values from dividing by zero or running backwards.
  msPerFrame = float((1000.0 / double(frameRate)) * (1.0 / double(std::max(0.00001f, speed))));
  return true;
}

int CPlaybackClock::FrameAt(double elapsedMs, float msPerFrame, int startFrame, int rangeStart,
                            int rangeEnd) {
  // Only completed frames count: at 40 ms per frame, 79 ms is still one frame.
  const double frames = msPerFrame > 0.f ? std::trunc(elapsedMs / double(msPerFrame)) : 0.0;
  // Capped before the conversion, since a double too large for the integer type has no defined
  // result; the sum is kept in 64 bits.
  int64_t frame = int64_t(std::min(frames, 4e9)) + startFrame;
  // Only frames past the end wrap, so a start before the range plays forward into it. With start
  // frame 10, 25 frames played and range 0 to 30, frame 35 becomes 0 + (35 - 30 - 1) % 31 = 4.
  if (rangeEnd >= rangeStart && frame > rangeEnd) {
    const int64_t length = int64_t(rangeEnd) - rangeStart + 1;
    frame = rangeStart + (frame - rangeEnd - 1) % length;
  }
  return int(std::min<int64_t>(frame, NoEnd));
}

bool CPlaybackClock::StacksRange(const CAnimation& animation, int& start, int& end) {
  // Starts as an inverted range: the first usable stack replaces both ends, and without one the
  // end stays below the start.
  start = NoEnd;
  end = -NoEnd;
  bool any = false;
  const CReferenceArray<CAnimStack>& stacks = animation.GetStackList();
  for (size_t i = 0; i < stacks.GetCount(); ++i) {
    const CAnimStack* stack = stacks[i];
    if (!stack || stack->GetTimeArraySize() == 0) continue;
    const int n = stack->GetNbKeysConsideringLoop();
    if (n <= 0) continue;
    any = true;
    start = std::min(start, int(stack->Time(0)));
    // The last key covers its whole length: at time 20 with 5 frames it ends at 24, or at 23 for a
    // looping stack.
    int last = int(stack->Time(uint32_t(n - 1))) + stack->GetKeyLengthFrames(uint32_t(n - 1)) - 1;
    if (stack->IsLooping()) --last;
    end = std::max(end, last);
  }
  return any;
}

void CPlaybackClock::Play(EPlayMode mode) {
  CScene* scene = CurrentScene();
  CAnimation* animation = CurrentAnimation();
  // Context 0 is rigging, where nothing plays.
  if (!scene || !animation || scene->GetInterfaceContextIndex() == 0) {
    _playMode = PlayStopped;
    return;
  }
  // Asking for the running mode again stops it. The other mode passes this test and starts anew
  // below with its own range.
  if (mode == _playMode || mode == PlayStopped) {
    _playMode = PlayStopped;
    Stop(scene);
    return;
  }
  float msPerFrame = 0.f;
  CTimelinePreferences* timeline = PrefNode<CTimelinePreferences>();
  if (!MsPerFrame(int(scene->GetFrameRate()), timeline ? timeline->GetPlaySpeed() : 1.f, msPerFrame)) {
    _playMode = PlayStopped;
    return;
  }
  int start = NoEnd;
  int end = -NoEnd;
  if (mode == PlayTimeBarRange) {
    // The visible part of the time bar (its start and length); its whole range when no visible
    // part is set.
    CTimeBarInfo bar;
    scene->GetTimeBarInfo(bar);
    if (bar.visibleStart != CTimeBarInfo::NotSet && bar.visibleLength != CTimeBarInfo::NotSet) {
      start = bar.visibleStart;
      // Added in 64 bits and clamped, because a large start plus length could overflow an int.
      end = int(std::clamp<int64_t>(int64_t{bar.visibleStart} + bar.visibleLength, -NoEnd, NoEnd));
    } else if (bar.start != CTimeBarInfo::NotSet && bar.end != CTimeBarInfo::NotSet) {
      start = bar.start;
      end = bar.end;
    }
  } else if (StacksRange(*animation, start, end)) {
    CGeneralPreferences* general = PrefNode<CGeneralPreferences>();
    // With this setting playback runs on past the last key and does not loop there.
    if (general && general->GetPlayAnimMode() == 1) end = NoEnd;
  }
  // An animation without stacks, or a time bar without a range, has nothing to play.
  if (end < start) {
    _playMode = PlayStopped;
    return;
  }
  // The range and timing are stored only after all checks have passed, and together, because
  // UpdateRender combines them.
  _playMode = mode;
  _msPerFrame = msPerFrame;
  _playRangeStart = start;
  _playRangeEnd = end;
  if (_restartSource)
    _restartSource();
  else
    _playClock.restart();
  // Playback begins at the time line's current frame, not at the start of the range. From frame 40
  // with range 0 to 30, the first UpdateRender wraps to 9.
  _playStartFrame = _currentFrame = scene->GetCurrentTimeOnTimeLine();
  SetRenderFrame(scene, _currentFrame);
}

// The scene must not be null; Play calls this only after checking it.
void CPlaybackClock::Stop(CScene* scene) {
  // The last played sounds are re-applied as a scrub: the next render without sound ends them.
  if (CAudioManager* audio = CAudioManager::GetOrNull()) audio->FlushInThread();
  CTimelinePreferences* timeline = PrefNode<CTimelinePreferences>();
  // Without the unified setting the time line keeps the frame it had, and the played position is
  // not written to it.
  if (timeline && timeline->GetUnifiedTimeline()) scene->SetCurrentTimeOnTimeLine(_currentFrame);
}

void CPlaybackClock::UpdateRender(bool invalidate) {
  const int64_t elapsed =
      _elapsedSource ? _elapsedSource() : (_playClock.isValid() ? _playClock.elapsed() : 0);
  _currentFrame = FrameAt(double(elapsed), _msPerFrame, _playStartFrame, _playRangeStart, _playRangeEnd);
  SetRenderFrame(CurrentScene(), _currentFrame);
  qCDebug(lcPlayback) << "RenderFrame :" << _currentFrame;
  // Asks for a further render, so that playback can go on from this one.
  if (invalidate) {
    InvalidateRenderingHost();
  }
}
