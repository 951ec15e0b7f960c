// Audio layers as the Mixer's button, the time bar's menu and a replayed log make them: the layer a
// sound file gives, replacing a clip's file, adding clips behind others, pasting clips, clip lengths
// and the frame lists that say what sounds at each frame, the time bar's menus and the Mixer's row.

#include "animation/ClipboardData.h"
#include "animeditors/StackerKeyActions.h"
#include "animeditors/tests/AudioFixture.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "audio/AnimStackAudio.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioActions.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "audio/AudioObject.h"
#include "audio/ObjectKeyDataElementAudio.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "tests/support/AudioTextureWatch.h"
#include "tests/support/FakeAudioSink.h"
#include "tests/support/FileDialogAnswers.h"

#include <QFile>

namespace {

using stackcommandstest::Times;

class AudioLayerTest : public audiotest::AudioFixture {
 protected:
  // The audio layer the stacker command makes of `path`.
  CAnimStackAudio* NewAudioLayer(const QString& path) {
    Run(CActionAudioStacker::ActionInfo, CParamList(1, new CParameterDirect<QString>(path)));
    return dynamic_cast<CAnimStackAudio*>(_animation->GetCurrentStack());
  }
  static CAnimTrackAudio* TrackOf(CAnimStackAudio* stack) {
    return stack ? stack->GetUpdateTrackAudio() : nullptr;
  }
  static CAudioEntry* EntryOf(CAnimStackAudio* stack, uint32_t key) {
    CAnimTrackAudio* track = TrackOf(stack);
    const CKeyAudioAnim* audio = track ? track->GetKeyAudio(key) : nullptr;
    return audio ? audio->GetAudioFile() : nullptr;
  }
  // A sound of `seconds` made by sox from `synth` (e.g. "square 440 vol 0.65"), stereo 16 bits at
  // 44.1 kHz, as `name` in the test's folder; its path.
  QString Synth(const QString& name, const QString& seconds, const QString& synth) {
    const QString path = _dir.filePath(name);
    QProcess sox;
    // No dither: silence stays all zeros.
    sox.start(
        QStringLiteral("/usr/bin/sox"),
        QStringList{QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                    QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
                    path, QStringLiteral("synth"), seconds} +
            synth.split(QLatin1Char(' ')));
    EXPECT_TRUE(sox.waitForStarted(10000)) << "sox is missing: install the Debian package sox";
    sox.waitForFinished(30000);
    EXPECT_EQ(sox.exitCode(), 0);
    return path;
  }
  // How many times the log holds the warning `text` since `from` messages.
  static int Posted(unsigned text, size_t from) {
    const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
    const QString wanted = QString(CLocalString(text));
    int count = 0;
    for (size_t i = from; i < messages.size(); ++i) count += messages[i].contains(wanted) ? 1 : 0;
    return count;
  }
  static size_t Messages() { return CLogProgressManager::Get()->GetMessages().size(); }
  size_t EntryCount() const {
    size_t count = 0;
    for (CDataObject* child : _character->GetChildren())
      count += child->IsKindOf(CAudioEntry::ClassReg()) ? 1 : 0;
    return count;
  }
};

TEST_F(AudioLayerTest, ClipLengthsAreTheSoundsDurationInFramesRoundedUp) {
  struct Case {
    float ms;
    unsigned fps;
    int frames;
  };
  // 1000 ms at 30 fps: the single-precision quotient lies just above 30.
  for (const Case c : {Case{1000.f, 24, 24}, Case{1500.f, 24, 36}, Case{500.f, 25, 13}, Case{1000.f, 30, 31},
                       Case{400.f, 25, 10}, Case{1.f, 24, 1}}) {
    EXPECT_EQ(CAnimTrackAudio::LengthFrames(c.ms, c.fps), c.frames) << c.ms << " ms at " << c.fps;
  }
}

TEST_F(AudioLayerTest, ASoundFileMakesACurrentVisibleLayerAsLongAsTheSound) {
  CAnimStackAudio* stack = NewAudioLayer(Wav("voice.wav", 1500));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->GetName(), CAtom("voice.wav"));
  EXPECT_EQ(TimesOf(stack), (Times{0, 36}));
  EXPECT_FALSE(stack->IsLooping());
  EXPECT_TRUE(stack->IsVisible());
  // The character's audio object was made with the layer and carries its track.
  CAudioObject* object = _character->GetAudioObject();
  ASSERT_NE(object, nullptr);
  ASSERT_NE(TrackOf(stack), nullptr);
  EXPECT_EQ(TrackOf(stack)->GetTarget(), object);
  CAudioEntry* entry = EntryOf(stack, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetParent(), _character);
  EXPECT_EQ(entry->GetFileName(), QStringLiteral("voice.wav"));
  EXPECT_EQ(entry->GetLoadState(), CAudioEntry::StateReady);
  EXPECT_NEAR(entry->GetDuration(), 1500.f, 0.05f);
  EXPECT_EQ(entry->GetEmbedBufferData().size(), size_t(66150) * 4);

  // A second layer reuses the audio object.
  CAnimStackAudio* second = NewAudioLayer(Wav("music.wav", 1000));
  ASSERT_NE(second, stack);
  EXPECT_EQ(TrackOf(second)->GetTarget(), object);
  EXPECT_EQ(TimesOf(second), (Times{0, 24}));

  UndoLast();
  UndoLast();
  EXPECT_TRUE(Rows().empty() || std::count(Rows().begin(), Rows().end(), stack) == 0);
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(AudioLayerTest, ThirtyFramesPerSecondGiveThirtyOneFramesForOneSecond) {
  SetFrameRate(30);
  CAnimStackAudio* stack = NewAudioLayer(Wav("one.wav", 1000));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(TimesOf(stack), (Times{0, 31}));
}

TEST_F(AudioLayerTest, ReplacingAClipsFileResetsItAndRenamesALayerOfOneClip) {
  CAnimStackAudio* stack = NewAudioLayer(Wav("first.wav", 1000));
  ASSERT_NE(stack, nullptr);
  CKeyAudioAnim* key = TrackOf(stack)->GetKeyAudio(0);
  key->SetVolume(0.25f);
  key->SetMute(true);
  At(0);
  Run(CActionAudioReplaceFile::ActionInfo, CParamList(2, new CParameterDirect<CAnimStack*>(stack),
                                                      new CParameterDirect<QString>(Wav("second.wav", 500))));
  key = TrackOf(stack)->GetKeyAudio(0);
  EXPECT_FLOAT_EQ(key->GetVolume(), 1.f);
  EXPECT_FALSE(key->GetMute());
  EXPECT_EQ(key->GetAudioFile()->GetFileName(), QStringLiteral("second.wav"));
  EXPECT_EQ(stack->GetName(), CAtom("second.wav"));
  // The layer keeps its extent; the old entry stays in the document.
  EXPECT_EQ(TimesOf(stack), (Times{0, 24}));
  EXPECT_EQ(EntryCount(), 2u);

  // Between clips nothing changes and no entry is made.
  At(5);
  Run(CActionAudioReplaceFile::ActionInfo, CParamList(2, new CParameterDirect<CAnimStack*>(stack),
                                                      new CParameterDirect<QString>(Wav("third.wav", 500))));
  EXPECT_EQ(EntryCount(), 2u);
  EXPECT_EQ(EntryOf(stack, 0)->GetFileName(), QStringLiteral("second.wav"));
}

TEST_F(AudioLayerTest, AddedClipsStartWhereThePreviousSoundEnds) {
  pomtest::FileDialogAnswers answers;
  const QString song = Wav("song.wav", 2000);  // 48 frames at 24 fps
  const QString bell = Wav("bell.wav", 500);
  CAnimStackAudio* stack = NewAudioLayer(song);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(TimesOf(stack), (Times{0, 48}));
  MakeCurrentLayer(stack);
  At(0);
  SelectKeys(stack, {1, 0});
  answers.files = {bell};
  QString path;
  ASSERT_TRUE(stack->PreprocessKeyCreationAndStoreData(path));
  Run(CActionStackerCreateKey::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(path)));
  // Inserted at 10 (the first key's gap), then moved behind the 48-frame clip.
  EXPECT_EQ(TimesOf(stack), (Times{0, 48, 58}));
  EXPECT_EQ(Now(), 48);
  EXPECT_EQ(EntryOf(stack, 1)->GetFileName(), QStringLiteral("bell.wav"));

  // A cancelled dialog makes no key.
  answers.files = {QString()};
  EXPECT_FALSE(stack->PreprocessKeyCreationAndStoreData(path));
}

TEST_F(AudioLayerTest, AClipAddedBeforeAKeyItWouldReachSitsHalfwayToIt) {
  const QString song = Wav("song.wav", 2000);
  CAnimStackAudio* stack = NewAudioLayer(song);
  ASSERT_NE(stack, nullptr);
  // Keys 0 and 30, closing 60.
  At(30);
  SelectKeys(stack, {0, 0});
  Run(CActionStackerCreateKey::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(song)));
  ASSERT_EQ(TimesOf(stack).size(), 3u);
  {
    auto* s = static_cast<CAnimStack*>(stack);
    s->TimeArraySetKeyTimeVirtual(2, 60);
    s->TimeArraySetKeyTimeVirtual(1, 30);
    Finalize("Keys 0, 30, 60");
  }
  ASSERT_EQ(TimesOf(stack), (Times{0, 30, 60}));
  At(0);
  SelectKeys(stack, {1, 0, 0});
  Run(CActionStackerCreateKey::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(song)));
  // Inserted at 10, later keys to 40 and 70; the 48-frame clip would pass 40: halfway, 20.
  EXPECT_EQ(TimesOf(stack), (Times{0, 20, 40, 70}));
  EXPECT_EQ(Now(), 20);
}

TEST_F(AudioLayerTest, FrameListsSayWhichClipSoundsAndSinceWhen) {
  SetFrameRate(25);
  const QString short400 = Wav("short.wav", 400);  // 10 frames at 25 fps
  CAnimStackAudio* stack = NewAudioLayer(short400);
  ASSERT_NE(stack, nullptr);
  At(0);
  SelectKeys(stack, {0, 0});
  // A second clip at 20, closing entry at 30.
  {
    auto* s = static_cast<CAnimStack*>(stack);
    s->TimeArrayAddKey(1, 1);
    s->TimeArraySetKeyTime(1, 20);
    s->TimeArraySetKeyTime(2, 30);
    TrackOf(stack)->InitListsOrNotAndSetDefaultValues(true, 1, 1);
    TrackOf(stack)->ResetKeyWithFile(1, EntryOf(stack, 0));
    Finalize("Second clip");
  }
  CAnimTrackAudio* track = TrackOf(stack);
  const CKeyAudioAnim* first = track->GetKeyAudio(0);
  const CKeyAudioAnim* second = track->GetKeyAudio(1);
  // Not looping: to the end of the last clip's sound (20 + 10 frames).
  ASSERT_EQ(track->GetNbFrames(stack), 30u);
  const FrameList<CKeyAudioFrame>* list = track->GetCache();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetNbFrames(), 30u);
  for (int f = 0; f < 30; ++f) {
    SCOPED_TRACE(f);
    const CKeyAudioFrame& frame = list->values[size_t(f)];
    if (f <= 10) {
      EXPECT_EQ(frame.key, first);
      EXPECT_EQ(frame.GetDelaySinceStartKey(), f);
    } else if (f < 20) {
      EXPECT_EQ(frame.GetAudioFile(), nullptr);
      EXPECT_EQ(frame.GetDelaySinceStartKey(), 0);
    } else {
      EXPECT_EQ(frame.key, second);
      EXPECT_EQ(frame.GetDelaySinceStartKey(), f - 20);
    }
  }
  // Looping: 31 frames, the closing frame holding key 0 again.
  stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  list = track->GetCache();
  ASSERT_EQ(list->GetNbFrames(), 31u);
  EXPECT_EQ(list->values[30].key, first);
  EXPECT_EQ(list->values[30].GetDelaySinceStartKey(), 0);
}

TEST_F(AudioLayerTest, ClipsPastedAfterAClipStartWhereItsSoundEnds) {
  CAnimStackAudio* stack = NewAudioLayer(Wav("song.wav", 2000));  // 48 frames
  ASSERT_NE(stack, nullptr);
  CAnimTrackAudio* track = TrackOf(stack);
  // The clipboard inserted one key at 20 after key 0.
  {
    auto* s = static_cast<CAnimStack*>(stack);
    s->TimeArrayAddKey(1, 1);
    s->TimeArraySetKeyTime(1, 20);
    s->TimeArraySetKeyTime(2, 60);
    track->InitListsOrNotAndSetDefaultValues(true, 1, 1);
    Finalize("Inserted key");
  }
  CClipboard::ObjectKeyData data;
  data.kind = CAnimTrackAudio::ClipboardKind;
  auto* element = new ObjectKeyDataElementAudio;
  element->key = *track->GetKeyAudio(0);
  data.AddElement(element);
  std::vector<unsigned> pasted;
  track->PasteKeyDataAfter(nullptr, stack, nullptr, pasted, data, 0, 1, 1);
  Finalize("Paste");
  EXPECT_EQ(pasted, (std::vector<unsigned>{1}));
  // 0 + 48 - 20: every later entry moves on by 28.
  EXPECT_EQ(TimesOf(stack), (Times{0, 48, 88}));
  EXPECT_EQ(EntryOf(stack, 1), EntryOf(stack, 0));
}

TEST_F(AudioLayerTest, TheTimeBarMenusOfAnAudioLayer) {
  CAnimStackAudio* stack = NewAudioLayer(Wav("song.wav", 1000));
  ASSERT_NE(stack, nullptr);
  std::vector<unsigned> entries{99};
  CContextMenuCallbackBase* callback = nullptr;
  stack->SetupTimelineRMBContextMenu(true, 0, entries, callback, nullptr);
  EXPECT_EQ(entries, (std::vector<unsigned>{1480, 0}));
  stack->SetupTimelineRMBContextMenu(false, 0, entries, callback, nullptr);
  EXPECT_EQ(entries, (std::vector<unsigned>{1485, 1489, 1487, 0}));
  // The Mixer's menu has no additive entry.
  std::vector<unsigned> mixer;
  stack->SetupMixerRMBContextMenu(mixer, nullptr);
  EXPECT_EQ(mixer, (std::vector<unsigned>{1047, 1057, 0xFFFFFFFFu, 1076, 0}));
}

TEST_F(AudioLayerTest, AnEntrySaysHowItsSoundLoadedAndWarnsOfFailuresAndLoudSound) {
  QFile noise(_dir.filePath(QStringLiteral("noise.wav")));
  ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
  noise.write("RIFF this is no sound at all");
  noise.close();
  struct Case {
    const char* what;
    QString path;
    int32_t state;
    int failed, loud;  // warnings 927 and 928 posted
  };
  const Case cases[] = {
      {"not a sound", noise.fileName(), CAudioEntry::StateOpenFailed, 1, 0},
      {"missing file", _dir.filePath(QStringLiteral("gone.wav")), CAudioEntry::StateOpenFailed, 1, 0},
      {"silence", Synth("silent.wav", "0.5", "sine 440 vol 0"), CAudioEntry::StateSilent, 1, 0},
      // RMS 0.5 / sqrt 2 of full scale, 11,585: below the 19,660.8 that warns.
      {"half-scale sine", Synth("sine.wav", "0.5", "sine 440 vol 0.5"), CAudioEntry::StateReady, 0, 0},
      // RMS 0.65 of full scale, 21,298.
      {"loud square", Synth("loud.wav", "0.5", "square 440 vol 0.65"), CAudioEntry::StateReady, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Messages();
    CAudioEntry* entry = CAudioEntry::Create_();
    entry->SetParent(_character);
    entry->Init(c.path);
    Finalize("Entry");
    EXPECT_EQ(entry->GetLoadState(), c.state);
    EXPECT_EQ(Posted(CAudioEntry::TextLoadFailed, before), c.failed);
    EXPECT_EQ(Posted(CAudioEntry::TextTooLoud, before), c.loud);
    EXPECT_EQ(entry->GetPcm().isEmpty(), c.state != CAudioEntry::StateReady);
  }
  // An entry with no data (new, or stored without samples) stays empty and silent.
  CAudioEntry* empty = CAudioEntry::Create_();
  empty->SetParent(_character);
  Finalize("Empty entry");
  EXPECT_EQ(empty->GetLoadState(), CAudioEntry::StateEmpty);
  EXPECT_TRUE(empty->GetPcm().isEmpty());
}

TEST_F(AudioLayerTest, ADecodedSoundWaitsForTheInterfaceThreadToDrawItsWaveform) {
  // Commands run on the command thread; the GUI thread does not process events for the first
  // moments of the wait, and the entry's waveform is only drawn when it does.
  {
    pomtest::AudioTextureWatch watch(_character);
    CAnimStackAudio* stack = NewAudioLayer(Wav("voice.wav", 500));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(watch.calls, 1);
    EXPECT_EQ(watch.state, CAudioEntry::StateDecoded);
    EXPECT_FALSE(watch.texture);
    EXPECT_EQ(watch.columns, 0);
    // Once the GUI thread took the call: ready, the waveform drawn (a texture size of 0: 1024
    // columns; no GL context here, so no texture object).
    CAudioEntry* entry = EntryOf(stack, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLoadState(), CAudioEntry::StateReady);
    EXPECT_EQ(entry->GetWaveform().columns, 1024);
    EXPECT_FALSE(entry->GetPcm().isEmpty());
  }
  // A silent file stops at state 4: the GUI thread is never asked for a waveform.
  {
    pomtest::AudioTextureWatch watch(_character);
    CAnimStackAudio* stack = NewAudioLayer(Synth("silent.wav", "0.5", "sine 440 vol 0"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(watch.calls, 0);
    CAudioEntry* entry = EntryOf(stack, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLoadState(), CAudioEntry::StateSilent);
    EXPECT_EQ(entry->GetWaveform().columns, 0);
    EXPECT_EQ(entry->GetTexture(), nullptr);
    EXPECT_TRUE(entry->GetPcm().isEmpty());
  }
}

TEST_F(AudioLayerTest, AReloadedDocumentRebuildsItsSoundsFromTheStoredSamples) {
  const QString path = Wav("voice.wav", 700);
  CAnimStackAudio* stack = NewAudioLayer(path);
  ASSERT_NE(stack, nullptr);
  const QByteArray pcm = EntryOf(stack, 0)->GetPcm();
  ASSERT_FALSE(pcm.isEmpty());
  const QString saved = _dir.filePath(QStringLiteral("voice.pom"));
  ASSERT_TRUE(_scene->GetFileRoot<CFileObject>()->Save(saved, nullptr, false, false));
  // The sound file is gone: only the document's own samples can give the sound back.
  ASSERT_TRUE(QFile::remove(path));

  QFile input(saved);
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  CFileObject* file = CFileObject::Create_();
  CFileStream stream(&input, false, false);
  file->Load(stream, nullptr);
  file->NotifyFileLoaded();
  std::vector<CAudioEntry*> entries;
  file->GetChildrenOfKindRec(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->GetFileName(), QStringLiteral("voice.wav"));
  EXPECT_EQ(entries[0]->GetLoadState(), CAudioEntry::StateReady);
  EXPECT_EQ(entries[0]->GetPcm(), pcm);
  EXPECT_NEAR(entries[0]->GetDuration(), 700.f, 0.05f);
  file->SetUndoSuspended(true);
  file->Destroy();
}

TEST_F(AudioLayerTest, ClipsPastedOntoSelectedClipsTakeTheCopiedSoundsInOrder) {
  CAudioEntry* d = EntryOf(NewAudioLayer(Wav("d.wav", 300)), 0);
  CAudioEntry* e = EntryOf(NewAudioLayer(Wav("e.wav", 300)), 0);
  CAnimStackAudio* stack = NewAudioLayer(Wav("a.wav", 300));
  ASSERT_TRUE(d && e && stack);
  CAnimTrackAudio* track = TrackOf(stack);
  CAudioEntry* a = EntryOf(stack, 0);
  // Three clips of a, at 0, 20 and 40, closing at 60.
  {
    auto* s = static_cast<CAnimStack*>(stack);
    s->TimeArrayAddKey(1, 2);
    s->TimeArraySetKeyTime(1, 20);
    s->TimeArraySetKeyTime(2, 40);
    s->TimeArraySetKeyTime(3, 60);
    track->InitListsOrNotAndSetDefaultValues(true, 1, 2);
    Finalize("Three clips");
  }
  auto element = [](CAudioEntry* entry) {
    auto* copied = new ObjectKeyDataElementAudio;
    copied->key.SetAudioFile(entry);
    return copied;
  };
  using Entries = std::vector<CAudioEntry*>;
  struct Case {
    const char* what;
    std::vector<uint8_t> selection;
    Entries copied;
    uint32_t kind;
    Entries expected;  // the sounds of clips 0, 1 and 2 after the paste
  };
  const uint32_t audio = CAnimTrackAudio::ClipboardKind;
  const Case cases[] = {
      {"one copied clip onto every selected one", {1, 0, 1, 0}, {d}, audio, {d, a, d}},
      {"two copied clips in order", {0, 1, 1, 0}, {d, e}, audio, {a, d, e}},
      {"fewer selected clips than copied", {0, 0, 1, 0}, {d, e}, audio, {a, a, d}},
      {"the closing entry is never pasted onto", {0, 0, 0, 1}, {d}, audio, {a, a, a}},
      {"one byte of selection", {1}, {d}, audio, {a, a, a}},
      {"nothing copied", {1, 1, 1, 0}, {}, audio, {a, a, a}},
      {"a joint's keys", {1, 1, 1, 0}, {d}, 0, {a, a, a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t k = 0; k < 3; ++k) track->ResetKeyWithFile(k, a);
    Finalize("Reset");
    CClipboard::ObjectKeyData data;
    data.kind = c.kind;
    for (CAudioEntry* entry : c.copied) data.AddElement(element(entry));
    track->PasteKeyCurrentStack(data, nullptr, c.selection);
    Finalize("Paste");
    EXPECT_EQ((Entries{EntryOf(stack, 0), EntryOf(stack, 1), EntryOf(stack, 2)}), c.expected);
  }
}

}  // namespace
