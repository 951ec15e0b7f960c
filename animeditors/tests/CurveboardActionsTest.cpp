// The curve editor's commands run as the editor and a replayed log run them: click and rectangle
// selection of keys, tangents and curves, the channel filter, value moves and scaling, tangent
// rotation and tangent types, each one undo step.

#include "animeditors/CurveboardActions.h"

#include "animation/AnimTrackSelection.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "objectmodel/UndoRedoManager.h"

#include <cmath>
#include <vector>

namespace {

using stackcommandstest::StackCommandsFixture;
using Masks = CAnimTrackSelection::Masks;
using Selection = std::vector<Masks>;
using namespace curveboardactions;

// Runs the curve editor's commands on two tracks and compares the selection masks, key values,
// tangents and log lines they leave. A selection holds one triple per key, for the incoming
// tangent, the key itself and the outgoing tangent, and each of the three is a mask with one bit
// per channel. Bit n of a mask is channel n in the value arrays, so TX is index 0 and RX index 3.
// Setup steps end with Finalize, which keeps them apart from the command that UndoLast takes back.
// The Alt key is read through the shared hook AltHeld_, which tests replace and TearDown restores.
constexpr unsigned TX = 0x1;
constexpr unsigned TY = 0x2;
constexpr unsigned RX = 0x8;

// A layer with entries at 0, 10, 20 and 30 (the last closing it) holding tracks of the hip and the
// hand, both objects selected while the curve editor shows (each track has its key selection); key
// i of each track lies at X = i + 1.
class CurveboardActionsTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _stack = Layer({0, 10, 20, 30}, {_hip, _hand});
    MakeCurrentLayer(_stack);
    _hipTrack = TrackIn(_stack, _hip);
    _handTrack = TrackIn(_stack, _hand);
    // The curve editor shows over the views and both objects are selected, so that their tracks
    // keep their key selections at the end of each command.
    SelectObjects({_hip, _hand});
    SetMemberValue(_scene, CScene::__CurveboardForeground, true);
    // SelectionOf casts the track's selection child without checking it, so both tracks need that
    // child before a test reads or sets a mask.
    EnsureTrackSelection(_hipTrack);
    EnsureTrackSelection(_handTrack);
    Finalize("Track selections");
  }
  // AltHeld_ outlives the fixture, so a test that leaves its own lambda there would change what
  // later tests see.
  void TearDown() override {
    AltHeld_ = _savedAlt;
    StackCommandsFixture::TearDown();
  }

  static CAnimTrackSelection* SelectionOf(CAnimTrackBase* track) {
    return static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()));
  }
  static Selection Masked(CAnimTrackBase* track) { return SelectionOf(track)->GetSelectionArray(); }
  // Finalize makes the masks a step of their own. An UndoLast after the command under test
  // therefore takes back the command and leaves the selection in place for the next one.
  void SetMasks(CAnimTrackBase* track, const Selection& masks) {
    SelectionOf(track)->SetSelectionArray(masks);
    Finalize("Masks");
  }
  // Runs a selection command's press or release form through the action manager.
  static bool Key(CAnimTrackBase* track, int channel, int key, int element, unsigned flags, bool press,
                  bool output) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool deferred = CActionSelectKey::Run(track, channel, key, element, flags, press, output);
    manager->AfterMessage();
    return deferred;
  }
  // The same protocol as Key, for one channel over all keys of the track, so it takes neither a
  // key nor an element.
  static bool Curve(CAnimTrackBase* track, int channel, unsigned flags, bool press, bool output) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool deferred = CActionSelectCurve::Run(track, channel, flags, press, output);
    manager->AfterMessage();
    return deferred;
  }
  // The index into the result is the channel number: 0 to 2 are translations and 3 to 5 rotations,
  // so mask 0x10 belongs to index 4.
  static std::vector<float> Values(const CAnimTrackBase* track, int key) {
    std::vector<float> values;
    track->ConvertKeyToChannelValues(key, values);
    return values;
  }
  // A channel the track does not deliver gives NAN. That fails every EXPECT_NEAR it reaches, where
  // an unchecked index would read past the end.
  static float Tangent(const CAnimTrackBase* track, int key, bool in, unsigned channel) {
    std::vector<float> values;
    track->ConvertTangentKeyToChannelValues(key, in, values);
    return channel < values.size() ? values[channel] : NAN;
  }
  // Covers all four keys and nine channels of both tracks. The rotation tests pass false first,
  // because they expect one side of a key to turn while the other stays as it was.
  void SetTangentsUnified(bool unified) {
    for (CAnimTrackBase* track :
         {static_cast<CAnimTrackBase*>(_hipTrack), static_cast<CAnimTrackBase*>(_handTrack)})
      for (int key = 0; key < 4; ++key)
        for (unsigned channel = 0; channel < 9; ++channel) track->SetTangentUnified(key, channel, unified);
    Finalize("Unified");
  }
  size_t LogCount() const { return CUserActionManager::Get()->GetLogLines().size(); }

  // Initialised when GoogleTest builds the fixture object, which it does anew for each test and
  // before SetUp, so it holds the hook as it was before the test body replaced it.
  bool (*_savedAlt)() = AltHeld_;
  CAnimStack* _stack = nullptr;
  CAnimTrackMRS* _hipTrack = nullptr;
  CAnimTrackMRS* _handTrack = nullptr;
};

// ---- Click selection of one element ----

TEST_F(CurveboardActionsTest, SelectKeyCasesOverAClickAndItsRelease) {
  // Cases that act at the press leave afterRelease empty, and the loop skips them before it would
  // be compared.
  struct Case {
    const char* name;
    Selection before;
    int key;
    int element;
    unsigned flags;
    bool alt;
    bool deferred;  // the press form's answer
    Selection afterPress;
    Selection afterRelease;  // the release form (run only when the press deferred)
  };
  const Masks none{};
  // Control-Shift walks the elements of one channel as a single row, numbered 3 * key + element.
  // With key 0's outgoing tangent (2) and key 2's incoming one (6) selected, a press on key 1
  // itself (4) is two away from both. The left one wins and 2 to 4 are filled. In the lone key
  // case the only selection is on TY, so channel TX has nothing to fill from.
  const std::vector<Case> cases = {
      {"plain press on a selected key waits for the release, which keeps it alone",
       {{0, TX, 0}, {0, TX, 0}, {}, {}},
       1,
       ElementKey,
       0,
       false,
       true,
       {{0, TX, 0}, {0, TX, 0}, {}, {}},
       {none, {0, TX, 0}, none, none}},
      {"plain press on an unselected key selects it alone at once",
       {{0, TX, 0}, {}, {}, {}},
       2,
       ElementOut,
       0,
       false,
       false,
       {none, none, {0, 0, TX}, none},
       {}},
      {"Control-Shift on a lone key selects only the pressed element",
       {{0, TY, 0}, {}, {}, {}},
       2,
       ElementKey,
       MouseControl | MouseShift,
       false,
       false,
       {{0, TY, 0}, none, {0, TX, 0}, none},
       {}},
      {"Control-Shift fills from the nearest selected element of the channel",
       {{TX, 0, 0}, {}, {}, {}},
       1,
       ElementOut,
       MouseControl | MouseShift,
       false,
       false,
       {{TX, TX, TX}, {TX, TX, TX}, none, none},
       {}},
      {"Control-Shift looks left first at equal distances",
       {{0, 0, TX}, {}, {TX, 0, 0}, {}},
       1,
       ElementKey,
       MouseControl | MouseShift,
       false,
       false,
       {{0, 0, TX}, {TX, TX, 0}, {TX, 0, 0}, none},
       {}},
      {"Control on an unselected element adds it at the press",
       {{0, TX, 0}, {}, {}, {}},
       1,
       ElementKey,
       MouseControl,
       false,
       false,
       {{0, TX, 0}, {0, TX, 0}, none, none},
       {}},
      {"Control on a selected element removes it at the release",
       {{0, TX, 0}, {0, TX, 0}, {}, {}},
       1,
       ElementKey,
       MouseControl,
       false,
       true,
       {{0, TX, 0}, {0, TX, 0}, none, none},
       {{0, TX, 0}, none, none, none}},
      {"Alt clears the element",
       {{0, TX | TY, 0}, {}, {}, {}},
       0,
       ElementKey,
       0,
       true,
       false,
       {{0, TY, 0}, none, none, none},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMasks(_hipTrack, c.before);
    // The other track starts with a selected key, so that the release can show whether it clears
    // tracks that were not clicked.
    SetMasks(_handTrack, {{0, TX, 0}, {}, {}, {}});
    // The hook is a plain function pointer and cannot carry c.alt, hence one constant lambda for
    // each answer. The unary plus converts both to the pointer type.
    AltHeld_ = c.alt ? +[] { return true; } : +[] { return false; };
    EXPECT_EQ(Key(_hipTrack, 0, c.key, c.element, c.flags, true, true), c.deferred);
    EXPECT_EQ(Masked(_hipTrack), c.afterPress);
    if (!c.deferred) continue;
    // The release form carries out what the press put off, so it never asks to wait again.
    EXPECT_FALSE(Key(_hipTrack, 0, c.key, c.element, c.flags, false, false));
    EXPECT_EQ(Masked(_hipTrack), c.afterRelease);
    // A plain release deselects the other tracks too; Control leaves them.
    const Selection hand = c.flags ? Selection{{0, TX, 0}, {}, {}, {}} : Selection(4, none);
    EXPECT_EQ(Masked(_handTrack), hand);
  }
}

// A curve counts as selected through the key element of each key, and tangents are not included. A
// plain press waits only if all four keys are selected, while a Control press waits as soon as any
// element of the channel is, even a single outgoing tangent.
TEST_F(CurveboardActionsTest, SelectCurveCases) {
  struct Case {
    const char* name;
    Selection before;
    unsigned flags;
    bool alt;
    bool deferred;
    Selection afterPress;
  };
  // Alt clears all three elements of the channel and leaves the other channels: key 1 goes from TX
  // and TY to TY alone.
  const std::vector<Case> cases = {
      {"plain press on a fully selected curve waits",
       {{0, TX, 0}, {0, TX, 0}, {0, TX, 0}, {0, TX, 0}},
       0,
       false,
       true,
       {{0, TX, 0}, {0, TX, 0}, {0, TX, 0}, {0, TX, 0}}},
      {"plain press selects every key of the curve alone",
       {{TY, TX, 0}, {}, {}, {}},
       0,
       false,
       false,
       {{0, TX, 0}, {0, TX, 0}, {0, TX, 0}, {0, TX, 0}}},
      {"Control on a curve without selection adds its keys to the other curves' selection",
       {{TY, 0, 0}, {}, {}, {}},
       MouseControl,
       false,
       false,
       {{TY, TX, 0}, {0, TX, 0}, {0, TX, 0}, {0, TX, 0}}},
      {"Control on a curve with a selection waits for the release",
       {{0, 0, TX}, {}, {}, {}},
       MouseControl,
       false,
       true,
       {{0, 0, TX}, {}, {}, {}}},
      {"Alt clears the curve",
       {{TX, TX | TY, TX}, {0, TX, 0}, {}, {}},
       0,
       true,
       false,
       {{0, TY, 0}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMasks(_hipTrack, c.before);
    AltHeld_ = c.alt ? +[] { return true; } : +[] { return false; };
    EXPECT_EQ(Curve(_hipTrack, 0, c.flags, true, true), c.deferred);
    EXPECT_EQ(Masked(_hipTrack), c.afterPress);
  }
  // The deferred Control press, repeated at the release, clears the curve.
  SetMasks(_hipTrack, {{0, 0, TX}, {0, TY, 0}, {}, {}});
  AltHeld_ = [] { return false; };
  EXPECT_TRUE(Curve(_hipTrack, 0, MouseControl, true, true));
  Curve(_hipTrack, 0, MouseControl, false, false);
  // The whole channel is cleared, including the lone outgoing tangent that made the press wait,
  // and TY on key 1 is not touched.
  EXPECT_EQ(Masked(_hipTrack), (Selection{{}, {0, TY, 0}, {}, {}}));
}

TEST_F(CurveboardActionsTest, EachSelectionIsOneLogLineAndADeferredPressWritesNothing) {
  SetMasks(_hipTrack, {{0, TX, 0}, {}, {}, {}});
  // Counted after SetMasks, so that only the presses below can add to it.
  const size_t lines = LogCount();
  Key(_hipTrack, 0, 2, ElementKey, 0, true, true);
  EXPECT_EQ(LogCount(), lines + 1);
  EXPECT_EQ(Masked(_hipTrack), (Selection{{}, {}, {0, TX, 0}, {}}));
  // Pressed again, the key waits for the release: nothing changes, so nothing is logged.
  EXPECT_TRUE(Key(_hipTrack, 0, 2, ElementKey, 0, true, true));
  EXPECT_EQ(LogCount(), lines + 1);
  EXPECT_EQ(Masked(_hipTrack), (Selection{{}, {}, {0, TX, 0}, {}}));
}

// ---- Rectangle selection ----

TEST_F(CurveboardActionsTest, RectangleResultsReplaceAddOrRemove) {
  const Selection before{{0, TX, 0}, {0, TY, 0}, {}, {}};
  // Three masks per key in the order incoming, key, outgoing, so 12 for four keys. The rectangle
  // holds TY of key 0 itself, and TX of key 1 with its outgoing tangent.
  const std::vector<unsigned> picked{0, TY, 0, 0, TX, TX, 0, 0, 0, 0, 0, 0};
  struct Case {
    unsigned flags;
    bool alt;
    Selection hip;
  };
  // Without flags the picked masks replace the old ones, and Control joins both. Alt removes TY
  // from key 0 and TX from key 1, which were not selected there, so the selection stays as it was.
  const std::vector<Case> cases = {
      {0, false, {{0, TY, 0}, {0, TX, TX}, {}, {}}},
      {MouseControl, false, {{0, TX | TY, 0}, {0, TX | TY, TX}, {}, {}}},
      {0, true, {{0, TX, 0}, {0, TY, 0}, {}, {}}},
  };
  for (const Case& c : cases) {
    // The added 100 only tells the Alt case from the plain one in a failure message, since both
    // have flags 0.
    SCOPED_TRACE(c.flags + (c.alt ? 100 : 0));
    SetMasks(_hipTrack, before);
    SetMasks(_handTrack, before);
    AltHeld_ = c.alt ? +[] { return true; } : +[] { return false; };
    std::vector<CAnimTrackBase*> tracks{_hipTrack, _handTrack};
    std::vector<unsigned> nothing(12, 0);
    // Entry i belongs to track i, so both lists need the same length. The cast is there because
    // the parameter takes pointers to non-const vectors. The picked masks are a const object
    // shared by all cases, so the command must not write through the pointer.
    std::vector<std::vector<unsigned>*> masks{const_cast<std::vector<unsigned>*>(&picked), &nothing};
    Run(CActionSelectKeysTangents::ActionInfo,
        CParamList(3, new CParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                   new CParameterDirect<std::vector<std::vector<unsigned>*>*>(&masks),
                   new CParameterDirect<unsigned int>(c.flags)));
    EXPECT_EQ(Masked(_hipTrack), c.hip);
    // A track given with nothing picked is cleared by a replacing rectangle only.
    EXPECT_EQ(Masked(_handTrack), c.flags || c.alt ? before : Selection(4, Masks{}));
  }
}

TEST_F(CurveboardActionsTest, RectangleOverCurvesAndSelectAllCurves) {
  AltHeld_ = [] { return false; };
  SetMasks(_hipTrack, {{TX, TY, TX}, {}, {}, {}});
  std::vector<CAnimTrackBase*> tracks{_hipTrack};
  // One channel mask per track, in the order of the track list.
  std::vector<unsigned> channels{TX};
  Run(CActionSelectCurves::ActionInfo,
      CParamList(3, new CParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                 new CParameterDirect<std::vector<unsigned>*>(&channels),
                 new CParameterDirect<unsigned int>(MouseControl)));
  // Adding a curve selects its keys and drops its tangents: on key 0 the TX bits leave both sides
  // and join TY in the middle.
  EXPECT_EQ(Masked(_hipTrack), (Selection{{0, TX | TY, 0}, {0, TX, 0}, {0, TX, 0}, {0, TX, 0}}));

  // Only displayed channels count for selecting all curves. TY is hidden here, so the TY key
  // selected above must be gone afterwards, and the hand's track, untouched so far, gets the same
  // masks as the hip's.
  SetMemberValue(_scene, CScene::__CurveboardChannelDisplay, uint32_t(TX | RX));
  Finalize("Display");
  Run(CActionSelectAllCurves::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(_scene)));
  for (CAnimTrackBase* track :
       {static_cast<CAnimTrackBase*>(_hipTrack), static_cast<CAnimTrackBase*>(_handTrack)})
    EXPECT_EQ(Masked(track), Selection(4, Masks{0, TX | RX, 0}));
}

// ---- Channel filter ----

TEST_F(CurveboardActionsTest, IsolateChannelsKeepsSelectionsWhenOnlyAddingChannels) {
  const Selection before{{TX, TY, RX}, {0, TX, 0}, {}, {}};
  struct Case {
    unsigned from;
    unsigned to;
    Selection after;
  };
  // 0x38 is bits 3 to 5, so TX and TY are hidden and their bits leave every key, while RX on key
  // 0's outgoing tangent stays. In the first case nothing that was displayed gets hidden, so even
  // the bits of channels not shown before survive.
  const std::vector<Case> cases = {
      {TX, 0xFFFFFFFF, before},  // adds channels only
      {0xFFFFFFFF, 0xFFFFFFFF, before},
      {0xFFFFFFFF, 0x38, {{0, 0, RX}, {}, {}, {}}},  // hides the translation channels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    SetMemberValue(_scene, CScene::__CurveboardChannelDisplay, uint32_t(c.from));
    Finalize("Display");
    SetMasks(_hipTrack, before);
    Run(CActionIsolateChannels::ActionInfo,
        CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned int>(c.to)));
    EXPECT_EQ(DisplayedChannels(_scene), c.to);
    EXPECT_EQ(Masked(_hipTrack), c.after);
  }
}

// ---- Value edits ----

TEST_F(CurveboardActionsTest, MoveAndScaleChangeOnlySelectedChannelsOfSelectedKeys) {
  SetMasks(_hipTrack, {{0, TX, 0}, {}, {TX, 0, 0}, {0, TY, 0}});
  SetMasks(_handTrack, {{}, {0, TX, 0}, {}, {}});
  Run(CActionCurveboardMoveKey::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<float>(2.5f)));
  // Key 0 lies at X = 1, so the offset gives 1 + 2.5 = 3.5. Its Y is not selected and stays 0.
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[0], 3.5f);
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[1], 0.f);
  EXPECT_FLOAT_EQ(Values(_hipTrack, 2)[0], 3.f);  // only a tangent selected: the key stays
  EXPECT_FLOAT_EQ(Values(_hipTrack, 3)[1], 2.5f);
  EXPECT_FLOAT_EQ(Values(_handTrack, 1)[0], 4.5f);
  // One undo takes back the change on both tracks. The masks were set in earlier steps and still
  // stand for the scaling below.
  UndoLast();
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[0], 1.f);
  EXPECT_FLOAT_EQ(Values(_handTrack, 1)[0], 2.f);

  // Scaling around a pivot: v' = (v - pivot) * factor + pivot.
  Run(CActionCurveboardScaleKey::ActionInfo,
      CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<float>(1.f),
                 new CParameterDirect<float>(3.f)));
  // With pivot 1 and factor 3, key 0 sits on the pivot and stays at 1. The hand's 2 becomes (2 -
  // 1) * 3 + 1 = 4, and the Y of 0 becomes (0 - 1) * 3 + 1 = -2.
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[0], 1.f);
  EXPECT_FLOAT_EQ(Values(_handTrack, 1)[0], 4.f);
  EXPECT_FLOAT_EQ(Values(_hipTrack, 3)[1], -2.f);
}

TEST_F(CurveboardActionsTest, ARotationChannelMovesInDegrees) {
  SetMasks(_hipTrack, {{0, 0x10, 0}, {}, {}, {}});
  Run(CActionCurveboardMoveKey::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<float>(30.f)));
  const std::vector<float> values = Values(_hipTrack, 0);
  // Mask 0x10 is channel 4. The other two rotation channels must stay at 0, and the tolerance
  // leaves room for rounding on the way in and out.
  EXPECT_NEAR(values[4], 30.f, 1e-3f);
  EXPECT_NEAR(values[3], 0.f, 1e-3f);
  EXPECT_NEAR(values[5], 0.f, 1e-3f);
}

TEST_F(CurveboardActionsTest, MouseDragOfAMoveIsOneUndoStepAndOneLogLine) {
  SetMasks(_hipTrack, {{0, TX, 0}, {}, {}, {}});
  CUserActionManager* manager = CUserActionManager::Get();
  manager->AfterMessage();
  const size_t lines = LogCount();
  manager->BeginMouseAction(CActionCurveboardMoveKey::ActionInfo);
  // Each offset is measured from the start of the drag and replaces the one before: 1 + 2 = 3 at
  // the end, where adding the steps up would give 4.5.
  for (float offset : {0.5f, 1.f, 2.f})
    manager->ExecuteMouseAction(
        CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<float>(offset)), nullptr);
  manager->EndMouseAction();
  manager->AfterMessage();
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[0], 3.f);  // the total offset, not the sum of the steps
  EXPECT_EQ(LogCount(), lines + 1);
  // A single undo goes back to the value before the drag, not to the 2 that the offset of 1 had
  // given.
  UndoLast();
  EXPECT_FLOAT_EQ(Values(_hipTrack, 0)[0], 1.f);
}

// ---- Tangents ----

TEST_F(CurveboardActionsTest, RotatingATangentPastTheVerticalStopsAtTheLimitAndMakesItCustom) {
  // The two handles that face each other between the entries at 10 and 20. The command names only
  // the first, and the second follows because it is selected too.
  SetMasks(_hipTrack, {{}, {0, 0, TX}, {TX, 0, 0}, {}});
  SetTangentsUnified(false);
  for (float slope : {1e30f, -1e30f}) {
    SCOPED_TRACE(slope);
    Run(CActionCurveboardRotateTangent::ActionInfo,
        CParamList(5, new CParameterDirect<CAnimTrackBase*>(_hipTrack), new CParameterDirect<int>(0),
                   new CParameterDirect<int>(1), new CParameterDirect<int>(ElementOut),
                   new CParameterDirect<float>(slope)));
    // A stored tangent is tan(angle) * 10 * 0.001 here, with 10 the distance between the two
    // entries. A slope of 1e30 is all but vertical, so the angle ends at MaxTangentAngle, with the
    // sign of the slope.
    const float limit = 10.f * std::tan(MaxTangentAngle) * 0.001f * (slope > 0 ? 1.f : -1.f);
    EXPECT_NEAR(Tangent(_hipTrack, 1, false, 0), limit, std::fabs(limit) * 1e-3f);
    EXPECT_NEAR(Tangent(_hipTrack, 2, true, 0), limit, std::fabs(limit) * 1e-3f);
    EXPECT_EQ(_hipTrack->GetTangentOutType(1, 0), 15);
    EXPECT_EQ(_hipTrack->GetTangentInType(2, 0), 15);
    // The unselected sides keep their type.
    EXPECT_NE(_hipTrack->GetTangentInType(1, 0), 15);
    // Puts tangents and types back, so that the negative slope starts from the same state as the
    // positive one.
    UndoLast();
  }
}

TEST_F(CurveboardActionsTest, RotatingATangentTurnsEverySelectedTangentByTheSameAngle) {
  SetTangentsUnified(false);
  SetMasks(_hipTrack, {{}, {0, 0, TX}, {}, {}});
  SetMasks(_handTrack, {{}, {}, {TX, 0, 0}, {}});
  // The inverse of the stored form, giving the angle. Angles are compared because tangents of
  // different steepness change by different amounts when turned equally.
  const float handBefore = std::atan(Tangent(_handTrack, 2, true, 0) / (10.f * 0.001f));
  // The hip's outgoing tangent of key 1 turned to slope 0 (horizontal).
  const float hipBefore = std::atan(Tangent(_hipTrack, 1, false, 0) / (10.f * 0.001f));
  Run(CActionCurveboardRotateTangent::ActionInfo,
      CParamList(5, new CParameterDirect<CAnimTrackBase*>(_hipTrack), new CParameterDirect<int>(0),
                 new CParameterDirect<int>(1), new CParameterDirect<int>(ElementOut),
                 new CParameterDirect<float>(0.f)));
  EXPECT_NEAR(Tangent(_hipTrack, 1, false, 0), 0.f, 1e-5f);
  const float handAfter = std::atan(Tangent(_handTrack, 2, true, 0) / (10.f * 0.001f));
  // The hip's handle went from hipBefore to 0, a turn of -hipBefore, and the hand's handle must
  // have made the same turn from its own starting angle.
  EXPECT_NEAR(handAfter - handBefore, -hipBefore, 1e-4f);
}

TEST_F(CurveboardActionsTest, ChangeTangentTypeWithoutSelectionChangesEveryKeyOnDisplayedChannels) {
  // Every channel but TY is displayed, so channels 0 and 4 below stand for the displayed ones and
  // channel 1 for the hidden one.
  SetMemberValue(_scene, CScene::__CurveboardChannelDisplay, uint32_t(~TY));
  Finalize("Display");
  Run(CActionChangeTangentType::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned int>(1u)));
  for (CAnimTrackBase* track :
       {static_cast<CAnimTrackBase*>(_hipTrack), static_cast<CAnimTrackBase*>(_handTrack)})
    for (int key = 0; key < 4; ++key) {
      EXPECT_EQ(track->GetTangentInType(key, 0), 1);
      EXPECT_EQ(track->GetTangentOutType(key, 0), 1);
      EXPECT_EQ(track->GetTangentInType(key, 4), 1);
      EXPECT_NE(track->GetTangentOutType(key, 1), 1);  // hidden channel
    }
  // A type the targets do not allow (IK, 4) changes nothing and records no step.
  const int before = _hipTrack->GetTangentInType(0, 0);
  Run(CActionChangeTangentType::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned int>(4u)));
  EXPECT_EQ(_hipTrack->GetTangentInType(0, 0), before);
}

TEST_F(CurveboardActionsTest, ChangeTangentTypeWithASelectionChangesTheSelectedSides) {
  // Key 1: its key alone (both sides); key 2: its incoming handle; key 3: its outgoing handle.
  SetMasks(_hipTrack, {{}, {0, TX, 0}, {TX, 0, 0}, {0, 0, TX}});
  const int original = _hipTrack->GetTangentInType(0, 0);
  // If the type were 5 from the start, the sides that must stay unchanged could not be told from
  // the changed ones.
  ASSERT_NE(original, 5);
  Run(CActionChangeTangentType::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned int>(5u)));
  // One pair per key, incoming side first.
  const std::vector<std::pair<int, int>> expected = {
      {original, original}, {5, 5}, {5, original}, {original, 5}};
  for (int key = 0; key < 4; ++key) {
    SCOPED_TRACE(key);
    EXPECT_EQ(_hipTrack->GetTangentInType(key, 0), expected[key].first);
    EXPECT_EQ(_hipTrack->GetTangentOutType(key, 0), expected[key].second);
    // The hand's track has no selection of its own. As soon as something is selected on another
    // track, it is left alone, unlike in the test above, where nothing is selected and all keys
    // change.
    EXPECT_EQ(_handTrack->GetTangentInType(key, 0), original);
  }
}

TEST_F(CurveboardActionsTest, TangentSetUnifiedOnKeysWithAnySelectedElement) {
  SetMasks(_hipTrack, {{TX, 0, 0}, {}, {0, TY, 0}, {}});
  // All tangents start unified, so each false below comes from the command.
  SetTangentsUnified(true);
  Run(CActionTangentSetUnified::ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<bool>(false)));
  // One selected element is enough, here the incoming tangent of key 0 and the key element of key
  // 2. It counts only for its own channel: TX of key 0 is split while TY of the same key stays
  // unified.
  EXPECT_FALSE(_hipTrack->IsTangentUnified(0, 0));
  EXPECT_TRUE(_hipTrack->IsTangentUnified(0, 1));
  EXPECT_TRUE(_hipTrack->IsTangentUnified(1, 0));
  EXPECT_FALSE(_hipTrack->IsTangentUnified(2, 1));
  EXPECT_TRUE(_handTrack->IsTangentUnified(0, 0));
}

}  // namespace
