// What the audio object hands over at each render and what the audio manager makes of it on a fake
// device with a clock of the test's own: pooled outputs per clip, outputs kept while they play
// within half a second of the frame shown, scrubs that stop by themselves, and playback that stays
// with the picture.

#include "animeditors/tests/AudioFixture.h"
#include "audio/AnimStackAudio.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioActions.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "audio/AudioObject.h"
#include "tests/support/FakeAudioSink.h"

#include <QThread>

#include <cmath>

namespace {

using stackcommandstest::Times;

class AudioOutputTest : public audiotest::AudioFixture {
 protected:
  void TearDown() override {
    CAudioManager::SetPlayModeOverride(-1);
    CAudioManager::SetMsPerFrameOverride(0.f);
    AudioFixture::TearDown();
  }
  CAnimStackAudio* NewAudioLayer(int ms) {
    Run(CActionAudioStacker::ActionInfo,
        CParamList(1, new CParameterDirect<QString>(Wav(QStringLiteral("s%1.wav").arg(++_files), ms))));
    return dynamic_cast<CAnimStackAudio*>(_animation->GetCurrentStack());
  }
  // One render of the audio at `frame`.
  void RenderAt(int frame) {
    _scene->GetFileRoot<CFileObject>()->SetCurrentFrame(frame);
    _scene->RenderAudio();
    Audio().RunOnWorker([] {});
  }
  static CAudioManager& Audio() { return CAudioManager::Get(); }
  std::vector<AudioPlayEntry> AudibleAt(int frame, int playMode) {
    _scene->GetFileRoot<CFileObject>()->SetCurrentFrame(frame);
    CAudioManager& audio = Audio();
    audio.ClearAudibleList();
    _character->GetAudioObject()->RenderAudio(audio, playMode);
    return audio.GetAudibleList();
  }
  std::vector<int64_t> Seeks() const {
    std::vector<int64_t> seeks;
    for (const pomtest::FakeAudioEvent& e : _log->Events())
      if (e.kind == pomtest::FakeAudioEvent::Seek) seeks.push_back(e.byte);
    return seeks;
  }

  int _files = 0;
};

TEST_F(AudioOutputTest, TheObjectHandsOverTheFramesOfItsVisibleLayers) {
  CAnimStackAudio* stack = NewAudioLayer(1000);  // 24 frames
  ASSERT_NE(stack, nullptr);
  // Not playing and no scrub: nothing.
  EXPECT_TRUE(AudibleAt(5, 0).empty());
  // Playing: frame 5 of the clip at the layer's opacity.
  std::vector<AudioPlayEntry> audible = AudibleAt(5, 1);
  ASSERT_EQ(audible.size(), 1u);
  EXPECT_EQ(audible[0].delay, 5);
  EXPECT_FLOAT_EQ(audible[0].volume, 1.f);
  // Before the clip and after its sound nothing plays.
  EXPECT_TRUE(AudibleAt(-1, 1).empty());
  EXPECT_TRUE(AudibleAt(25, 1).empty());
  // A looping layer of N frames plays (F - first) mod (N - 1): F = first - 1 gives N - 2.
  stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  const uint32_t n = stack->GetUpdateTrackAudio()->GetNbFrames(stack);
  ASSERT_EQ(n, 25u);
  audible = AudibleAt(-1, 1);
  ASSERT_EQ(audible.size(), 1u);
  EXPECT_EQ(audible[0].delay, int(n) - 2);
  // A hidden layer still plays its frame, silently.
  stack->ModifyFlags(0, CAnimStack::FlagLoop | CAnimStack::FlagVisible);
  Finalize("Hide layer");
  audible = AudibleAt(3, 1);
  ASSERT_EQ(audible.size(), 1u);
  EXPECT_FLOAT_EQ(audible[0].volume, 0.f);
  // A hidden audio object hands over nothing.
  SetMemberValue(_character->GetAudioObject(), CObject3D::__Flags, uint32_t(0));
  Finalize("Hide object");
  EXPECT_TRUE(AudibleAt(3, 1).empty());
}

TEST_F(AudioOutputTest, AStepScrubsOnce) {
  ASSERT_NE(NewAudioLayer(1000), nullptr);
  CAudioObject* object = _character->GetAudioObject();
  At(2);
  object->ActionDrop();
  std::vector<AudioPlayEntry> audible = AudibleAt(2, 0);
  ASSERT_EQ(audible.size(), 1u);
  EXPECT_EQ(audible[0].delay, 2);
  // Only once.
  EXPECT_TRUE(AudibleAt(2, 0).empty());
  // A drop that leaves the time alone keeps the request until the time changes.
  object->ActionDrop();
  EXPECT_TRUE(AudibleAt(2, 0).empty());
  At(4);
  EXPECT_EQ(AudibleAt(4, 0).size(), 1u);
}

TEST_F(AudioOutputTest, AnUndoThatMovesTheTimeIsNoScrub) {
  CAnimStackAudio* stack = NewAudioLayer(1000);
  ASSERT_NE(stack, nullptr);
  CAudioObject* object = _character->GetAudioObject();
  At(2);
  // A command that moves the time to 6 as it changes the layer: its undo moves the time back.
  SetMemberValue(_scene, CScene::__Time, int32_t(6));
  SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(6));
  SetMemberValue(static_cast<CAnimStack*>(stack), CAnimStack::__Opacity, 0.9f);
  Finalize("Move and fade");
  object->ActionDrop();
  ASSERT_EQ(AudibleAt(6, 0).size(), 1u);
  // The undo takes the time back and the view drops it: silence.
  UndoLast();
  ASSERT_EQ(Now(), 2);
  object->ActionDrop();
  EXPECT_TRUE(AudibleAt(2, 0).empty());
  // So is a redo.
  CUndoRedoManager::Get()->Redo(_scene->GetFileRoot<CFileObject>());
  ASSERT_EQ(Now(), 6);
  object->ActionDrop();
  EXPECT_TRUE(AudibleAt(6, 0).empty());
  // The user's own move of the time scrubs again.
  At(4);
  const std::vector<AudioPlayEntry> audible = AudibleAt(4, 0);
  ASSERT_EQ(audible.size(), 1u);
  EXPECT_EQ(audible[0].delay, 4);
}

TEST_F(AudioOutputTest, ThePoolKeepsTwoOutputsPerClip) {
  CAnimStackAudio* stack = NewAudioLayer(500);
  ASSERT_NE(stack, nullptr);
  CAnimTrackAudio* track = stack->GetUpdateTrackAudio();
  CAudioEntry* entry = track->GetKeyAudio(0)->GetAudioFile();
  // Three clips of the same sound.
  {
    auto* s = static_cast<CAnimStack*>(stack);
    s->TimeArrayAddKey(1, 2);
    s->TimeArraySetKeyTime(1, 20);
    s->TimeArraySetKeyTime(2, 40);
    s->TimeArraySetKeyTime(3, 60);
    track->ResetKeyWithFile(1, entry);
    track->ResetKeyWithFile(2, entry);
    Finalize("Three clips");
  }
  RenderAt(0);
  auto count = [&] {
    size_t n = 0;
    for (const CAudioManager::OutputInfo& info : Audio().PoolSnapshot())
      n += info.buffer == &entry->GetPcm() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(), 6u);
  static_cast<CAnimStack*>(stack)->TimeArrayRemoveKey(2, 1);
  Finalize("Two clips");
  RenderAt(0);
  EXPECT_EQ(count(), 4u);
}

TEST_F(AudioOutputTest, AnOutputWithinHalfASecondPlaysOnFartherIsRepositioned) {
  CAnimStackAudio* stack = NewAudioLayer(3000);
  ASSERT_NE(stack, nullptr);
  // One frame per millisecond, so that delays read as milliseconds.
  CAudioManager::SetMsPerFrameOverride(1.f);
  CAudioManager::SetPlayModeOverride(1);
  CAudioManager& audio = Audio();
  _log->Clear();
  RenderAt(0);
  CKeyAudioFrame frame;
  frame.key = stack->GetUpdateTrackAudio()->GetKeyAudio(0);
  auto handOver = [&](int delay) {
    frame.delay = delay;
    audio.ClearAudibleList();
    audio.AddAudible(&frame, 1.f);
    audio.RequestPlayFromMainThread();
    audio.RunOnWorker([] {});
  };
  // The render at frame 0 started the clip at its first byte; the same place again keeps it.
  handOver(0);
  ASSERT_EQ(Seeks(), (std::vector<int64_t>{0}));
  // The clock stands still: the output reads byte 0.
  handOver(499);
  EXPECT_EQ(Seeks(), (std::vector<int64_t>{0}));
  handOver(500);
  EXPECT_EQ(Seeks(), (std::vector<int64_t>{0, 22050 * 4}));
  EXPECT_EQ(audio.PlayingCount(), 1u);
  // Closing the document waits until every sound stopped.
  audio.RequestSuspendAudioFromMainThreadAndWait();
  EXPECT_EQ(audio.PlayingCount(), 0u);
  EXPECT_TRUE(audio.GetPoolUpdateMark());
}

TEST_F(AudioOutputTest, AScrubSoundRunsUntilItsTimerEndsIt) {
  ASSERT_NE(NewAudioLayer(2000), nullptr);
  CAudioManager& audio = Audio();
  At(3);
  _character->GetAudioObject()->ActionDrop();
  RenderAt(3);
  EXPECT_EQ(audio.PlayingCount(), 1u);
  // Timer running: renders without sound leave it playing.
  if (audio.IsScrubTimerActive()) {
    RenderAt(3);
    EXPECT_EQ(audio.PlayingCount(), 1u);
  }
  // "AudioScrubDuration" later the sound is gone.
  for (int i = 0; i < 50 && audio.PlayingCount() != 0; ++i) QThread::msleep(20);
  EXPECT_EQ(audio.PlayingCount(), 0u);
  EXPECT_FALSE(audio.IsScrubTimerActive());
  // With the timer stopped, an empty hand-over ends what sounds.
  At(5);
  _character->GetAudioObject()->ActionDrop();
  RenderAt(5);
  audio.RunOnWorker([&] {});
  for (int i = 0; i < 50 && audio.IsScrubTimerActive(); ++i) QThread::msleep(20);
  RenderAt(5);
  EXPECT_EQ(audio.PlayingCount(), 0u);
}

// Ten seconds played at 24 frames per second on the fake clock: whenever the picture shows frame f,
// the output sounds within one frame of f's place in the sound.
TEST_F(AudioOutputTest, PlaybackStaysWithinAFrameOfThePicture) {
  CAnimStackAudio* stack = NewAudioLayer(10000);
  ASSERT_NE(stack, nullptr);
  CAudioEntry* entry = stack->GetUpdateTrackAudio()->GetKeyAudio(0)->GetAudioFile();
  CAudioManager::SetPlayModeOverride(1);
  const double msPerFrame = 1000.0 / 24.0;
  const double bytesPerMs = 44100.0 * 4 / 1000.0;
  for (int f = 0; f < 240; ++f) {
    _clock->Set(static_cast<int64_t>(std::lround(f * msPerFrame)));
    RenderAt(f);
    int64_t position = -1;
    Audio().RunOnWorker([] {});
    for (const CAudioManager::OutputInfo& info : Audio().PoolSnapshot())
      if (info.inUse && info.buffer == &entry->GetPcm()) position = info.output->ReadPosition();
    ASSERT_GE(position, 0) << "nothing sounds at frame " << f;
    const double heardMs = double(position) / bytesPerMs;
    EXPECT_NEAR(heardMs, f * msPerFrame, msPerFrame) << "frame " << f;
  }
  // The output started once and was never moved.
  EXPECT_EQ(Seeks().size(), 1u);
}

}  // namespace
