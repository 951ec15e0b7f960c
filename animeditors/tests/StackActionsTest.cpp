// The layer commands run as the Mixer's buttons and a replayed log run them: where new layers and
// copies go and what they hold, which layers a merge takes and the keys it gives, extraction with
// and without Control, deletion, the moves up and down and their limits, and one undo step each.

#include "animeditors/StackActions.h"

#include "animeditors/tests/StackCommandsFixture.h"
#include "audio/AnimStackAudio.h"

#include <limits>

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;

// Adds to the fixture the layers that most tests start from. Tests hold layers by pointer, which
// stays valid through an undo as long as the command erased none of them. After undoing a merge or
// a deletion the layers are new objects, so those tests compare names or read the rows again.
class StackActionsTest : public StackCommandsFixture {
 protected:
  // Three keyed layers A, B, C (rows 0 to 2), B current.
  void ThreeLayers() {
    // Layer() appends at the bottom, so the order of creation is the row order. The last time
    // closes the layer: A has keys at 0 and 10 and closes at 20, with the hip at x 1 and 2.
    _a = Layer({0, 10, 20}, {_hip});
    _b = Layer({0, 5, 20, 30}, {_hip, _prop});
    _c = Layer({0, 40}, {_prop});
    _a->SetName(CAtom("A"));
    _b->SetName(CAtom("B"));
    _c->SetName(CAtom("C"));
    Finalize("Names");
    // This also leaves B as the only selected layer, so a test that wants another selection must
    // call SelectLayers afterwards.
    MakeCurrentLayer(_b);
  }
  // Inserts an audio layer at `row`, pushing the layers from that row on down by one: row 2 puts
  // it between B and C, row 3 below C.
  CAnimStack* Audio(uint32_t row) {
    auto* audio = CAnimStackAudio::Create_();
    CAnimStack::PostCreate(_animation, audio, row, 0, QStringLiteral("Sound"));
    audio->TimeArrayResize(2);
    audio->TimeArraySetKeyTime(1, 50);
    Finalize("Audio layer");
    return audio;
  }
  CAnimStack* _a = nullptr;
  CAnimStack* _b = nullptr;
  CAnimStack* _c = nullptr;
};

TEST_F(StackActionsTest, NewStackGoesAboveTheCurrentOneWithOneKey) {
  ThreeLayers();
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("CreateStacker", &lines));
  // The whole command is one log line, which is what a replay would run.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("CreateStacker "))) << lines[0].toStdString();
  const std::vector<CAnimStack*> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  CAnimStack* made = rows[1];
  // The new layer takes B's row and pushes B down, rather than going to the top of the list.
  EXPECT_EQ(rows, (std::vector<CAnimStack*>{_a, made, _b, _c}));
  EXPECT_EQ(made->GetName(), CAtom("New Stack"));
  EXPECT_EQ(_animation->GetCurrentStack(), made);
  // Nothing selected: no track, one key at 0 before its closing entry.
  EXPECT_TRUE(Tracked(made).empty());
  EXPECT_EQ(TimesOf(made), (Times{0, 10}));
  EXPECT_FLOAT_EQ(made->GetOpacity(), 1.f);
  UndoLast();
  EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, _c}));
  // The current layer comes back in the same undo step as the row.
  EXPECT_EQ(_animation->GetCurrentStack(), _b);
}

// Selecting the driver stands for selecting what it drives: its group 0 is the hip and the hand.
// With the driver itself and the separately selected prop that makes four tracks.
TEST_F(StackActionsTest, ASelectedControllerBringsItsFunctionalGroup) {
  ThreeLayers();
  SelectObjects({_driver, _prop});
  ASSERT_TRUE(RunSelf("CreateStacker"));
  CAnimStack* made = _animation->GetCurrentStack();
  ASSERT_NE(made, nullptr);
  std::vector<CObject3D*> tracked = Tracked(made);
  // Both lists are sorted by pointer, because only the set of tracked objects matters here, not
  // the order of the tracks.
  std::sort(tracked.begin(), tracked.end());
  std::vector<CObject3D*> expected = {_hip, _hand, _prop, _driver};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tracked, expected);
  // A track has a key for every time entry, the closing one included, so the entries 0 and 10 give
  // two.
  EXPECT_EQ(TrackIn(made, _hip)->GetKeyCount(), 2u);
  // A joint alone brings nothing else.
  SelectObjects({_hand});
  ASSERT_TRUE(RunSelf("CreateStacker"));
  EXPECT_EQ(Tracked(_animation->GetCurrentStack()), (std::vector<CObject3D*>{_hand}));
}

TEST_F(StackActionsTest, CopiesGoAboveTheirSourcesAndBecomeTheSelection) {
  ThreeLayers();
  const struct {
    const char* name;
    CAnimStack* current;
    // Whether the current layer is among the copied ones, which decides what is current
    // afterwards.
    bool copiedCurrent;
  } cases[] = {{"the current layer not copied", _b, false}, {"the current layer copied", _c, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCurrentLayer(c.current);
    // Must follow MakeCurrentLayer, which resets the selection. With A and C selected the rows
    // become copy of A, A, B, copy of C, C.
    SelectLayers({_a, _c});
    ASSERT_TRUE(RunSelf("DuplicateStacker"));
    const std::vector<CAnimStack*> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], _a);
    EXPECT_EQ(rows[2], _b);
    EXPECT_EQ(rows[4], _c);
    EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{rows[0], rows[3]}));
    EXPECT_EQ(TimesOf(rows[0]), TimesOf(_a));
    // Key 1 was given x 2 by Layer(), so the copy holds the values as well as the times.
    EXPECT_FLOAT_EQ(XOf(rows[0], _hip, 1), 2.f);
    // If C was current, its copy at row 3 takes over. If B was current, it has no copy and no
    // layer is current.
    EXPECT_EQ(_animation->GetCurrentStack(), c.copiedCurrent ? rows[3] : nullptr);
    UndoLast();
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, _c}));
  }
}

// Key times can be negative, so they must be ordered as signed numbers: -9999 comes before -20 and
// both before 0.
TEST_F(StackActionsTest, MergeCombinesKeyTimesInSignedOrder) {
  const struct {
    const char* name;
    Times top;
    Times bottom;
    // The union of both layers' keys, closed by the later of the two closing entries. The earlier
    // one disappears unless the other layer has a key there: in the first case 20 stays because it
    // is a key of the bottom layer, in the second the top's 20 is dropped, in the third the
    // bottom's 60.
    Times merged;
  } cases[] = {
      {"0, 10 with 0, 5, 20", {0, 10, 20}, {0, 5, 20, 30}, {0, 5, 10, 20, 30}},
      {"keys before frame 0", {-9999, 10, 20}, {-20, 0, 30}, {-9999, -20, 0, 10, 30}},
      {"a closing entry before the last key", {0, 100, 110}, {-5, 50, 60}, {-5, 0, 50, 100, 110}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The top layer has to be created first, since each new one goes below the others.
    CAnimStack* top = Layer(c.top, {_hip});
    CAnimStack* bottom = Layer(c.bottom, {_hip, _prop});
    top->SetName(CAtom("Top"));
    Finalize("Name");
    MakeCurrentLayer(top);
    SelectLayers({top, bottom});
    std::vector<QString> lines;
    ASSERT_TRUE(RunSelf("MergeStacker", &lines));
    EXPECT_EQ(lines.size(), 1u);
    CAnimStack* merged = _animation->GetCurrentStack();
    ASSERT_NE(merged, nullptr);
    // One layer replaces both and, as the next lines check, keeps the top one's name and is
    // current without being selected.
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{merged}));
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(merged->GetName(), CAtom("Top"));
    EXPECT_EQ(TimesOf(merged), c.merged);
    // The prop is tracked by the bottom layer alone, yet it gets a key at every merged time,
    // including those that came from the top.
    EXPECT_EQ(TrackIn(merged, _prop)->GetKeyCount(), c.merged.size());
    UndoLast();
    // The rows are read again because `top` and `bottom` were erased by the merge and the undo
    // made new objects for them.
    const std::vector<CAnimStack*> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->GetName(), CAtom("Top"));
    EXPECT_EQ(TimesOf(rows[0]), c.top);
    EXPECT_EQ(TimesOf(rows[1]), c.bottom);
    // The next case starts from an empty list.
    for (CAnimStack* stack : rows) stack->Erase();
    Finalize("Clear");
  }
}

TEST_F(StackActionsTest, AMergedKeyHoldsTheTopLayersPoseWhereItOverrides) {
  ThreeLayers();
  MakeCurrentLayer(_a);
  SelectLayers({_a, _b});
  ASSERT_TRUE(RunSelf("MergeStacker"));
  CAnimStack* merged = _animation->GetCurrentStack();
  ASSERT_EQ(TimesOf(merged), (Times{0, 5, 10, 20, 30}));
  // A covers B for the hip: A's keys (x 1 and 2) at 0 and 10; B alone keys the prop (x 2 at 5).
  EXPECT_NEAR(XOf(merged, _hip, 0), 1.f, 1e-4f);
  // Key indices refer to the merged times: index 2 is frame 10, after 0 and 5, and index 1 below
  // is frame 5.
  EXPECT_NEAR(XOf(merged, _hip, 2), 2.f, 1e-4f);
  EXPECT_NEAR(XOf(merged, _prop, 1), 2.f, 1e-4f);
}

TEST_F(StackActionsTest, ALoneMergeTakesTheNextMergeableLayerSkippingAudio) {
  ThreeLayers();
  CAnimStack* audio = Audio(2);  // between B and C
  MakeCurrentLayer(_b);
  ASSERT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, audio, _c}));
  // Only B is selected, so the command has to find its partner further down: it passes over the
  // audio row and takes C.
  ASSERT_TRUE(CActionMergeStacker::CanSelfExec());
  ASSERT_TRUE(RunSelf("MergeStacker"));
  CAnimStack* merged = _animation->GetCurrentStack();
  // The merged layer stands in B's row, C is gone and the audio layer keeps its place below.
  EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, merged, audio}));
  EXPECT_EQ(merged->GetName(), CAtom("B"));
  // B's keys 0, 5 and 20 absorb C's key at 0. C closes at 40, later than B's 30, so 30 drops out.
  EXPECT_EQ(TimesOf(merged), (Times{0, 5, 20, 40}));
  UndoLast();
  EXPECT_EQ(RowNames(), (std::vector<QString>{"A", "B", "Sound", "C"}));
}

TEST_F(StackActionsTest, MergeIsRefusedWithoutTwoMergeableLayers) {
  ThreeLayers();
  CAnimStack* audio = Audio(3);  // the last row
  const struct {
    const char* name;
    std::vector<CAnimStack*> selected;
  } cases[] = {
      {"the last keyed layer above audio alone", {_c}},
      {"the audio layer alone", {audio}},
      {"one mergeable of two selected", {_c, audio}},
      {"nothing selected", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCurrentLayer(_c);
    SelectLayers(c.selected);
    // The guard covers the button. The replay below does not go through it, so the action has to
    // refuse by itself, with one error per run.
    EXPECT_FALSE(CActionMergeStacker::CanSelfExec());
    // A replayed merge changes nothing and says so.
    const size_t errors = ErrorCount();
    Run(CActionMergeStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimation*>(_animation)));
    EXPECT_EQ(ErrorCount(), errors + 1);
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, _c, audio}));
  }
  const size_t errors = ErrorCount();
  // A replayed log may name an animation that no longer resolves, which is also an error and not a
  // crash.
  Run(CActionMergeStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimation*>(nullptr)));
  EXPECT_EQ(ErrorCount(), errors + 1);
}

TEST_F(StackActionsTest, LayersWithoutWeightMergeIntoOneWeightlessKey) {
  ThreeLayers();
  SetMemberValue(_a, CAnimStack::__Opacity, 0.f);
  // Not exactly zero, but small enough to count as no weight.
  SetMemberValue(_b, CAnimStack::__Opacity, 0.000001f);
  Finalize("Opacities");
  MakeCurrentLayer(_a);
  SelectLayers({_a, _b});
  ASSERT_TRUE(RunSelf("MergeStacker"));
  CAnimStack* merged = _animation->GetCurrentStack();
  EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{merged, _c}));
  EXPECT_FLOAT_EQ(merged->GetOpacity(), 0.f);
  // None of the sources' key times or tracks survive: the result has the same shape as a new layer
  // made with nothing selected, one key at 0 and a closing entry at 10.
  EXPECT_EQ(TimesOf(merged), (Times{0, 10}));
  EXPECT_TRUE(Tracked(merged).empty());
}

TEST_F(StackActionsTest, ExtractMovesOrWithControlCopiesTheSelectedObjectsChannels) {
  CAnimStack* source = Layer({0, 10, 20}, {_hip, _hand, _prop});
  MakeCurrentLayer(source);
  SelectObjects({_hip});
  // The full mask of the hip's track, against which the expected masks of both layers are
  // computed.
  const uint32_t all = TrackIn(source, _hip)->GetChannelMask();
  const uint32_t translation = 0x7;
  const struct {
    const char* name;
    uint32_t mask;
    bool keep;
    uint32_t sourceMask;  // 0: the source track is gone
  } cases[] = {
      {"every channel, Control held", 0xFFFFFFFFu, true, all},
      {"every channel", 0xFFFFFFFFu, false, 0},
      {"the translation", translation, false, all & ~translation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Run with explicit parameters, so the mask and the Control state come from the case and not
    // from the keyboard.
    Run(CActionExtractStacker::ActionInfo,
        CParamList(3, new CParameterDirect<CAnimStack*>(source), new CParameterDirect<unsigned>(c.mask),
                   new CParameterDirect<bool>(c.keep)));
    CAnimStack* extracted = _animation->GetCurrentStack();
    ASSERT_NE(extracted, source);
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{extracted, source}));
    EXPECT_EQ(SelectedRows(), (std::vector<CAnimStack*>{extracted}));
    // The layer is named after the extracted object, not after its source.
    EXPECT_EQ(extracted->GetName(), CAtom("Hip"));
    EXPECT_EQ(TimesOf(extracted), (Times{0, 10, 20}));
    EXPECT_EQ(Tracked(extracted), (std::vector<CObject3D*>{_hip}));
    // The two masks split the track: for the translation the new layer gets `all & 0x7` and the
    // source keeps the rest. With Control both have everything.
    EXPECT_EQ(TrackIn(extracted, _hip)->GetChannelMask(), all & c.mask);
    EXPECT_FLOAT_EQ(XOf(extracted, _hip, 1), 2.f);
    // Null once every channel has moved out, because the emptied track is removed. The hand's
    // track must stay in each case.
    CAnimTrackMRS* left = TrackIn(source, _hip);
    EXPECT_EQ(left ? left->GetChannelMask() : 0u, c.sourceMask);
    EXPECT_NE(TrackIn(source, _hand), nullptr);
    UndoLast();
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{source}));
    ASSERT_NE(TrackIn(source, _hip), nullptr);
    EXPECT_EQ(TrackIn(source, _hip)->GetChannelMask(), all);
    // Extraction made the new layer current, so the next case has to start from the source again.
    MakeCurrentLayer(source);
  }
  // A selected controller brings its group's tracks; nothing matching changes nothing.
  SelectObjects({_driver});
  // The source was built without a track for the driver. With one added, selecting the driver
  // extracts three tracks: its own, the hip's and the hand's, but not the prop's.
  CAnimTrackMRS::Create_()->SetupAdditionalInfo(source, _driver);
  source->CleanTrackList();
  Finalize("Driver track");
  CActionExtractStacker::PublicExecute(source, 0xFFFFFFFFu, true);
  Finalize("Extract");
  EXPECT_EQ(Tracked(_animation->GetCurrentStack()).size(), 3u);
  SelectObjects({});
  const size_t rows = Rows().size();
  CActionExtractStacker::PublicExecute(source, 0xFFFFFFFFu, false);
  EXPECT_EQ(Rows().size(), rows);
  const size_t errors = ErrorCount();
  Run(CActionExtractStacker::ActionInfo,
      CParamList(3, new CParameterDirect<CAnimStack*>(nullptr), new CParameterDirect<unsigned>(1u),
                 new CParameterDirect<bool>(false)));
  EXPECT_EQ(ErrorCount(), errors + 1);
}

TEST_F(StackActionsTest, DeleteErasesTheSelectedLayers) {
  ThreeLayers();
  // Listed against the row order, which must not matter to the deletion.
  SelectLayers({_c, _a});
  ASSERT_TRUE(RunSelf("DeleteStacker"));
  EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_b}));
  EXPECT_TRUE(SelectedRows().empty());
  UndoLast();
  EXPECT_EQ(RowNames(), (std::vector<QString>{"A", "B", "C"}));
  SelectLayers({});
  // With no layer selected the command is disabled, so it does not run at all.
  EXPECT_FALSE(RunSelf("DeleteStacker"));
}

TEST_F(StackActionsTest, UpAndDownMoveOneRowAndStopAtTheEdges) {
  ThreeLayers();
  const struct {
    const char* command;
    CAnimStack* layer;
    bool enabled;
    std::vector<CAnimStack*> rows;
  } cases[] = {
      {"UpStacker", _b, true, {_b, _a, _c}},   {"DownStacker", _b, true, {_a, _c, _b}},
      {"UpStacker", _a, false, {_a, _b, _c}},  {"DownStacker", _c, false, {_a, _b, _c}},
      {"DownStacker", _a, true, {_b, _a, _c}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.layer->GetName().GetName().toStdString());
    // Makes the layer both current and the only selected one, so the command has a single layer to
    // move.
    MakeCurrentLayer(c.layer);
    EXPECT_EQ(RunSelf(c.command), c.enabled);
    EXPECT_EQ(Rows(), c.rows);
    // A refused move left no undo step, so undoing here would take back something done before it.
    if (c.enabled) UndoLast();
    EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, _c}));
  }
  // Replayed at an edge, or without a layer, nothing moves.
  Run(CActionUpStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(_a)));
  Run(CActionDownStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(_c)));
  EXPECT_EQ(Rows(), (std::vector<CAnimStack*>{_a, _b, _c}));
  // Counted after the edge runs, so the two errors expected below belong to the null layers alone.
  const size_t errors = ErrorCount();
  Run(CActionUpStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(nullptr)));
  Run(CActionDownStacker::ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(nullptr)));
  EXPECT_EQ(ErrorCount(), errors + 2);
}

}  // namespace
