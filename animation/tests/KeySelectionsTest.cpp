// The key selections of layers and tracks: how their arrays follow insertions, removals and both
// kinds of reorder of the keys they select, how they size themselves when first given a parent and
// when loaded, what a hierarchy copy and the document's modified state make of them, and the
// channel queries of a track's selection.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackExtraInfo.h"
#include "animation/AnimTrackMRS.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Masks = CAnimTrackSelection::Masks;
using MaskList = std::vector<Masks>;

class KeySelectionsTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 1.f, 0.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip});
    Finalize("Build");
  }

  CAnimStackSelection* StackSelection(const Bytes& bytes) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_stack);
    selection->SetSelectionArray(bytes);
    Finalize("Stack selection");
    return selection;
  }
  CAnimTrackSelection* TrackSelection(const MaskList& masks) {
    auto* selection = CAnimTrackSelection::Create_();
    selection->SetParent(Track());
    selection->SetSelectionArray(masks);
    Finalize("Track selection");
    return selection;
  }
  CAnimTrackMRS* Track() const { return TrackIn(_stack, _hip); }
  // The first layer of `scene` that has a key selection, and that selection.
  static CAnimStack* SelectedLayer(const CScene* scene, CAnimStackSelection*& selection) {
    std::vector<CAnimStack*> layers;
    scene->GetChildrenOfKindRec(layers);
    for (CAnimStack* layer : layers) {
      selection = static_cast<CAnimStackSelection*>(layer->GetChild(CAnimStackSelection::ClassReg()));
      if (selection) return layer;
    }
    return nullptr;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

TEST_F(KeySelectionsTest, InsertedAndRemovedKeysAreFollowedWithinTheArray) {
  CAnimStackSelection* selection = StackSelection({1, 0, 1, 0});
  _stack->TimeArrayAddKey(2, 3);
  Finalize("Insert");
  EXPECT_EQ(selection->GetSelectionArray(), (Bytes{1, 0, 0, 0, 0, 1, 0}));
  Undo(_stack);
  EXPECT_EQ(selection->GetSelectionArray(), (Bytes{1, 0, 1, 0}));

  const struct {
    uint32_t index, count;
    Bytes expected;
  } removals[] = {
      {2, 5, {1, 0}},        // only the entries that exist go
      {4, 1, {1, 0, 1, 0}},  // at or past the end nothing changes
      {9, 2, {1, 0, 1, 0}},
      {1, 0, {1, 0, 1, 0}},
  };
  for (const auto& c : removals) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.count);
    selection->SetSelectionArray({1, 0, 1, 0});
    selection->OnDepRemove(_stack, CAnimStack::__TimeArray, c.index, c.count);
    Finalize("Remove");
    EXPECT_EQ(selection->GetSelectionArray(), c.expected);
  }
  selection->SetSelectionArray({1, 0, 1, 0});
  // Past the end, new entries are appended.
  selection->OnDepAdd(_stack, CAnimStack::__TimeArray, 40, 2);
  EXPECT_EQ(selection->GetSelectionArray(), (Bytes{1, 0, 1, 0, 0, 0}));
}

// Both selection kinds, with a, b, c as distinct entries: the scatter moves entry i to order[i],
// the gather makes entry i a copy of entry sources[i] and takes the size of `sources`; a source
// past the old entries gives an unselected entry.
TEST_F(KeySelectionsTest, ScatterAndGatherReorders) {
  const struct {
    bool gather;
    std::vector<uint32_t> permutation;
    std::vector<int> expected;  // 0 a, 1 b, 2 c, -1 cleared
  } cases[] = {
      {false, {2, 0, 1}, {1, 2, 0}},      {true, {2, 0, 1}, {2, 0, 1}},
      {true, {0, 0, 1, 2}, {0, 0, 1, 2}}, {true, {1}, {1}},
      {true, {2, 7, 0}, {2, -1, 0}},
  };
  const Bytes byteValues = {1, 2, 3};
  const MaskList maskValues = {{0x1, 0, 0}, {0, 0x20, 0}, {0, 0, 0x100}};
  _stack->TimeArrayResize(3);
  Finalize("Three entries");
  CAnimStackSelection* stackSelection = StackSelection(byteValues);
  CAnimTrackSelection* trackSelection = TrackSelection(maskValues);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.gather ? "gather" : "scatter") << " of " << c.permutation.size());
    stackSelection->SetSelectionArray(byteValues);
    trackSelection->SetSelectionArray(maskValues);
    if (c.gather) {
      stackSelection->OnDepReorderRCP(_stack, CAnimStack::__TimeArray, c.permutation);
      trackSelection->OnDepReorderRCP(Track(), CAnimTrackBase::__KeyList, c.permutation);
    } else {
      stackSelection->OnDepReorder(_stack, CAnimStack::__TimeArray, c.permutation);
      trackSelection->OnDepReorder(Track(), CAnimTrackBase::__KeyList, c.permutation);
    }
    Finalize("Reorder");
    Bytes bytes;
    MaskList masks;
    for (int source : c.expected) {
      bytes.push_back(source < 0 ? 0 : byteValues[static_cast<size_t>(source)]);
      masks.push_back(source < 0 ? Masks{} : maskValues[static_cast<size_t>(source)]);
    }
    EXPECT_EQ(stackSelection->GetSelectionArray(), bytes);
    EXPECT_EQ(trackSelection->GetSelectionArray(), masks);
  }
}

// The layer's own reorder after a key move reaches the selection through the dependency.
TEST_F(KeySelectionsTest, TheLayersReorderCarriesTheSelection) {
  CAnimStackSelection* stackSelection = StackSelection({0, 1, 0, 0});
  CAnimTrackSelection* trackSelection = TrackSelection({{}, {0x2, 0, 0}, {}, {}});
  _stack->TimeArrayReorderRCP({2, 1, 0, 3});
  Finalize("Reorder");
  EXPECT_EQ(stackSelection->GetSelectionArray(), (Bytes{0, 1, 0, 0}));
  _stack->TimeArrayReorderRCP({1, 0, 2, 3});
  Finalize("Reorder");
  EXPECT_EQ(stackSelection->GetSelectionArray(), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(trackSelection->GetSelectionArray(), (MaskList{{0x2, 0, 0}, {}, {}, {}}));
}

TEST_F(KeySelectionsTest, FirstParentingSizesTheArrayToTheKeys) {
  // A layer selection keeps its bytes and is padded with unselected ones (or cut).
  const struct {
    Bytes before, after;
  } stackCases[] = {{{}, {0, 0, 0, 0}}, {{1, 1}, {1, 1, 0, 0}}, {{1, 0, 1, 1, 1, 1}, {1, 0, 1, 1}}};
  for (const auto& c : stackCases) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetSelectionArray(c.before);
    selection->SetParent(_stack);
    EXPECT_EQ(selection->GetSelectionArray(), c.after);
    selection->SetParent(nullptr);
    selection->Destroy();
    Finalize("Round");
  }
  // A track selection of the right size keeps its entries; any other size is cleared whole.
  const Masks a{0x1, 0x2, 0x4};
  const struct {
    MaskList before, after;
  } trackCases[] = {
      {{}, MaskList(4)},
      {{a, a, a, a}, {a, a, a, a}},
      {{a, a}, MaskList(4)},
      {{a, a, a, a, a}, MaskList(4)},
  };
  for (const auto& c : trackCases) {
    auto* selection = CAnimTrackSelection::Create_();
    selection->SetSelectionArray(c.before);
    selection->SetParent(Track());
    EXPECT_EQ(selection->GetSelectionArray(), c.after);
    selection->SetParent(nullptr);
    selection->Destroy();
    Finalize("Round");
  }
}

TEST_F(KeySelectionsTest, ChannelQueriesSeeTheTangentParts) {
  const struct {
    MaskList masks;
    uint32_t any;
    bool rotation;  // IsAnySelected(0x38)
  } cases[] = {
      {{}, 0, false},
      {MaskList(4), 0, false},
      {{{}, {0, 0x10, 0}, {}, {}}, 0x10, true},  // a rotation channel of a tangent handle
      {{{}, {}, {}, {0, 0, 0x20}}, 0x20, true},
      {{{0x1, 0, 0}, {0x2, 0, 0x4}, {}, {}}, 0x7, false},
      {{{0x8, 0, 0}, {}, {}, {0, 0x1, 0}}, 0x9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.any);
    CAnimTrackSelection* selection = TrackSelection(c.masks);
    EXPECT_EQ(selection->GetAnySelectedMask(), c.any);
    EXPECT_EQ(selection->IsAnySelected(0x38), c.rotation);
    selection->SetParent(nullptr);
    selection->Destroy();
    Finalize("Drop");
  }
}

TEST_F(KeySelectionsTest, HierarchyCopiesLeaveSelectionsOutAndSelectingIsNoEdit) {
  StackSelection({0, 1, 0, 0});
  TrackSelection({{}, {0x1, 0, 0}, {}, {}});
  auto* extra = Make<CAnimTrackExtraInfo>("Extra", Track());
  Finalize("Extra");
  ASSERT_NE(extra, nullptr);

  auto* copy = static_cast<CAnimStack*>(_stack->CopyHierarchy(_animation));
  Finalize("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  CAnimTrackMRS* copiedTrack = TrackIn(copy, _hip);
  ASSERT_NE(copiedTrack, nullptr);
  EXPECT_EQ(copiedTrack->GetChild(CAnimTrackSelection::ClassReg()), nullptr);
  // Extra track data is ordinary data and goes with the copy.
  EXPECT_NE(copiedTrack->GetChild(CAnimTrackExtraInfo::ClassReg()), nullptr);

  // Both show the same name to the user; their classes stay apart.
  EXPECT_EQ(CAnimStackSelection::ClassReg()->GetDisplayName(), QStringLiteral("AnimStackSelection"));
  EXPECT_EQ(CAnimTrackSelection::ClassReg()->GetDisplayName(), QStringLiteral("AnimStackSelection"));
  EXPECT_EQ(_stack->GetChild(CAnimTrackSelection::ClassReg()), nullptr);

  const QByteArray saved = SaveBytes();
  ASSERT_FALSE(saved.isEmpty());
  CScene* loaded = LoadBytes(saved);
  ASSERT_NE(loaded, nullptr);
  CFileObject* document = loaded->GetFileRoot<CFileObject>();
  ASSERT_FALSE(document->IsModified());
  CAnimStackSelection* selection = nullptr;
  ASSERT_NE(SelectedLayer(loaded, selection), nullptr);
  selection->SetSelectionArray({1, 1, 1, 1});
  Finalize("Select");
  EXPECT_FALSE(document->IsModified());
}

TEST_F(KeySelectionsTest, SavedSelectionsComeBackAndShortOnesAreSizedToTheirKeys) {
  const Masks a{0x1, 0x10, 0};
  CAnimStackSelection* stackSelection = StackSelection({0, 1, 0, 1});
  CAnimTrackSelection* trackSelection = TrackSelection({{}, a, {}, a});
  {
    CScene* loaded = LoadBytes(SaveBytes());
    ASSERT_NE(loaded, nullptr);
    CAnimStackSelection* stackCopy = nullptr;
    ASSERT_NE(SelectedLayer(loaded, stackCopy), nullptr);
    EXPECT_EQ(stackCopy->GetSelectionArray(), (Bytes{0, 1, 0, 1}));
  }
  // Arrays out of step with their keys (an older or damaged file) come back at the keys' length.
  stackSelection->SetSelectionArray({1, 1});
  trackSelection->SetSelectionArray({a, a, a, a, a, a});
  Finalize("Out of step");
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  CAnimStackSelection* stackCopy = nullptr;
  const CAnimStack* layer = SelectedLayer(loaded, stackCopy);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(stackCopy->GetSelectionArray(), (Bytes{1, 1, 0, 0}));
  ASSERT_FALSE(layer->GetTrackList()->empty());
  const CAnimTrackBase* track = layer->GetTrackList()->front();
  auto* trackCopy = static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()));
  ASSERT_NE(trackCopy, nullptr);
  EXPECT_EQ(trackCopy->GetSelectionArray(), (MaskList{a, a, a, a}));
}

}  // namespace
