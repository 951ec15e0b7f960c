// Sound in the running program: the Mixer's "Create Audio Layer" button asks for a sound file and
// makes an audio layer of it, seen on the time bar and in the Mixer; stepping to the next frame
// plays the sound from the frame shown, and so does playback.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/MixerDialog.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/UserActionManager.h"
#include "audio/AnimStackAudio.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Scene.h"
#include "tests/support/AudioTextureWatch.h"
#include "tests/support/FakeAudioSink.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <optional>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Two seconds of a 220 Hz sine rising in level, written by sox. Without "-D" sox dithers its 16-bit
// output with noise seeded anew on every run, so the loudest sample, and with it the scale of every
// waveform column, would change from one run to the next.
QString MakeSong(const QString& folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("song.wav"));
  QProcess sox;
  sox.start(QStringLiteral("/usr/bin/sox"),
            {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path,
             QStringLiteral("synth"), QStringLiteral("2"), QStringLiteral("sine"), QStringLiteral("220"),
             QStringLiteral("fade"), QStringLiteral("t"), QStringLiteral("1.5"), QStringLiteral("0"),
             QStringLiteral("0.2")});
  EXPECT_TRUE(sox.waitForStarted(10000)) << "sox is missing: install the Debian package sox";
  sox.waitForFinished(30000);
  return path;
}

// The byte of the stored samples (16-bit stereo, 44.1 kHz) at `frames` frames into a clip at 25
// frames per second.
int64_t ByteOfFrame(int frames) {
  return static_cast<int64_t>(44100.f * float(frames) * (1000.f / 25.f) / 1000.f) * 4;
}

TEST_F(UserSession, AnAudioLayerFromTheMixerPlaysTheFrameShown) {
  // A fake device on a clock of our own: the test hears what the program asks it to play.
  auto clock = std::make_shared<pomtest::FakeAudioClock>();
  auto log = std::make_shared<pomtest::FakeAudioLog>();
  CAudioManager::Release();
  CAudioManager::SetSinkFactory(
      [clock, log] { return std::make_unique<pomtest::FakeAudioSink>(clock, log); });

  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  Frame();
  CDialogManager* dialogs = CDialogManager::Get();
  auto* mixer = dynamic_cast<CMixerDialog*>(dialogs->FindDialog(&CMixerDialog::DialogReg));
  ASSERT_NE(mixer, nullptr);
  auto* animation = dynamic_cast<CAnimation*>(dialogs->GetCurrentAnimation());
  ASSERT_NE(animation, nullptr);

  // The button asks for a file; the chosen one becomes a layer above the walk, named after it.
  const QString song = MakeSong(_folder);
  pomtest::FileDialogAnswers files;
  files.files = {song};
  CUserActionManager* actions = CUserActionManager::Get();
  const size_t lines = actions->GetLogLines().size();
  CDataObject* character = dialogs->GetCurrentCharacter();
  ASSERT_NE(character, nullptr);
  // The command decodes the file on its own thread, then waits for the interface thread to draw
  // the waveform: until that thread takes the call, the entry is decoded, with no texture.
  std::optional<pomtest::AudioTextureWatch> watch(std::in_place, character);
  Click(Centre(mixer->GetCreateAudioButton()->GetWindowRect()));
  Wait(200);
  Frame();
  EXPECT_EQ(watch->calls, 1);
  EXPECT_EQ(watch->state, CAudioEntry::StateDecoded);
  EXPECT_FALSE(watch->texture);
  watch.reset();
  ASSERT_EQ(files.captions, QStringList{QStringLiteral("Import audio file")});
  ASSERT_EQ(animation->GetStackList().GetCount(), 2u);
  auto* layer = dynamic_cast<CAnimStackAudio*>(animation->GetStackList()[0]);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetName(), CAtom("song.wav"));
  EXPECT_EQ(KeyTimes(layer), (std::vector<int32_t>{0, 50}));
  EXPECT_EQ(animation->GetCurrentStack(), layer);
  ASSERT_GT(actions->GetLogLines().size(), lines);
  EXPECT_TRUE(actions->GetLogLines()[lines].startsWith(QStringLiteral("AudioStacker ")))
      << actions->GetLogLines()[lines].toStdString();
  CAnimTrackAudio* track = layer->GetUpdateTrackAudio();
  ASSERT_NE(track, nullptr);
  CAudioEntry* entry = track->GetKeyAudio(0)->GetAudioFile();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetLoadState(), CAudioEntry::StateReady);
  EXPECT_NE(entry->GetTexture(), nullptr);
  const QByteArray* samples = &entry->GetPcm();

  // As the user sees it: the clip's waveform on the time bar, the layer's row in the Mixer with its
  // ear and volume slider.
  QImage frame = Frame();
  auto* bar = dynamic_cast<CTimelineDialog*>(dialogs->FindDialog(&CTimelineDialog::DialogReg));
  ASSERT_NE(bar, nullptr);
  const QRectangle barRect = bar->GetWindowRect();
  const QImage barImage = frame.copy(barRect.left, barRect.top, barRect.Width(), barRect.Height());
  EXPECT_TRUE(pomtest::MatchesGolden(
      barImage, QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioTimeBar.png")));
  // The rows of the clip's band on the time bar.
  const int bandTop = 276, bandBottom = 302;
  ASSERT_GT(barImage.height(), bandBottom);
  const QRectangle mixerRect = mixer->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(mixerRect.left, mixerRect.top, mixerRect.Width(), mixerRect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioMixer.png")));

  // The layer's clip in the time bar's mini-bar and its row in the Stacker, with the music sign.
  const QRectangle minibar = bar->GetMinibar()->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(minibar.left, minibar.top, minibar.Width(), minibar.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioMinibar.png")));
  auto* stacker = dynamic_cast<CStackerDialog*>(dialogs->FindDialog(&CStackerDialog::DialogReg));
  ASSERT_NE(stacker, nullptr) << "the Stacker opens in the animation context";
  CRenderKeyList* rows = stacker->GetKeyList();
  ASSERT_EQ(rows->GetStack(), layer);
  const QRectangle list = rows->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(list.left, list.top, list.Width(), rows->GetRowHeight()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioStackerRow.png")));

  // The new clip is selected: the time bar draws it dark on light.
  const QImage minibarImage = frame.copy(minibar.left, minibar.top, minibar.Width(), minibar.Height());
  const QImage rowImage = frame.copy(list.left, list.top, list.Width(), rows->GetRowHeight());

  // At half volume the Mixer's slider shows its picture opaque up to its middle.
  Edit([&] { SetMemberValue(layer, CAnimStack::__Opacity, 0.5f); });
  frame = Frame();
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(mixerRect.left, mixerRect.top, mixerRect.Width(), mixerRect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioMixerHalfVolume.png")));
  Edit([&] { SetMemberValue(layer, CAnimStack::__Opacity, 1.f); });
  Frame();

  // A step to the next frame scrubs: the sound plays from the frame shown.
  ASSERT_TRUE(Run("NextFrame"));
  Frame();
  const int shown = Scene()->GetCurrentTimeOnTimeLine();
  ASSERT_EQ(shown, 1);
  CAudioManager& audio = CAudioManager::Get();
  audio.RunOnWorker([] {});
  std::vector<pomtest::FakeAudioEvent> events = log->Events();
  auto lastSeek = [&]() -> const pomtest::FakeAudioEvent* {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == pomtest::FakeAudioEvent::Seek && it->buffer == samples) return &*it;
    return nullptr;
  };
  const pomtest::FakeAudioEvent* seek = lastSeek();
  ASSERT_NE(seek, nullptr) << "the step played nothing";
  EXPECT_EQ(seek->byte, ByteOfFrame(shown));
  // The scrub sound stops by itself ("AudioScrubDuration", 150 ms).
  Wait(400);
  Frame();
  EXPECT_EQ(audio.PlayingCount(), 0u);

  // Playing: each frame shown is heard at its place; an output within half a second of it plays on.
  log->Clear();
  CAudioManager::SetPlayModeOverride(1);
  for (int f : {10, 11, 12, 30}) {
    SetMemberValue(Scene(), CScene::__Time, int32_t(f));
    SetMemberValue(animation, CAnimation::__CurrentTime, int32_t(f));
    clock->Set(clock->NowMs() + 40);
    Frame();
    audio.RunOnWorker([] {});
  }
  CAudioManager::SetPlayModeOverride(-1);
  events = log->Events();
  std::vector<int64_t> seeks;
  for (const pomtest::FakeAudioEvent& event : events)
    if (event.kind == pomtest::FakeAudioEvent::Seek && event.buffer == samples) seeks.push_back(event.byte);
  // Frame 10 repositions (the scrub was at frame 1), 11 and 12 play on, 30 jumps again.
  EXPECT_EQ(seeks, (std::vector<int64_t>{ByteOfFrame(10), ByteOfFrame(30)}));

  // The clip's menu on the time bar names its sound file.
  std::vector<unsigned> entries;
  CContextMenuCallbackBase* callback = nullptr;
  layer->SetupTimelineRMBContextMenu(false, 0, entries, callback, bar);
  ASSERT_NE(callback, nullptr);
  EXPECT_EQ(entries, (std::vector<unsigned>{1485, 1489, 1487, 0}));
  QString text;
  callback->GetEntry(0, 2, text);
  EXPECT_EQ(text, QStringLiteral("Update audio file (song.wav)"));
  delete callback;

  // A click on the selected clip leaves it unselected (and moves the time there): the time bar draws
  // its waveform in the layer's colour on black, the mini-bar and the Stacker row in their
  // unselected colours.
  Click(QPoint(barRect.left + barRect.Width() / 2, barRect.top + (bandTop + bandBottom) / 2));
  Wait(100);
  frame = Frame();
  const QImage unselectedBar = frame.copy(barRect.left, barRect.top, barRect.Width(), barRect.Height());
  EXPECT_TRUE(pomtest::MatchesGolden(
      unselectedBar, QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioTimeBarUnselected.png")));
  const QImage unselectedMinibar = frame.copy(minibar.left, minibar.top, minibar.Width(), minibar.Height());
  EXPECT_TRUE(pomtest::MatchesGolden(
      unselectedMinibar,
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioMinibarUnselected.png")));
  const QImage unselectedRow = frame.copy(list.left, list.top, list.Width(), rows->GetRowHeight());
  EXPECT_TRUE(pomtest::MatchesGolden(
      unselectedRow,
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/AudioStackerRowUnselected.png")));
  // Selected and unselected differ plainly: most of the band, and the clip in the other two.
  const pomtest::ScreenshotDifference band = pomtest::CompareScreenshots(
      unselectedBar.copy(0, bandTop, barImage.width(), bandBottom - bandTop + 1),
      barImage.copy(0, bandTop, barImage.width(), bandBottom - bandTop + 1), pomtest::ScreenshotTolerance());
  EXPECT_GT(band.differingPixels, long(barImage.width()) * (bandBottom - bandTop + 1) / 2);
  EXPECT_GT(pomtest::CompareScreenshots(unselectedMinibar, minibarImage, pomtest::ScreenshotTolerance())
                .differingPixels,
            100);
  EXPECT_GT(
      pomtest::CompareScreenshots(unselectedRow, rowImage, pomtest::ScreenshotTolerance()).differingPixels,
      100);

  CAudioManager::Release();
  CAudioManager::SetSinkFactory(nullptr);
}

}  // namespace
