// Blendshape keys and their track: the limits the controller's channels put on key values, the
// channel numbering, the frame cache and how frames outside it are read, stepped tangents, the key
// clipboard, mirroring, layer mixing and the round trip of keyed layers through a document.
#include "blendshapes/tests/BlendshapeFixture.h"

#include "animation/ClipboardData.h"
#include "animation/FrameList.h"
#include "animation/LayerMixFn.h"
#include "animation/StackKeyOperationsData.h"
#include "animation/TangentInfoListBase.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "blendshapes/ObjectKeyDataElementBlendshape.h"
#include "objectmodel/FileObject.h"
#include "scene/MirrorMatch.h"
#include "scene/Scene.h"
#include "scene/SymmetricalInfo.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace {

using BlendshapeKeysTest = blendshapetest::BlendshapeFixture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(BlendshapeKeysTest, KeyValuesStayWithinTheDirectionsThatHoldShapes) {
  // Up holds a shape, down only its empty placement; no horizontal shape.
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  // Both horizontal directions hold shapes.
  CBlendshapeFaceController* mouth = FaceController("Mouth");
  Connect(Channel(mouth, Right), Shape("Right"));
  Connect(Channel(mouth, Left), Shape("Left"));
  CBlendshapeSimpleController* smile = CBlendshapeFn::AddBlendshapeSimpleController(
      _character, QStringLiteral("Smile"), _head, true, Shape("Smile"));
  Finalize("Build");

  const struct {
    const char* name;
    const CBlendshapeController* controller;
    unsigned index;
    float written;
    float stored;
  } cases[] = {
      {"up only: below", brow, 1, -0.5f, 0.f},      {"up only: above", brow, 1, 2.f, 1.f},
      {"up only: NaN", brow, 1, kNaN, 0.f},         {"up only: inside", brow, 1, 0.3f, 0.3f},
      {"no horizontal shape", brow, 0, 0.5f, 0.f},  {"both sides: low", mouth, 0, -3.f, -1.f},
      {"both sides: high", mouth, 0, 0.25f, 0.25f}, {"simple: horizontal", smile, 0, 0.7f, 0.f},
      {"simple: vertical", smile, 1, 0.7f, 0.7f},   {"simple: below", smile, 1, -0.2f, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKeyBlendshape key;
    key.SetValue(c.index, c.written, true, c.controller);
    EXPECT_EQ(key.GetValue(c.index), c.stored);
    EXPECT_EQ(key.GetValue(1 - c.index), 0.f);
  }
  // Without limits the value stays as written.
  CKeyBlendshape free;
  free.SetValue(1, 2.f, false, brow);
  EXPECT_EQ(free.GetValue(1), 2.f);
  free.SetValue(1, 2.f, true, nullptr);
  EXPECT_EQ(free.GetValue(1), 2.f);
  EXPECT_EQ(free.GetKeyId(), -1);

  // The highest bit of a track type names the value: 0x6000 writes the vertical one.
  const struct {
    unsigned type;
    float x, y;
  } types[] = {{0x2000, -0.4f, 0.f}, {0x4000, 0.f, -0.4f}, {0x6000, 0.f, -0.4f}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    CKeyBlendshape key;
    key.SetValueFromTrackType(t.type, -0.4f, mouth);
    EXPECT_EQ(key.GetValue(0), t.x);
    // The mouth has no vertical shape: the vertical value is limited to 0.
    EXPECT_EQ(key.GetValue(1), 0.f);
    CKeyBlendshape unlimited;
    unlimited.SetValueFromTrackType(t.type, -0.4f, nullptr);
    EXPECT_EQ(unlimited.GetValue(0), t.x);
    EXPECT_EQ(unlimited.GetValue(1), t.y);
  }
}

TEST_F(BlendshapeKeysTest, ATrackKeepsOneKeyPerTimeEntryAndUndoesItsWrites) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Left), Shape("Left"));
  CAnimStack* stack = Layer({0, 10, 20}, {brow});
  Finalize("Layer");
  CAnimTrackBlendshape* track = Track(brow, stack);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetChannelMask(), 0x6000u);
  EXPECT_EQ(track->GetTarget(), brow);
  ASSERT_EQ(track->GetKeyCount(), 3u);
  ASSERT_EQ(track->GetTangentInfoArray().size(), 3u);
  EXPECT_EQ(track->GetTangentInfoList(0)->GetChannelCount(), 2u);
  EXPECT_EQ(track->GetTangentInType(0, 13), 0);
  EXPECT_TRUE(track->IsTangentUnified(0, 14));
  EXPECT_EQ(track->GetTangentInType(0, 12), CAnimTrackBase::NoTangentType);

  track->SetValue(1, 0x6000, 0.6f);
  track->SetValue(1, 0x2000, -2.f);
  Finalize("Set");
  EXPECT_EQ(track->GetKeyValues(1), (std::vector<float>{-1.f, 0.6f}));
  std::vector<float> channels;
  track->ConvertKeyToChannelValues(1, channels);
  ASSERT_EQ(channels.size(), 15u);
  EXPECT_EQ(channels[13], -1.f);
  EXPECT_EQ(channels[14], 0.6f);
  channels[13] = 0.5f;
  channels[14] = -0.5f;
  track->BuildKeyFromChannelValues(0, channels);
  Finalize("Build");
  // Limited: no right shape, no down shape.
  EXPECT_EQ(track->GetKeyValues(0), (std::vector<float>{0.f, 0.f}));
  track->ResetValue(1, 0x4000);
  Finalize("Reset");
  EXPECT_EQ(track->GetKeyValues(1), (std::vector<float>{-1.f, 0.f}));
  Undo(track);
  EXPECT_EQ(track->GetKeyValues(1), (std::vector<float>{-1.f, 0.6f}));
  // Building key 0 changed nothing (its limited values were 0 already): no step of its own.
  Undo(track);
  EXPECT_EQ(track->GetKeyValues(1), (std::vector<float>{0.f, 0.f}));

  EXPECT_EQ(track->GetChannelGroupIndex(13), 7u);
  EXPECT_EQ(track->GetChannelGroupIndex(14), 8u);
  unsigned entries[7] = {1, 2, 3, 4, 5, 6, 7};
  track->SetTangentUnified(1, 13, false);
  track->ModifyCurveboardDisplayContextMenu(entries, 13, 1);
  EXPECT_EQ(entries[0], 842u);
  EXPECT_EQ(entries[2], 3u);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(entries[i], 0xFFFFFFFEu);
}

// The frame cache of the three keys 0 at frame 0, 1 at frame 5, 0 at frame 10 on the vertical axis
// (horizontal: 0, -0.5, -1) and where frames outside it read.
TEST_F(BlendshapeKeysTest, FramesOutsideTheCacheWrapInALoopAndStopAtTheEndsOtherwise) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  const struct {
    const char* name;
    bool loop;
    std::vector<int32_t> times;
    std::vector<std::pair<int, int>> reads;  // frame read, cache entry expected
  } cases[] = {
      {"looping", true, {0, 5, 10}, {{12, 2}, {-1, 9}, {10, 0}, {3, 3}, {21, 1}}},
      {"not looping", false, {0, 5, 10, 15}, {{12, 10}, {-1, 0}, {10, 10}, {3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStack* stack = Layer(c.times, {brow}, c.loop);
    CAnimTrackBlendshape* track = Track(brow, stack);
    ASSERT_NE(track, nullptr);
    Key(track, 0, 0.f, 0.f);
    Key(track, 1, 0.5f, 1.f);
    Key(track, 2, 1.f, 0.f);
    Finalize("Keys");
    const FrameList<BlendshapeCurveInputs::Pair>* cache = track->GetCache(stack);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->GetNbFrames(), 11u);
    // The keys themselves, and a curve in between within the range.
    EXPECT_EQ(cache->values[5][1], 1.f);
    EXPECT_EQ(cache->values[0][0], 0.f);
    for (const BlendshapeCurveInputs::Pair& frame : cache->values) {
      EXPECT_GE(frame[1], 0.f);
      EXPECT_LE(frame[1], 1.f);
    }
    // A value read from the curve is no key.
    EXPECT_EQ(track->GetInterpolValue(stack, 3).GetKeyId(), -1);
    EXPECT_GT(cache->values[3][1], 0.f);
    EXPECT_LT(cache->values[3][1], 1.f);
    for (const auto& [frame, entry] : c.reads) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const BlendshapeCurveInputs::Pair& cached = cache->values[static_cast<size_t>(entry)];
      EXPECT_EQ(track->GetInterpolValue(stack, frame)._values, (std::vector<float>{cached[0], cached[1]}));
    }
  }

  // One key and the closing entry: a one-frame cache holding that key, read at every frame.
  CAnimStack* single = Layer({4, 20}, {brow});
  CAnimTrackBlendshape* track = Track(brow, single);
  Key(track, 0, 0.25f, 0.75f);
  Finalize("Single");
  const FrameList<BlendshapeCurveInputs::Pair>* cache = track->GetCache(single);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->GetNbFrames(), 1u);
  EXPECT_EQ(cache->values[0], (BlendshapeCurveInputs::Pair{0.25f, 0.75f}));
  EXPECT_EQ(track->GetInterpolValue(single, 100)._values, (std::vector<float>{0.25f, 0.75f}));
}

// A layer too long to cache evaluates each read from the track's copy of its keys: every edit of the
// keys (value, tangent type, undo) and of the controller's range shows in the next read.
TEST_F(BlendshapeKeysTest, ALayerTooLongToCacheReadsEachEditOfItsKeys) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  constexpr int32_t far = CAnimTrackBlendshape::MaxCachedFrames;
  CAnimStack* stack = Layer({0, far, 2 * far}, {brow});
  CAnimTrackBlendshape* track = Track(brow, stack);
  ASSERT_NE(track, nullptr);
  Key(track, 0, 0.2f, 0.4f);
  Key(track, 1, 0.6f, 0.8f);
  Finalize("Keys");
  ASSERT_EQ(track->GetCache(stack), nullptr);
  const auto at = [&](int frame) { return track->GetInterpolValue(stack, frame)._values; };
  EXPECT_EQ(at(far), (std::vector<float>{0.6f, 0.8f}));
  const std::vector<float> curve = at(far / 2);
  EXPECT_GT(curve[0], 0.2f);

  Key(track, 1, 0.5f, 0.7f);
  Finalize("Write");
  EXPECT_EQ(at(far), (std::vector<float>{0.5f, 0.7f}));
  track->SetTangentOutType(0, 13, 5);
  Finalize("Stepped");
  EXPECT_EQ(at(far / 2)[0], 0.2f);
  Undo(track);
  Undo(track);
  EXPECT_EQ(at(far), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(at(far / 2), curve);
  // Without an up shape the vertical axis admits nothing above 0.
  Connect(Channel(brow, Up), nullptr);
  Finalize("Disconnect");
  EXPECT_EQ(at(far)[1], 0.f);
}

TEST_F(BlendshapeKeysTest, TheFramesRebuiltAfterEachEditAreThoseOfTheKeys) {
  // The track keeps the flat copy of its keys between builds and reads again only the entries each
  // step changed: after every edit below, the cache rebuilt on the next read equals a build from
  // the keys themselves (the copies dropped first).
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Down), Shape("Lower"));
  Connect(Channel(brow, Right), Shape("Right"));
  Connect(Channel(brow, Left), Shape("Left"));
  std::vector<int32_t> times;
  for (int32_t k = 0; k <= 40; ++k) times.push_back(3 * k);
  CAnimStack* stack = Layer(times, {brow});
  CAnimTrackBlendshape* track = Track(brow, stack);
  ASSERT_NE(track, nullptr);
  for (unsigned k = 0; k < 40; ++k) Key(track, k, 0.9f * std::sin(0.4f * float(k)), 0.8f * std::cos(0.3f * float(k)));
  Finalize("Keys");
  struct Edit {
    const char* name;
    std::function<void()> edit;
  };
  const std::vector<Edit> edits = {
      {"a key written", [&] { track->SetValue(20, 0x2000u, 0.25f); }},
      {"both values of the first key", [&] { Key(track, 0, -0.5f, 0.5f); }},
      {"a tangent made linear", [&] { track->SetTangentOutType(10, 13, 1); }},
      {"a tangent made stepped and a key written",
       [&] {
         track->SetTangentInType(30, 14, 5);
         track->SetValue(29, 0x4000u, -0.75f);
       }},
      {"a slope written by hand",
       [&] {
         track->SetTangentOutType(5, 13, 15);
         std::vector<float> values(15, 0.f);
         values[13] = 2.f;
         track->BuildTangentKeyFromChannelValues(5, false, values);
       }},
      {"undo", [&] { Undo(track); }},
      {"redo", [&] { Redo(track); }},
      {"a key removed", [&] { stack->TimeArrayRemoveKey(12, 1); }},
      {"a key added from a frame", [&] { stack->CopyFrameToKey(40, 13, true); }},
  };
  track->GetCache(stack);
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    edit.edit();
    Finalize("Edit");
    const FrameList<BlendshapeCurveInputs::Pair>* cache = track->GetCache(stack);
    ASSERT_NE(cache, nullptr);
    const std::vector<BlendshapeCurveInputs::Pair> rebuilt = cache->values;
    track->CleanCache();
    const auto fresh = track->BuildFrameList(int(track->GetNbFrames(stack)), stack->GetTimeArray(), stack->IsLooping());
    ASSERT_EQ(rebuilt.size(), fresh->values.size());
    for (size_t f = 0; f < rebuilt.size(); ++f) {
      ASSERT_EQ(rebuilt[f][0], fresh->values[f][0]) << "frame " << f;
      ASSERT_EQ(rebuilt[f][1], fresh->values[f][1]) << "frame " << f;
    }
    // The next edit starts from a cache built with a copy, as in the program.
    track->GetCache(stack);
  }
}

TEST_F(BlendshapeKeysTest, ASteppedOutgoingTangentHoldsTheKeyUntilTheNextKey) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  CAnimStack* stack = Layer({0, 4, 8, 12}, {brow});
  CAnimTrackBlendshape* track = Track(brow, stack);
  Key(track, 0, 0.2f, 0.1f);
  Key(track, 1, 0.8f, 0.9f);
  Key(track, 2, 0.4f, 0.3f);
  track->SetTangentOutType(1, 13, 5);
  Finalize("Keys");
  const FrameList<BlendshapeCurveInputs::Pair>* cache = track->GetCache(stack);
  ASSERT_NE(cache, nullptr);
  for (size_t f = 4; f < 8; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(cache->values[f][0], 0.8f);
  }
  EXPECT_EQ(cache->values[8][0], 0.4f);
  // The vertical axis keeps its curve.
  EXPECT_NE(cache->values[6][1], 0.9f);
  // A change of tangent drops the cache.
  track->SetTangentOutType(1, 13, 0);
  Finalize("Spline");
  EXPECT_NE(track->GetCache(stack)->values[6][0], 0.8f);
}

TEST_F(BlendshapeKeysTest, OneCopiedFramePastesOntoEverySelectedKey) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  CAnimStack* stack = Layer({0, 10, 20, 30, 40}, {brow});
  CAnimTrackBlendshape* track = Track(brow, stack);
  Key(track, 0, 0.f, 0.f);
  Key(track, 1, 1.f, 0.5f);
  Finalize("Keys");

  CClipboard::ObjectKeyData data;
  data.kind = 7;
  data.channelMask = 0x6000;
  brow->CopyClipboardKeyData(data, CClipboard::KeyData(), {}, track, stack, 10);
  EXPECT_EQ(data.kind, 0u);
  ASSERT_EQ(data.GetElementCount(), 1u);
  const auto* element = dynamic_cast<const ObjectKeyDataElementBlendshape*>(data.GetElement(0));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->key._values, (std::vector<float>{1.f, 0.5f}));

  // Keys 1 to 3 selected (the closing entry's flag is never a target).
  track->PasteKeyCurrentStack(data, brow, {0, 1, 1, 1, 1});
  Finalize("Paste");
  for (unsigned key = 1; key <= 3; ++key)
    EXPECT_EQ(track->GetKeyValues(key), (std::vector<float>{1.f, 0.5f}));
  EXPECT_EQ(track->GetKeyValues(0), (std::vector<float>{0.f, 0.f}));

  // Copied keys: one element per selected key, pasted in order onto consecutive keys.
  Key(track, 0, 0.1f, 0.2f);
  Finalize("Key 0");
  CClipboard::KeyData request;
  request.gaps = {10, 10};
  CClipboard::ObjectKeyData keys;
  keys.channelMask = 0x4000;
  brow->CopyClipboardKeyData(keys, request, {1, 0, 1, 0, 0}, track, stack, 0);
  ASSERT_EQ(keys.GetElementCount(), 2u);
  std::vector<unsigned> pasted;
  track->PasteKeyDataAfter(brow, stack, brow, pasted, keys, 0x4000, 2, 3);
  Finalize("Paste after");
  EXPECT_EQ(pasted, (std::vector<unsigned>{2, 3}));
  // Only the vertical channel was copied.
  EXPECT_EQ(track->GetKeyValues(2), (std::vector<float>{1.f, 0.2f}));
  EXPECT_EQ(track->GetKeyValues(3), (std::vector<float>{1.f, 0.5f}));
}

TEST_F(BlendshapeKeysTest, MirroringNegatesTheHorizontalValueOntoThePartner) {
  CBlendshapeFaceController* left = FaceController("Cheek_L");
  Connect(Channel(left, Up), Shape("Raise L"));
  Connect(Channel(left, Right), Shape("In L"));
  CBlendshapeFaceController* right = FaceController("Cheek_R");
  Connect(Channel(right, Up), Shape("Raise R"));
  Connect(Channel(right, Right), Shape("In R"));
  Connect(Channel(right, Left), Shape("Out R"));
  CAnimStack* stack = Layer({0, 10, 20}, {left, right});
  Key(Track(left, stack), 1, 0.7f, 0.3f);
  Finalize("Keys");

  std::vector<SymmetricalInfo> infos(1);
  std::vector<Controller3DInfo> controllerInfos;
  left->CopyInfosToMirror(infos, stack, Track(left, stack), controllerInfos, {1}, CMRSKey(), CMRSKey(),
                          _character, CMirrorMatch(), true);
  EXPECT_EQ(infos[0].controllerFlag, 4u);
  ASSERT_EQ(infos[0].channelValues.size(), 1u);
  right->ApplyMirrorSelectedKeysToSymmetricalObject(infos[0], stack, Track(right, stack), controllerInfos,
                                                    {1}, 0x6000, CMRSKey(), CMRSKey(), CMRSKey(), left);
  Finalize("Mirror");
  EXPECT_EQ(Track(right, stack)->GetKeyValues(1), (std::vector<float>{-0.7f, 0.3f}));
  // The partner's limits apply: the left controller has no shape on its left.
  std::vector<SymmetricalInfo> back(1);
  right->CopyInfosToMirror(back, stack, Track(right, stack), controllerInfos, {1}, CMRSKey(), CMRSKey(),
                           _character, CMirrorMatch(), false);
  left->ApplyMirrorSelectedKeysToSymmetricalObject(back[0], stack, Track(left, stack), controllerInfos, {1},
                                                   0x6000, CMRSKey(), CMRSKey(), CMRSKey(), right);
  Finalize("Back");
  EXPECT_EQ(Track(left, stack)->GetKeyValues(1), (std::vector<float>{0.f, 0.3f}));
}

TEST_F(BlendshapeKeysTest, LayersMixIntoOneLimitedKeyAndMergeIntoANewLayer) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  CAnimStack* base = Layer({0, 10, 20}, {brow});
  CAnimStack* extra = Layer({0, 10, 20}, {brow});
  extra->ModifyFlags(CAnimStack::FlagAdditive, 0);
  Key(Track(brow, base), 0, 0.5f, 0.8f);
  Key(Track(brow, base), 1, 0.5f, 0.8f);
  Key(Track(brow, extra), 0, 0.25f, 0.5f);
  Key(Track(brow, extra), 1, 0.25f, 0.5f);
  Finalize("Keys");
  const std::vector<const CAnimStack*> stacks{extra, base};
  const BlendshapeAxisValues mixed = CLayerMixFn::ComputeMixedBlendshapeKey(brow, _animation, stacks, 0);
  EXPECT_FLOAT_EQ(mixed.values[0], 0.75f);
  EXPECT_FLOAT_EQ(mixed.values[1], 1.f) << "0.8 + 0.5 is limited to 1";

  NodeMergeInfo* info = nullptr;
  Track(brow, base)->Mixer_CreateNodeMergeInfo(info, 0x6000);
  ASSERT_NE(info, nullptr);
  const std::set<int> frames{0, 10};
  brow->Mixer_ComputeRelativeMixedKeys(info, frames, _animation, stacks);
  CAnimStack* merged = Layer({0, 10, 20}, {});
  ASSERT_TRUE(brow->Mixer_Merge(info, frames, merged));
  merged->CleanTrackList();
  Finalize("Merge");
  ASSERT_NE(Track(brow, merged), nullptr);
  EXPECT_EQ(Track(brow, merged)->GetKeyValues(0), (std::vector<float>{0.75f, 1.f}));
  EXPECT_EQ(Track(brow, merged)->GetKeyValues(1), (std::vector<float>{0.75f, 1.f}));
}

TEST_F(BlendshapeKeysTest, AnImportedTrackIsCopiedKeyByKeyWithoutLimits) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  CAnimStack* scene = Layer({0, 10, 20}, {brow});
  CAnimStack* imported = Layer({0, 10}, {brow});
  Key(Track(brow, imported), 0, 0.4f, -0.6f);
  Finalize("Import");
  brow->POAN_ImportNotification(Track(brow, scene), brow, Track(brow, imported));
  Finalize("Copy");
  EXPECT_EQ(Track(brow, scene)->GetKeyValues(0), (std::vector<float>{0.4f, -0.6f}));
  EXPECT_EQ(Track(brow, scene)->GetKeyValues(2), (std::vector<float>{0.f, 0.f}));
}

TEST_F(BlendshapeKeysTest, AKeyedLayerSavesAndReloadsToTheSameBytes) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  CAnimStack* stack = Layer({0, 5, 10}, {brow}, true);
  CAnimTrackBlendshape* track = Track(brow, stack);
  Key(track, 0, 0.f, 0.25f);
  Key(track, 1, 0.f, 1.f);
  track->SetTangentOutType(0, 14, 5);
  // A document always holds the default cameras and a current character, as a new document has
  // them; a scene without them would gain them on load.
  _scene->CreateLayouts();
  _scene->SetCurrentCharacter(_character);
  Finalize("Keys");
  const QByteArray saved = SaveBytes();
  CScene* loaded = LoadBytes(saved);
  ASSERT_NE(loaded, nullptr);
  // The document read back saves to the very bytes it was read from, again and again.
  const QByteArray once = SaveBytes(loaded);
  EXPECT_EQ(once, saved);
  EXPECT_EQ(SaveBytes(LoadBytes(once)), once);
  std::vector<CAnimTrackBlendshape*> tracks;
  loaded->GetChildrenOfKindRec(tracks);
  CAnimTrackBlendshape* read = nullptr;
  for (CAnimTrackBlendshape* t : tracks)
    if (t->GetAnimStack() && t->GetAnimStack()->GetTimeArraySize() == 3) read = t;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetKeyValues(1), (std::vector<float>{0.f, 1.f}));
  EXPECT_EQ(read->GetTangentOutType(0, 14), 5);
  ASSERT_NE(read->GetCache(read->GetAnimStack()), nullptr);
  EXPECT_EQ(read->GetInterpolValue(read->GetAnimStack(), 3).GetValue(1), 0.25f);
}

}  // namespace
