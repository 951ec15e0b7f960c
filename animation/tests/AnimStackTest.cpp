// A layer's time array: its edits reach every track and dependant in one undoable step, its key
// lookups, creation, colours and resampling, on layers of a real character.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/StackColor.h"
#include "animation/tests/ArrayDepRecorder.h"
#include "audio/AnimStackAudio.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "render/InterfaceDrawEngine.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts from a character whose joints form the chain hip, knee, foot, and from one
// animation holding one layer with a track per joint. Tests edit the layer's time array through
// the layer, then read back the tracks, the saved bytes or the recorder's event strings to see
// what the edit reached. The last entry of a time array is its closing entry: it counts as a key
// only when the layer loops, so four entries usually mean three keys.
class AnimStackTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Héros");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _foot = Make<CJoint>("Foot", _knee);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _stack = NewLayer();
    Finalize("Build");
  }
  // The recorder comes off the layer before it is destroyed, so the layer is not left with a
  // registration for a dead object. Both steps run before the base fixture's own teardown, while
  // the layer can still be used.
  void TearDown() override {
    if (_recorder) {
      if (_stack) _stack->UnregisterArrayDep(CAnimStack::__TimeArray, _recorder);
      _recorder->Destroy();
    }
    SceneFixture::TearDown();
  }

  // A new layer of the animation with a track for each joint.
  CAnimStack* NewLayer() {
    CAnimStack* stack = nullptr;
    int index = -1;
    CAnimStack::CreateMRSStack(stack, index, _animation);
    for (CJoint* joint : {_hip, _knee, _foot}) joint->CreateTrack(stack);
    return stack;
  }
  // Works for growing and shrinking alike: the array first takes the length of the list, then each
  // time is written by index. When a recorder is already registered, clear its events afterwards
  // if only later edits matter.
  void SetTimes(CAnimStack* stack, const std::vector<int32_t>& times) {
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
  }
  static std::vector<int32_t> Times(const CAnimStack* stack) {
    std::vector<int32_t> times;
    for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
    return times;
  }
  // The order is hip, knee, foot, so index 1 is the knee's track. The cast relies on the layers
  // passed here having been made by NewLayer, through CreateMRSStack.
  std::vector<CAnimTrackMRS*> Tracks(const CAnimStack* stack) const {
    std::vector<CAnimTrackMRS*> tracks;
    for (CJoint* joint : {_hip, _knee, _foot})
      tracks.push_back(static_cast<CAnimTrackMRS*>(joint->GetTrack(stack)));
    return tracks;
  }
  // Every list of every track has the time array's length.
  void ExpectTracksFollow(const CAnimStack* stack) const {
    const size_t n = stack->GetTimeArraySize();
    for (CAnimTrackMRS* track : Tracks(stack)) {
      // A fatal assertion in a helper leaves only the helper: the calling test goes on after a
      // missing track.
      ASSERT_NE(track, nullptr);
      EXPECT_EQ(track->GetKeyList().size(), n);
      EXPECT_EQ(track->GetTInList().size(), n);
      EXPECT_EQ(track->GetTOutList().size(), n);
      EXPECT_EQ(track->GetTangentInfoArray().size(), n);
    }
  }
  // Call it after the set-up edits, so that the events hold only what the test itself does, and
  // once per test: TearDown releases only the recorder held in the member.
  CArrayDepRecorder* Record() {
    _recorder = CArrayDepRecorder::Create_();
    _stack->RegisterArrayDep(CAnimStack::__TimeArray, _recorder);
    return _recorder;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _foot = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CArrayDepRecorder* _recorder = nullptr;
};

TEST_F(AnimStackTest, ANewLayerHasOneEntryAndNoKey) {
  // This layer belongs to no animation, which is why the test destroys it itself at the end.
  CAnimStack* stack = CAnimStack::Create_();
  EXPECT_EQ(stack->GetName().GetName(), QStringLiteral("Stack"));
  EXPECT_EQ(Times(stack), std::vector<int32_t>{0});
  EXPECT_EQ(stack->GetFlags(), CAnimStack::FlagVisible);
  EXPECT_FLOAT_EQ(stack->GetOpacity(), 1.f);
  EXPECT_FLOAT_EQ(stack->GetTweenage(), 0.5f);
  // The single entry is the closing one, so no key is left to count.
  EXPECT_EQ(stack->GetNbKeysConsideringLoop(), 0);
  EXPECT_EQ(stack->GetCurrentKeyIndex(), CAnimStack::NoKey);
  uint32_t previous = 9, next = 9;
  // Starts as the opposite of the expected answer, so a call that left it untouched would fail.
  bool outside = false;
  stack->FrameToKeyIndex(0, previous, next, outside);
  EXPECT_TRUE(outside);
  // With looping on, the closing entry counts as a key, and the same array goes from 0 keys to 1.
  stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  EXPECT_EQ(stack->GetNbKeysConsideringLoop(), 1);
  stack->Destroy();
}

TEST_F(AnimStackTest, InsertionsReachEveryTrackWithFreshKeys) {
  SetTimes(_stack, {0, 10, 20});
  Finalize();
  CArrayDepRecorder* recorder = Record();
  const std::vector<CAnimTrackMRS*> tracks = Tracks(_stack);
  // The knee's last key, remembered by address: two entries inserted at index 1 must move this
  // same object from index 2 to 4, not replace it by a copy.
  const CKeyBase* keyAt2 = tracks[1]->GetKey(2);
  EXPECT_EQ(_stack->TimeArrayAddKey(1, 2), 1u);
  ExpectTracksFollow(_stack);
  EXPECT_EQ(_stack->GetTimeArraySize(), 5u);
  for (CAnimTrackMRS* track : tracks) {
    ASSERT_NE(track->GetKeyMRS(1), nullptr);
    // Each inserted key must point back to the track that holds it, so the tracks cannot share one
    // new key.
    EXPECT_EQ(track->GetKeyMRS(1)->GetTrackMRS(), track);
  }
  EXPECT_EQ(tracks[1]->GetKey(4), keyAt2);
  // Past the end the index is clamped; no count, no change.
  EXPECT_EQ(_stack->TimeArrayAddKey(10, 2), 5u);
  EXPECT_EQ(_stack->TimeArrayAddKey(3, 0), 3u);
  ExpectTracksFollow(_stack);
  // One event per call that changed something, with the index after clamping: 10 was asked for, 5
  // is reported because the array then had five entries. The call with count 0 leaves no event.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"add 1 2", "add 5 2"}));
}

TEST_F(AnimStackTest, RemovalsByRangeAndByMask) {
  SetTimes(_stack, {0, 5, 9, 15});
  Finalize();
  CArrayDepRecorder* recorder = Record();
  const std::vector<CAnimTrackMRS*> tracks = Tracks(_stack);
  const CKeyBase* key0 = tracks[0]->GetKey(0);
  const CKeyBase* key2 = tracks[0]->GetKey(2);
  // Three requests that must leave the array alone and send no event: a start past the end, a
  // count of zero, and a mask of three bytes for four entries.
  _stack->TimeArrayRemoveKey(5, 1);
  _stack->TimeArrayRemoveKey(0, 0);
  _stack->TimeArrayRemoveKey(std::vector<uint8_t>{1, 0, 0});  // wrong length
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{0, 5, 9, 15}));
  EXPECT_TRUE(recorder->events.empty());

  _stack->TimeArrayRemoveKey(std::vector<uint8_t>{0, 1, 0, 1});
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{0, 9}));
  // A mask removal takes two steps: the kept entries 0 and 2 are moved to the front with 1 and 3
  // behind them, then the last two are cut off as one range. Dependants therefore need to handle
  // only a reorder and a range removal.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"reorder 0 2 1 3", "remove 2 2"}));
  EXPECT_EQ(tracks[0]->GetKey(0), key0);
  EXPECT_EQ(tracks[0]->GetKey(1), key2);
  ExpectTracksFollow(_stack);

  // A range running past the end stops there.
  SetTimes(_stack, {0, 5, 9, 15});
  // Growing the array back to four entries is also an edit the recorder can see, so its events are
  // dropped before the removal under test.
  recorder->events.clear();
  _stack->TimeArrayRemoveKey(3, 3);
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{0, 5, 9}));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"remove 3 1"});
  ExpectTracksFollow(_stack);
}

TEST_F(AnimStackTest, ReorderReportsOnlyAChange) {
  SetTimes(_stack, {0, 5, 9});
  Finalize();
  CArrayDepRecorder* recorder = Record();
  const std::vector<CAnimTrackMRS*> tracks = Tracks(_stack);
  // Marks the foot's key at index 2 so that it can be recognised after the reorder.
  tracks[2]->GetKeyMRS(2)->MRS().SetTranslation(Vec3f(1.f, 2.f, 3.f));
  _stack->TimeArrayReorderRCP({0, 1, 2});
  _stack->TimeArrayReorderRCP({0, 7, 1});  // a source past the end is refused
  EXPECT_TRUE(recorder->events.empty());
  // Each table element names the old index to read from: new entry 0 takes old entry 2, new 1
  // takes old 0, new 2 takes old 1. Times 0, 5, 9 become 9, 0, 5, and the marked key goes from
  // index 2 to 0.
  _stack->TimeArrayReorderRCP({2, 0, 1});
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{9, 0, 5}));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"rcp 2 0 1"});
  EXPECT_EQ(tracks[2]->GetKeyMRS(0)->GetMRS().GetTranslation(), Vec3f(1.f, 2.f, 3.f));
  // A longer table grows every list.
  _stack->TimeArrayReorderRCP({0, 1, 2, 2});
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{9, 0, 5, 5}));
  ExpectTracksFollow(_stack);
}

// Adding, moving and removing keys are one undo step each, and undo and redo give back the
// document's bytes exactly.
TEST_F(AnimStackTest, EachEditUndoesAndRedoesToIdenticalBytes) {
  SetTimes(_stack, {0, 10, 20});
  // Closes the set-up as a step of its own, so the first undo below takes back the edit and not
  // these times.
  Finalize("Keys");
  struct Edit {
    const char* name;
    void (*apply)(CAnimStack*);
  };
  // The edits build on each other, since each is redone before the next starts. Add turns three
  // entries into four, which the four-byte mask of Remove needs: a mask of another length is
  // refused. Keep this in mind when reordering or adding edits.
  const Edit edits[] = {
      {"Add", [](CAnimStack* s) { s->TimeArraySetKeyTime(s->TimeArrayAddKey(1, 1), 5); }},
      {"Move", [](CAnimStack* s) { s->TimeArraySetKeyTimeVirtual(1, 7); }},
      {"Fade",
       [](CAnimStack* s) {
         s->TimeArraySetFadeIn(0, 3);
         s->TimeArraySetFadeOut(1, 4);
         s->TimeArraySetFlags(1, 2);
       }},
      {"Remove",
       [](CAnimStack* s) {
         s->TimeArrayRemoveKey(std::vector<uint8_t>{1, 0, 1, 0});
       }},
      {"Loop", [](CAnimStack* s) { s->ModifyFlags(CAnimStack::FlagLoop | CAnimStack::FlagAdditive, 0); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const QByteArray before = SaveBytes();
    edit.apply(_stack);
    Finalize(edit.name);
    ExpectTracksFollow(_stack);
    const QByteArray after = SaveBytes();
    // Without this check an edit that did nothing would pass, as undo and redo would compare equal
    // bytes.
    ASSERT_NE(before, after);
    Undo(_stack);
    ExpectTracksFollow(_stack);
    EXPECT_EQ(SaveBytes(), before);
    Redo(_stack);
    ExpectTracksFollow(_stack);
    EXPECT_EQ(SaveBytes(), after);
  }
}

TEST_F(AnimStackTest, KeyLookups) {
  SetTimes(_stack, {0, 5, 10, 15});
  struct Case {
    int frame;
    uint32_t previous, next;
    bool outside;
  };
  // The keys are at 0, 5 and 10, and 15 is the closing entry. Frame 7 lies between keys 1 and 2;
  // frame 5 sits on key 1, so both indices are 1. Without looping, everything after the last key
  // is outside, the closing entry's own frame 15 included, and a frame before the first key gives
  // index 0 twice.
  const Case cases[] = {{7, 1, 2, false}, {5, 1, 1, false}, {0, 0, 0, false},
                        {12, 2, 3, true}, {-1, 0, 0, true}, {15, 2, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    uint32_t previous = 99, next = 99;
    // Preset to the wrong answer, like the indices at 99, so that each output must really be
    // written.
    bool outside = !c.outside;
    _stack->FrameToKeyIndex(c.frame, previous, next, outside);
    EXPECT_EQ(previous, c.previous);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(outside, c.outside);
  }
  int index = -1;
  // Frame 15 holds only the closing entry: the including lookup finds it at index 3, the excluding
  // one refuses it. Frame 7 has no entry, and frame 10 is an ordinary key.
  EXPECT_TRUE(_stack->GetFrameKeyIndexIfExistingIncludingLoopIndex(15, index, true));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(_stack->GetFrameKeyIndexIfExistingExcludingLoopIndex(15, index, true));
  EXPECT_FALSE(_stack->GetFrameKeyIndexIfExistingIncludingLoopIndex(7, index, true));
  EXPECT_TRUE(_stack->GetFrameKeyIndexIfExistingExcludingLoopIndex(10, index, false));
  EXPECT_EQ(index, 2);

  SetTimes(_stack, {0, 10, 20});
  // Frames run from the first key to the last, both counted: 0 to 10 gives 11. With looping the
  // closing entry at 20 ends the range instead, giving 21.
  EXPECT_EQ(_stack->GetNbFrames(), 11u);
  EXPECT_EQ(Tracks(_stack)[0]->GetNbFrames(_stack), 11u);
  _stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  EXPECT_EQ(_stack->GetNbFrames(), 21u);
  EXPECT_EQ(Tracks(_stack)[0]->GetNbFrames(_stack), 21u);
  SetTimes(_stack, {3, 8});
  // Looping is still on from above, yet two entries count as one frame, not as the six from 3 to
  // 8.
  EXPECT_EQ(_stack->GetNbFrames(), 1u);

  // An opacity this small already counts as null; the test is not an exact comparison with zero.
  SetMemberValue(_stack, CAnimStack::__Opacity, 0.000005f);
  EXPECT_TRUE(_stack->NullOpacityOrNotVisible());
  SetMemberValue(_stack, CAnimStack::__Opacity, 0.5f);
  EXPECT_FALSE(_stack->NullOpacityOrNotVisible());
  // The second argument holds the flags to clear. Opacity is back at 0.5, so the missing visible
  // flag alone decides the result.
  _stack->ModifyFlags(0, CAnimStack::FlagVisible);
  EXPECT_TRUE(_stack->NullOpacityOrNotVisible());
}

TEST_F(AnimStackTest, TrackListByControllerIndex) {
  std::vector<CAnimTrackBase*>* list = _stack->GetTrackList();
  ASSERT_EQ(list->size(), 3u);
  // The list is indexed by controller index, hip 0, knee 1, foot 2, so removing a controller must
  // shift the list along with the numbers.
  EXPECT_EQ((*list)[1], _knee->GetTrack(_stack));
  EXPECT_EQ(_stack->GetChannelMask(_knee), 0x1FFu);
  // Removing the first controller renumbers the others and erases its tracks in every layer.
  CAnimStack* rig = _character->GetRigPseudoAnim()->GetCurrentStack();
  ASSERT_NE(rig, nullptr);
  EXPECT_NE(_hip->GetTrack(rig), nullptr);
  _character->RemoveController(_hip);
  Finalize("Remove");
  EXPECT_EQ(_knee->GetControllerIndex(), 0);
  EXPECT_EQ(_foot->GetControllerIndex(), 1);
  ASSERT_EQ(_stack->GetTrackList()->size(), 2u);
  EXPECT_EQ(static_cast<CAnimTrackBase*>((*_stack->GetTrackList())[0])->GetTarget(), _knee);
  EXPECT_EQ(rig->GetTrackList()->size(), 2u);
  size_t hipTracks = 0;
  std::vector<CAnimTrackBase*> all;
  // Searches the whole tree below the character, so a hip track that has left its layer's list but
  // still hangs in the tree would be counted too.
  _character->GetChildrenOfKindRec(all);
  for (CAnimTrackBase* track : all) hipTracks += track->GetTarget() == _hip;
  EXPECT_EQ(hipTracks, 0u);
  EXPECT_EQ(_stack->GetChannelMask(_hip), 0u);
}

TEST_F(AnimStackTest, NewLayersGoAboveTheCurrentOneWithTheNextColour) {
  CAnimStack* second = NewLayer();
  CAnimStack* third = NewLayer();
  ASSERT_EQ(_animation->GetStackList().GetCount(), 3u);
  EXPECT_EQ(_animation->GetStackList()[2], third);
  EXPECT_TRUE(second->GetName().GetName().startsWith(QStringLiteral("New Stack")));
  EXPECT_EQ(second->GetParent(), _animation);
  const RGBAi grey = _stack->GetColor();
  EXPECT_EQ(grey.r, CInterfaceDrawEngine::colorFirstStack.r);
  // The colour number is the count of layers that existed before: two for the third layer, three
  // for the fourth. The first layer has the base grey itself.
  const RGBAi expected = GenerateStackColorValue(2, CInterfaceDrawEngine::colorFirstStack);
  EXPECT_EQ(third->GetColor().g, expected.g);

  CDialogManager::Get()->SetCurrentStack(third);
  CAnimStack* fourth = nullptr;
  int index = -1;
  // Index 0 is the top of the list, so going above the current layer means taking its index: the
  // new layer gets 2 and the third moves down to 3.
  EXPECT_EQ(CAnimStack::CreateMRSStack(fourth, index, _animation), 2);
  EXPECT_EQ(_animation->GetStackList()[2], fourth);
  EXPECT_EQ(_animation->GetStackList()[3], third);
  const RGBAi fourthExpected = GenerateStackColorValue(3, CInterfaceDrawEngine::colorFirstStack);
  EXPECT_EQ(fourth->GetColor().b, fourthExpected.b);
  // The dialog manager is reached through a static accessor, so its current layer is cleared here
  // rather than left pointing into this test's scene.
  CDialogManager::Get()->SetCurrentStack(nullptr);

  // Erasing a layer takes it out of the list, undoably.
  Finalize("Layers");
  second->Erase();
  Finalize("Delete");
  EXPECT_EQ(_animation->GetStackList().GetCount(), 3u);
  EXPECT_EQ(_animation->GetStackList().IndexOf(second), -1);
  Undo(_animation);
  EXPECT_EQ(_animation->GetStackList().GetCount(), 4u);
}

TEST_F(AnimStackTest, MakingALayerCurrentSelectsItAlone) {
  CAnimStack* other = NewLayer();
  _animation->SetCurrentStack(_stack);
  // The selection object hangs under the layer as a probe: it must survive making the same layer
  // current again and be gone once another layer takes over.
  CAnimStackSelection* selection = CAnimStackSelection::Create_();
  selection->SetParent(_stack);
  Finalize();
  ASSERT_EQ(_animation->GetSelectedStackList().GetCount(), 1u);
  // The same layer again changes nothing.
  _animation->SetCurrentStack(_stack);
  EXPECT_EQ(_stack->GetChild(CAnimStackSelection::ClassReg()), selection);
  _animation->SetCurrentStack(other);
  Finalize("Current");
  EXPECT_EQ(_animation->GetCurrentStack(), other);
  ASSERT_EQ(_animation->GetSelectedStackList().GetCount(), 1u);
  EXPECT_EQ(_animation->GetSelectedStackList()[0], other);
  EXPECT_EQ(_stack->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentStack(), other);
  // Erasing the current layer empties the references to it.
  other->Erase();
  Finalize("Delete");
  EXPECT_EQ(_animation->GetCurrentStack(), nullptr);
  EXPECT_EQ(_animation->GetSelectedStackList().GetCount(), 0u);
}

TEST_F(AnimStackTest, TheKeySelectionFollowsTheTimeArray) {
  SetTimes(_stack, {0, 5, 9, 15});
  auto* selection = CAnimStackSelection::Create_();
  selection->SetParent(_stack);
  // Attaching the selection to a layer gives it one unselected byte per time entry, the closing
  // entry included.
  EXPECT_EQ(selection->GetSelectionArray(), std::vector<uint8_t>(4, 0));
  selection->SetSelectionArray({0, 1, 0, 1});
  _stack->TimeArrayAddKey(1, 1);
  // The inserted entry arrives unselected at index 1, and the marks behind it shift by one.
  // Removing entry 0 then shifts them back.
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 0, 1, 0, 1}));
  _stack->TimeArrayRemoveKey(std::vector<uint8_t>{1, 0, 0, 0, 0});
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 1, 0, 1}));
  _stack->TimeArrayReorderRCP({3, 3, 0});
  // The selection is read through the same table as the times: old 3, old 3, old 0 gives 1, 1, 0.
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{1, 1, 0}));
}

// Retiming to a new frame rate moves every entry with its keys; colliding entries go.
TEST_F(AnimStackTest, ResampleRetimesEveryLayer) {
  SetTimes(_stack, {0, 1, 2, 5, 10, 30, 31});
  CAnimStack* slow = NewLayer();
  SetTimes(slow, {0, 1, 2, 3});
  CAnimStack* rig = NewLayer();
  SetTimes(rig, {0, 50});
  // Audio clips keep their frames.
  CAnimStackAudio* audio = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_animation, audio, 0, 3, QStringLiteral("Music"));
  SetTimes(audio, {0, 5, 10, 30});
  Finalize();
  const CKeyBase* key5 = Tracks(_stack)[0]->GetKey(3);
  _animation->Resample(24, 30);
  // The first argument is the new rate and the second the old one, so times scale by 24/30 and
  // round to the nearest frame: 1 gives 0.8 and so 1, 2 gives 1.6 and so 2, 5 gives 4, 31 gives
  // 24.8 and so 25.
  EXPECT_EQ(Times(_stack), (std::vector<int32_t>{0, 1, 2, 4, 8, 24, 25}));
  // The entry at time 5 becomes 4 but keeps its key object: retiming changes times, not keys.
  EXPECT_EQ(Tracks(_stack)[0]->GetKey(3), key5);
  // This layer of two entries keeps its times, where scaling would have moved 50 to 40.
  EXPECT_EQ(Times(rig), (std::vector<int32_t>{0, 50}));
  EXPECT_EQ(Times(audio), (std::vector<int32_t>{0, 5, 10, 30}));

  // The slow layer holds a key on every frame: retimed, then baked again to a key per frame.
  _animation->Resample(24, 60);
  EXPECT_EQ(Times(slow), (std::vector<int32_t>{0, 1, 2}));
  ExpectTracksFollow(slow);
  ExpectTracksFollow(_stack);
  Finalize("Resample");
  Undo(_animation);
  // Both resamplings fall before the single Finalize, so one undo takes back the two of them and
  // restores the times from before the first.
  EXPECT_EQ(Times(slow), (std::vector<int32_t>{0, 1, 2, 3}));
  ExpectTracksFollow(slow);
}

// A document whose layer has an empty time array is refused, naming the layer.
TEST_F(AnimStackTest, ALayerWithoutEntriesRefusesTheDocument) {
  {
    // The block ends the accessor's life before the next change. The array is emptied directly,
    // without the layer's own removal methods.
    CArrayAccessor<CAnimStackKey> accessor(_stack, CAnimStack::__TimeArray);
    accessor.Array().clear();
  }
  SetMemberValue(_stack, CDataObject::__Name, CAtom(QStringLiteral("Broken layer")));
  Finalize();
  const QByteArray bytes = SaveBytes();
  // Saving such a layer still works; the refusal comes on loading.
  ASSERT_FALSE(bytes.isEmpty());
  ExpectLoadFails(bytes, QStringLiteral("Broken layer"));
}

// Documents older than 20.2.6.9 get their layers recoloured from the bottom up: the bottom layer
// takes the grey.
TEST_F(AnimStackTest, OlderDocumentsRecolourTheirLayers) {
  NewLayer();
  NewLayer();
  // One recognisable colour for all layers: a green of 2 after loading means the layer was not
  // recoloured.
  for (size_t i = 0; i < 3; ++i)
    SetMemberValue(_animation->GetStackList()[i], CAnimStack::__Color, RGBAi{1, 2, 3, 4});
  Finalize();
  const QByteArray bytes = SaveBytes();
  auto layerColours = [&](short wip) {
    QByteArray versioned = bytes;
    const short fields[4] = {20, 2, 6, wip};
    // The saved bytes begin with the version as four shorts, overwritten here to pose as another
    // version. Asking for writable data detaches the copy, so the original bytes stay intact for
    // the second call.
    std::memcpy(versioned.data(), fields, sizeof(fields));
    CScene* loaded = LoadBytes(versioned);
    std::vector<int> greens;
    const auto* character = static_cast<CCharacter*>(loaded->GetChild(CCharacter::ClassReg()));
    const auto* animation = static_cast<CAnimation*>(character->GetAnimDummy()->GetFirstChild());
    for (size_t i = 0; i < animation->GetStackList().GetCount(); ++i)
      greens.push_back(animation->GetStackList()[i]->GetColor().g);
    return greens;
  };
  const RGBAi grey = CInterfaceDrawEngine::colorFirstStack;
  // The list runs from top to bottom, so the last layer is the bottom one and takes the plain
  // grey, with numbers 1 and 2 going upwards.
  EXPECT_EQ(layerColours(8), (std::vector<int>{GenerateStackColorValue(2, grey).g,
                                               GenerateStackColorValue(1, grey).g, grey.g}));
  EXPECT_EQ(layerColours(9), (std::vector<int>{2, 2, 2}));
}

}  // namespace
