// The Spinner's preference node: defaults, what a restart keeps and resets, the frame of each mode
// and the pivot switch of the current character's transform mode.
#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The hook installed in the pivot test is a lambda without captures that reads this variable at
// each call, so the test can switch the character's mode between checks without installing the
// hook again.
int s_characterMode = 0;

// Gives each test a node looked up after the previous preferences were released, with the hooks
// back in their default state. A test that calls Release itself must look the node up again,
// because _node still points into the released preferences.
class SpinnerPreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    CPreferences::Release();
    PreferencesHooks() = CPreferencesHooks();
    _node = CSpinnerPreferences::Find();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use _node
    // without checking it for null.
    ASSERT_NE(_node, nullptr);
  }
  // Runs after a failed test too, so a hook installed by one test does not reach the next.
  void TearDown() override {
    CPreferences::Release();
    PreferencesHooks() = CPreferencesHooks();
  }

  CSpinnerPreferences* _node = nullptr;
};

TEST_F(SpinnerPreferencesTest, RegisteredUnderOrderKeySevenWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(7.0f), 1u);
  EXPECT_EQ(registrations.at(7.0f)->GetDataObjectReg(), CSpinnerPreferences::ClassReg());
  EXPECT_EQ(_node->GetLabel().GetId(), 430);
  EXPECT_EQ(_node->GetMode(), 0);
  EXPECT_EQ(_node->GetTransformMode(), 1);
  // 10 is binary 1010: the bits worth 2 and 8 are on, those worth 1 and 4 are off.
  EXPECT_EQ(_node->GetPivotMask(), 10u);
  EXPECT_FLOAT_EQ(_node->GetCompensatedScaleCoef(), 0.5f);
  EXPECT_FALSE(_node->GetMoveDiscrete() || _node->GetRotateDiscrete() || _node->GetScaleDiscrete());
  EXPECT_FLOAT_EQ(_node->GetMoveStep(), 0.1f);
  EXPECT_FLOAT_EQ(_node->GetRotateStep(), 45.f);
  EXPECT_FLOAT_EQ(_node->GetScaleStep(), 0.5f);
  for (int mode = 0; mode < CSpinnerPreferences::ModeCount; ++mode)
    EXPECT_EQ(_node->GetOrientation(mode), 0u);
  EXPECT_FALSE(_node->GetStickyAim() || _node->GetStickySecondAxis() ||
               _node->GetStickySecondAxisKeepDirection());
}

// Changes stored and unstored members alike, ends and reopens the preferences, then compares. The
// mode goes from 4 back to 0, the transform mode from 7 to 1 and the pivot mask from 9 to 10,
// while the scale coefficient, sticky switches and rotate step come back as written.
TEST_F(SpinnerPreferencesTest, RestartKeepsTheStoredMembersAndResetsModePivotsAndWorldScale) {
  SetMemberValue(_node, CSpinnerPreferences::__Mode, int32_t(4));
  SetMemberValue(_node, CSpinnerPreferences::__TransformMode, int32_t(7));
  SetMemberValue(_node, CSpinnerPreferences::__CompensatedScaleCoef, 0.25f);
  SetMemberValue(_node, CSpinnerPreferences::__StickyAim, true);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxisKeepDirection, true);
  SetMemberValue(_node, CSpinnerPreferences::__RotateDiscrete, true);
  SetMemberValue(_node, CSpinnerPreferences::__RotateStep, 15.f);
  // The first argument is a bit value, not a bit index: 10 with bit 1 switched on is 11, and 11
  // with bit 2 switched off is 9.
  _node->SetPivotValue(1, true);
  _node->SetPivotValue(2, false);
  EXPECT_EQ(_node->GetPivotMask(), 9u);
  {
    // The braces end the accessor's life before the shutdown below. Each assignment replaces the
    // whole flag word, so entry 4 names the focus bit explicitly beside the world bit.
    CAccessor<CMemberStructAtom<std::array<SpinnerModeOptions, 9>>> options(
        _node, CSpinnerPreferences::__OptionsArray);
    options.Value()[0].Flags = SpinnerModeOptions::FlagWorld;
    options.Value()[1].Flags = SpinnerModeOptions::FlagScreen;
    options.Value()[2].Flags = SpinnerModeOptions::FlagWorld;
    options.Value()[4].Flags = SpinnerModeOptions::FlagWorld | SpinnerModeOptions::FlagMRSFocus;
  }
  // OnDestroy has to run on the instance that holds the edits, so it comes before Release.
  CPreferences::Get()->OnDestroy();
  CPreferences::Release();

  _node = CSpinnerPreferences::Find();
  ASSERT_NE(_node, nullptr);
  EXPECT_EQ(_node->GetMode(), 0);
  EXPECT_EQ(_node->GetTransformMode(), 1);
  EXPECT_FLOAT_EQ(_node->GetCompensatedScaleCoef(), 0.25f);
  EXPECT_TRUE(_node->GetStickyAim());
  EXPECT_FALSE(_node->GetStickySecondAxis());
  EXPECT_TRUE(_node->GetStickySecondAxisKeepDirection());
  EXPECT_TRUE(_node->GetRotateDiscrete());
  EXPECT_FLOAT_EQ(_node->GetRotateStep(), 15.f);
  EXPECT_EQ(_node->GetPivotMask(), 10u);
  EXPECT_EQ(_node->GetOrientation(0), CSpinnerPreferences::OrientationWorld);
  EXPECT_EQ(_node->GetOrientation(1), CSpinnerPreferences::OrientationScreen);
  // Entries 0 and 2 were both written as world, but only entry 0 keeps it. The scale modes 2 and 4
  // lose the world bit alone, which is why entry 4 still carries its focus bit.
  EXPECT_EQ(_node->GetOrientation(2), CSpinnerPreferences::OrientationLocal);
  EXPECT_EQ(_node->GetOptionsArray()[4].Flags, uint32_t(SpinnerModeOptions::FlagMRSFocus));
}

// Of the character modes 0 to 6, only 2 and 4 turn the pivot on. The node's own transform mode is
// left untouched here, so the answer has to come through the hook.
TEST_F(SpinnerPreferencesTest, PivotFollowsTheCurrentCharacterTransformMode) {
  EXPECT_FALSE(_node->IsPivotOn()) << "without the hook that names the current character";
  PreferencesHooks().currentCharacterTransformMode = [] { return s_characterMode; };
  // Whatever an earlier test stored.
  SetMemberValue(_node, CSpinnerPreferences::__StickyAim, false);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxis, true);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxisKeepDirection, false);
  const struct {
    int characterMode;
    bool pivot;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characterMode);
    s_characterMode = c.characterMode;
    EXPECT_EQ(_node->IsPivotOn(), c.pivot);
    // Bit 1 is the pivot. The 4 is there in every case, with StickySecondAxis the only one of the
    // three sticky switches that is on, so the result is 5 for modes 2 and 4 and 4 otherwise.
    EXPECT_EQ(_node->GetTransformFlags(), (c.pivot ? 1 : 0) | 4);
  }
}

}  // namespace

namespace {

using Frames = std::array<unsigned, 5>;
constexpr unsigned L = CSpinnerPreferences::OrientationLocal;
constexpr unsigned W = CSpinnerPreferences::OrientationWorld;
constexpr unsigned S = CSpinnerPreferences::OrientationScreen;

// Adds helpers that treat the frames of modes 0 to 4 as one value, so that a test can state all
// five before and after a command. Modes 0, 1 and 3 form the group that shares a frame; 2 and 4
// are the scale modes.
class SpinnerModesTest : public SpinnerPreferencesTest {
 protected:
  // Edits a copy of the options and stores it with a single member write. WithFrame receives the
  // old word so that its other bits survive, and the entries from mode 5 on go back unchanged.
  void SetFrames(const Frames& frames) {
    std::array<SpinnerModeOptions, CSpinnerPreferences::ModeCount> options = _node->GetOptionsArray();
    for (size_t m = 0; m < frames.size(); ++m)
      options[m].Flags = CSpinnerPreferences::WithFrame(options[m].Flags, frames[m]);
    SetMemberValue(_node, CSpinnerPreferences::__OptionsArray, options);
  }
  Frames GetFrames() const {
    Frames frames{};
    for (size_t m = 0; m < frames.size(); ++m) frames[m] = _node->GetOrientation(static_cast<int32_t>(m));
    return frames;
  }
  void SetMode(int32_t mode) { SetMemberValue(_node, CSpinnerPreferences::__Mode, mode); }
};

TEST_F(SpinnerModesTest, AFreshNodeHasNoFocusSharesTheMoveAndRotateFramesAndKeepsTheStoredOnlyMembers) {
  EXPECT_EQ(_node->WhoHadMRSFocus(), 0);
  for (const SpinnerModeOptions& options : _node->GetOptionsArray()) EXPECT_EQ(options.Flags, 0u);
  // Sharing is on from the start, so a test that needs separate frames has to switch it off first.
  EXPECT_TRUE(_node->GetSyncMoveRotateModes());
  EXPECT_FALSE(_node->GetComboMoveRotateMode());
  EXPECT_EQ(_node->GetSnapAxisPixelThreshold(), 10);
  EXPECT_EQ(_node->GetBlendShapesQuadrantSelection(), 0u);
  EXPECT_EQ(_node->GetFlags(), 0u);
}

// Goes through modes 3, 6, 5, 8, 2 and 0. The focus stays on 3 during the three blendshape modes,
// moves to 2, and mode 0 ends it. A result of 0 therefore also means that no mode has the focus.
TEST_F(SpinnerModesTest, TheFocusFollowsTheMoveRotateScaleModesAndStaysThroughTheBlendshapeModes) {
  SetMode(3);
  EXPECT_EQ(_node->WhoHadMRSFocus(), 3);
  EXPECT_EQ(_node->GetOptionsArray()[3].Flags, uint32_t(SpinnerModeOptions::FlagMRSFocus));
  for (int32_t blendshape : {6, 5, 8}) {
    SetMode(blendshape);
    EXPECT_EQ(_node->WhoHadMRSFocus(), 3) << blendshape;
  }
  SetMode(2);
  EXPECT_EQ(_node->WhoHadMRSFocus(), 2);
  // WhoHadMRSFocus names a single mode and could hide a bit left behind on mode 3, so the words
  // that carry the bit are counted.
  int carriers = 0;
  for (const SpinnerModeOptions& options : _node->GetOptionsArray())
    carriers += (options.Flags & SpinnerModeOptions::FlagMRSFocus) ? 1 : 0;
  EXPECT_EQ(carriers, 1);
  // The focus bit does not disturb the frames.
  SetFrames({W, L, L, L, L});
  SetMode(0);
  EXPECT_EQ(_node->GetOrientation(0), W);
  EXPECT_EQ(_node->WhoHadMRSFocus(), 0);
}

TEST_F(SpinnerModesTest, TheFrameCommandsSetTheCurrentModeAndShareItWithMoveAndRotateOnly) {
  struct Case {
    bool sync;
    int32_t mode;
    unsigned frame;
    Frames before;
    Frames after;
  };
  const Case cases[] = {
      {true, 1, W, {L, L, L, L, L}, {W, W, L, W, L}},  // 2 and 4 keep their own
      {true, 3, S, {W, L, W, L, W}, {S, S, W, S, W}},
      // A scale mode is not exempt, and the move and rotate modes take its frame; 4 keeps its own.
      {true, 2, W, {L, S, L, S, L}, {W, W, W, W, L}},
      {false, 1, W, {L, L, L, L, L}, {L, W, L, L, L}},
      {true, 0, L, {W, S, W, W, W}, {L, L, W, L, W}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << c.sync << " mode " << c.mode << " frame " << c.frame);
    // With sharing off, the frames and the mode can be set without one mode's frame spreading to
    // the others.
    SetMemberValue(_node, CSpinnerPreferences::__SyncMoveRotateModes, false);
    SetFrames(c.before);
    SetMode(c.mode);
    // In the second case this spreads the L of mode 3 over modes 0 and 1, turning {W, L, W, L, W}
    // into {L, L, W, L, W}. The next line has to put the first W back before the command is tried.
    SetMemberValue(_node, CSpinnerPreferences::__SyncMoveRotateModes, c.sync);
    SetFrames(c.before);  // switching the synchronisation on shares the mode's frame at once
    _node->SetFrame(c.frame);
    EXPECT_EQ(GetFrames(), c.after);
  }
}

// The button steps from local to world to screen and back to local. With separate frames in mode
// 3, mode 1 goes from W to S while mode 3 goes from S to L; in mode 0 only mode 0 moves.
TEST_F(SpinnerModesTest, TheFrameButtonCyclesTheModesThatShareTheFrame) {
  struct Case {
    bool sync;
    int32_t mode;
    Frames before;
    Frames after;
    bool treated;
  };
  const Case cases[] = {
      // Separate frames: the two rotate modes advance together, each from its own frame.
      {false, 3, {L, W, L, S, L}, {L, S, L, L, L}, true},
      {false, 1, {L, L, L, W, L}, {L, W, L, S, L}, true},
      {false, 0, {S, W, L, W, L}, {L, W, L, W, L}, true},
      // Shared frames: the mode's frame decides for 0, 1 and 3 whatever their own.
      {true, 0, {L, S, W, W, S}, {W, W, W, W, S}, true},
      {true, 1, {W, W, L, S, L}, {S, S, L, S, L}, true},
      {true, 3, {S, L, L, S, L}, {L, L, L, L, L}, true},
      // The scale modes have a fixed frame.
      {true, 2, {L, L, W, L, L}, {L, L, W, L, L}, false},
      {false, 4, {L, L, L, L, S}, {L, L, L, L, S}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << c.sync << " mode " << c.mode);
    SetMemberValue(_node, CSpinnerPreferences::__SyncMoveRotateModes, c.sync);
    SetMode(c.mode);
    SetFrames(c.before);
    // The result tells whether the button did anything: it is false in the scale modes 2 and 4,
    // whose frames stay as they were.
    EXPECT_EQ(_node->CycleFrame(), c.treated);
    EXPECT_EQ(GetFrames(), c.after);
  }
}

TEST_F(SpinnerModesTest, SwitchingTheSynchronisationOnSharesTheCurrentModesFrame) {
  SetMemberValue(_node, CSpinnerPreferences::__SyncMoveRotateModes, false);
  SetMode(3);
  SetFrames({L, W, S, S, W});
  SetMemberValue(_node, CSpinnerPreferences::__SyncMoveRotateModes, true);
  // Mode 3 hands its S to modes 0 and 1, and mode 4 keeps its W. The extra parentheses stop the
  // commas in the braced list from splitting the macro's arguments.
  EXPECT_EQ(GetFrames(), (Frames{S, S, S, S, W}));
}

// Works on bare flag words, without a node. When the source has a frame, cycling steps on from
// that frame and not from the word's own: screen with a world source stays screen, where a source
// of 0 would give 0. Copying takes the source's frame and keeps the focus bit.
TEST(SpinnerFrameWords, CycleAndCopyKeepTheFocusBitAndNeverSetBothFrames) {
  const uint32_t focus = SpinnerModeOptions::FlagMRSFocus;
  const uint32_t world = SpinnerModeOptions::FlagWorld;
  const uint32_t screen = SpinnerModeOptions::FlagScreen;
  struct Case {
    uint32_t word, source, cycled, copied;
  };
  const Case cases[] = {
      {0, 0, world, 0},
      {world | focus, 0, screen | focus, focus},
      {screen, 0, 0, 0},
      {screen, world, screen, world},  // a world source makes screen next, copying gives world
      {world, screen, 0, screen},
      {screen | focus, 0, focus, focus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " from " << c.source);
    // Both functions change the word in place, so each gets its own copy of the case's word.
    uint32_t cycled = c.word;
    CSpinnerPreferences::ChangeFlagOfTreatedMode(cycled, c.source);
    EXPECT_EQ(cycled, c.cycled);
    uint32_t copied = c.word;
    CSpinnerPreferences::SyncrhonizeAllTreatedModes(copied, c.source);
    EXPECT_EQ(copied, c.copied);
  }
}

}  // namespace
