// The time bar's layer-menu commands (delete keys, add and remove fades, select the following
// keys), run as the menu runs them (with the layer) and as a replayed log does: what they change,
// one log line and one undo step each, and what they leave alone. Also the key order by time that
// the key drag uses.

#include "animeditors/TimelineMenuActions.h"

#include "animeditors/tests/StackCommandsFixture.h"
#include "audio/AnimStackAudio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <numeric>

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;
using Bytes = std::vector<uint8_t>;
using Fades = std::vector<uint16_t>;

class TimelineMenuActionsTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _layer = Layer({0, 10, 25, 40, 60}, {_hip, _prop});
    MakeCurrentLayer(_layer);
  }

  // Runs the command on `stack` as the time bar's menu does; answers the log lines it added.
  static std::vector<QString> RunOn(const CUserActionInfoBase& info, CAnimStack* stack) {
    CUserActionManager* manager = CUserActionManager::Get();
    const size_t before = manager->GetLogLines().size();
    Run(info, CParamList(1, new CParameterDirect<CAnimStack*>(stack)));
    return {manager->GetLogLines().begin() + static_cast<long>(before), manager->GetLogLines().end()};
  }
  static Fades FadesOf(const CAnimStack* stack, bool fadeIn) {
    Fades fades;
    for (const CAnimStackKey& entry : stack->GetTimeArray())
      fades.push_back(fadeIn ? entry.FadeIn : entry.FadeOut);
    return fades;
  }
  void Replay(const QString& line) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("replay.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line.toUtf8());
    file.close();
    CUserActionManager::Get()->PlayLog(path);
  }

  CAnimStack* _layer = nullptr;
};

TEST_F(TimelineMenuActionsTest, DeletingRemovesTheSelectedKeysButNeverTheClosingEntry) {
  const struct {
    const char* name;
    Bytes selected;
    Times times;
  } cases[] = {
      {"keys 1 and 2", {0, 1, 1, 0, 0}, {0, 40, 60}},
      {"key 0", {1, 0, 0, 0, 0}, {10, 25, 40, 60}},
      {"the closing entry alone", {0, 0, 0, 0, 1}, {0, 10, 25, 40, 60}},
      // A layer keeps one default key besides its closing entry.
      {"every key", {1, 1, 1, 1, 0}, {0, 60}},
      {"every entry", {1, 1, 1, 1, 1}, {0, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectKeys(_layer, c.selected);
    const std::vector<QString> lines = RunOn(CActionTimelineDeleteKey::ActionInfo, _layer);
    EXPECT_EQ(TimesOf(_layer), c.times);
    // A run that changes nothing leaves no line and no step.
    if (c.times == Times{0, 10, 25, 40, 60}) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("TimelineDeleteKey "))) << lines[0].toStdString();
    EXPECT_EQ(TrackIn(_layer, _hip)->GetKeyCount(), c.times.size());
    EXPECT_EQ(KeySelection(_layer).size(), c.times.size());
    UndoLast();
    EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
    EXPECT_EQ(KeySelection(_layer), c.selected);
    EXPECT_FLOAT_EQ(XOf(_layer, _hip, 1), 2.f);
  }
}

TEST_F(TimelineMenuActionsTest, DeletingEverySoundClipErasesTheSoundLayer) {
  auto* audio = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_animation, audio, 0, 0, QStringLiteral("Sound"));
  audio->TimeArrayResize(3);
  for (uint32_t i = 0; i < 3; ++i) audio->TimeArraySetKeyTime(i, Times{0, 10, 25}[i]);
  Finalize("Audio layer");
  SelectKeys(audio, {1, 0, 0});
  RunOn(CActionTimelineDeleteKey::ActionInfo, audio);
  EXPECT_EQ(TimesOf(audio), (Times{10, 25}));
  SelectKeys(audio, {1, 0});
  RunOn(CActionTimelineDeleteKey::ActionInfo, audio);
  const std::vector<CAnimStack*> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), audio), 0);
  UndoLast();
  EXPECT_EQ(Rows().front(), audio);
  EXPECT_EQ(TimesOf(audio), (Times{10, 25}));
}

TEST_F(TimelineMenuActionsTest, FadesOfTheSelectedEntriesAreSetOrRemoved) {
  const Bytes selected = {0, 1, 0, 0, 1};  // the closing entry counts like any other
  const struct {
    const CUserActionInfoBase* info;
    const char* name;
    bool fadeIn;
    uint16_t value;
  } cases[] = {
      {&CActionTimelineAddFadeIn::ActionInfo, "TimelineAddFadeIn", true, 5},
      {&CActionTimelineAddFadeOut::ActionInfo, "TimelineAddFadeOut", false, 5},
      {&CActionTimelineRemoveFadeIn::ActionInfo, "TimelineRemoveFadeIn", true, 0},
      {&CActionTimelineRemoveFadeOut::ActionInfo, "TimelineRemoveFadeOut", false, 0},
  };
  // Start from fades of 9 frames everywhere, so that both values show.
  for (uint32_t i = 0; i < 5; ++i) {
    _layer->TimeArraySetFadeIn(i, 9);
    _layer->TimeArraySetFadeOut(i, 9);
  }
  Finalize("Fades");
  SelectKeys(_layer, selected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QString> lines = RunOn(*c.info, _layer);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.name) + QLatin1Char(' ')))
        << lines[0].toStdString();
    EXPECT_EQ(FadesOf(_layer, c.fadeIn), (Fades{9, c.value, 9, 9, c.value}));
    EXPECT_EQ(FadesOf(_layer, !c.fadeIn), Fades(5, 9));
    const QString line = lines[0];
    UndoLast();
    EXPECT_EQ(FadesOf(_layer, c.fadeIn), Fades(5, 9));
    Replay(line);
    EXPECT_EQ(FadesOf(_layer, c.fadeIn), (Fades{9, c.value, 9, 9, c.value}));
    UndoLast();
  }
}

TEST_F(TimelineMenuActionsTest, SelectingTheFollowingKeysStartsAtTheFirstSelectedKey) {
  CAnimStack* eight = Layer({0, 5, 10, 15, 20, 25, 30, 35, 40});
  const struct {
    bool loop;
    Bytes selected, expected;
  } cases[] = {
      {false, {0, 0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 0}},
      {true, {0, 0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {false, {0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      // The closing entry of a layer that does not loop is no key to start from.
      {false, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {false, Bytes(9, 0), Bytes(9, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        testing::Message() << (c.loop ? "loop " : "")
                           << int(std::find(c.selected.begin(), c.selected.end(), 1) - c.selected.begin()));
    const uint32_t loop = CAnimStack::FlagLoop;
    eight->ModifyFlags(c.loop ? loop : 0u, c.loop ? 0u : loop);
    Finalize("Loop");
    SelectKeys(eight, c.selected);
    const std::vector<QString> lines = RunOn(CActionTimelineSelectFollowingKeys::ActionInfo, eight);
    // One line when the selection grew, none when nothing changed.
    EXPECT_EQ(lines.size(), c.expected == c.selected ? 0u : 1u);
    EXPECT_EQ(KeySelection(eight), c.expected);
  }
}

TEST_F(TimelineMenuActionsTest, WithoutAKeySelectionOrALayerNothingChanges) {
  // Not the current layer, which the end of every command gives a key selection.
  CAnimStack* other = Layer({0, 10, 25, 40, 60});
  ASSERT_EQ(other->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  for (const CUserActionInfoBase* info : std::vector<const CUserActionInfoBase*>{
           &CActionTimelineDeleteKey::ActionInfo, &CActionTimelineAddFadeIn::ActionInfo,
           &CActionTimelineRemoveFadeOut::ActionInfo, &CActionTimelineSelectFollowingKeys::ActionInfo}) {
    RunOn(*info, other);
    RunOn(*info, nullptr);
    // From a shortcut, without a parameter.
    Run(*info, CParamList());
  }
  EXPECT_EQ(TimesOf(other), (Times{0, 10, 25, 40, 60}));
  EXPECT_EQ(FadesOf(other, true), Fades(5, 0));
  EXPECT_EQ(other->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  // Nothing selected on the current layer changes nothing either.
  SelectKeys(_layer, Bytes(5, 0));
  RunOn(CActionTimelineDeleteKey::ActionInfo, _layer);
  RunOn(CActionTimelineSelectFollowingKeys::ActionInfo, _layer);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
  EXPECT_EQ(KeySelection(_layer), Bytes(5, 0));
}

TEST_F(TimelineMenuActionsTest, ADeletionReplaysAlike) {
  SelectKeys(_layer, {0, 1, 0, 1, 0});
  const std::vector<QString> lines = RunOn(CActionTimelineDeleteKey::ActionInfo, _layer);
  ASSERT_EQ(lines.size(), 1u);
  UndoLast();
  ASSERT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
  Replay(lines[0]);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 25, 60}));
  // The menu's own entry point runs on the current layer.
  UndoLast();
  ASSERT_TRUE(RunSelf("TimelineDeleteKey"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 25, 60}));
}

TEST_F(TimelineMenuActionsTest, KeyIndicesSortByTheirKeyTimes) {
  // Times are read from the layer; the order of the indices given does not matter.
  CAnimStack* stack = Layer({30, -5, 12, 7, 100});
  const struct {
    std::vector<uint32_t> indices;
    std::vector<uint32_t> sorted;
  } cases[] = {
      {{0, 1, 2, 3}, {1, 3, 2, 0}}, {{3, 2, 1, 0}, {1, 3, 2, 0}}, {{4, 0}, {0, 4}}, {{2}, {2}}, {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> indices = c.indices;
    SortKeyIndicesByTime(*stack, indices.begin(), indices.end());
    EXPECT_EQ(indices, c.sorted);
  }
}

}  // namespace
