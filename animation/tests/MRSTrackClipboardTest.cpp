// Clipboard pastes of a move/rotate/scale track: a copied frame pasted onto selected keys or onto
// keys after a position, with the track's channels, the element's space and the layer's closing
// entry; and the track's merge record.

#include "animation/ClipboardData.h"
#include "animation/NodeMergeInfo.h"
#include "animation/StackKeyOperationsData.h"
#include "animation/tests/StackKeyOperationsFixture.h"
#include "objectmodel/AccessorBase.h"

#include <memory>

namespace {

using layerkeystest::LayerKeysFixture;

class MRSTrackClipboardTest : public LayerKeysFixture {
 protected:
  void SetUp() override {
    LayerKeysFixture::SetUp();
    _layer = NewLayer({0, 10, 20, 30});
    _track = NewTrack(_layer, _hand);
    // Key 0 in the prop's space, key 1 turned and scaled, key 2 plain.
    SetSpace(_track, 0, _prop);
    _track->GetKeyMRS(1)->SetMRS(
        CMRSKey(Vec3f(10.f, 4.f, 0.f), glm::angleAxis(0.8f, Vec3f(0.f, 1.f, 0.f)), Vec3f(2.f, 1.f, 1.f)));
    _track->GetKeyMRS(2)->SetMRS(
        CMRSKey(Vec3f(-3.f, 0.f, 1.f), glm::angleAxis(0.3f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f, 3.f, 1.f)));
    _track->CleanCache();
    Finalize("Layer");
  }
  // The clipboard data of a copy of the hand at `frame`, with `mask` as its copied channels.
  void CopyAt(CClipboard::ObjectKeyData& data, int frame, unsigned mask) {
    data.channelMask = mask;
    _hand->CopyClipboardKeyData(data, CClipboard::KeyData(), {}, _track, _layer, frame);
  }
  CMRSKey KeyOf(uint32_t key) const { return _track->GetKeyMRS(key)->GetMRS(); }

  CAnimStack* _layer = nullptr;
  CAnimTrackMRS* _track = nullptr;
};

// Copied at 5 and pasted into key 2 with all channels: key 2 holds frame 5's value and space. With
// 0x7 only the translation changes. The closing entry is never pasted onto, even when selected.
TEST_F(MRSTrackClipboardTest, ACopiedFramePastesItsValueAndSpaceOntoSelectedKeys) {
  const CMRSKey frame5 = *_track->GetInterpolValue(_layer, 5);
  const CMRSKey before2 = KeyOf(2);
  const CMRSKey closing = KeyOf(3);
  ASSERT_FALSE(CMRSKey::IsEqual(frame5, before2));

  CClipboard::ObjectKeyData translation;
  CopyAt(translation, 5, TrackTypeMRS::TranslateXYZ);
  ASSERT_EQ(translation.GetElementCount(), 1u);
  EXPECT_EQ(translation.kind, 0u);
  _track->PasteKeyCurrentStack(translation, _hand, {0, 0, 1, 1});
  EXPECT_TRUE(keymathtest::Vec3Near(frame5.GetTranslation(), KeyOf(2).GetTranslation(), 1e-5f));
  EXPECT_TRUE(keymathtest::RotationNear(before2.rotation, KeyOf(2).rotation, 1e-5f));
  EXPECT_TRUE(keymathtest::Vec3Near(before2.GetScale(), KeyOf(2).GetScale(), 1e-5f));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(3), closing));

  CClipboard::ObjectKeyData all;
  CopyAt(all, 5, TrackTypeMRS::AllTracksMRS);
  _track->PasteKeyCurrentStack(all, _hand, {0, 0, 1, 1});
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(2), frame5));
  EXPECT_EQ(SpaceOf(_track, 2), _prop);
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(3), closing));
  EXPECT_EQ(SpaceOf(_track, 3), nullptr);
  Finalize("Paste");
  Undo(_character);
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(2), before2));
  EXPECT_EQ(SpaceOf(_track, 2), nullptr);
}

// One element goes onto every selected key; several go onto the selected keys in order until they
// run out; a mask without any of the track's channels pastes nothing.
TEST_F(MRSTrackClipboardTest, ElementsAreSharedOrDealtInOrder) {
  SetMemberValue(_track, CAnimTrackBase::__ChannelMask,
                 uint32_t(TrackTypeMRS::TranslateXYZ | TrackTypeMRS::RotateXYZ));
  const CMRSKey key0 = KeyOf(0);
  const CMRSKey key1 = KeyOf(1);
  const CMRSKey key2 = KeyOf(2);

  CClipboard::ObjectKeyData scale;
  CopyAt(scale, 10, TrackTypeMRS::ScaleXYZ);
  _track->PasteKeyCurrentStack(scale, _hand, {1, 1, 1, 0});
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(0), key0));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(2), key2));

  CClipboard::ObjectKeyData one;
  CopyAt(one, 20, TrackTypeMRS::TranslateXYZ);
  _track->PasteKeyCurrentStack(one, _hand, {1, 1, 0, 0});
  EXPECT_FLOAT_EQ(KeyOf(0).translationX, -3.f);
  EXPECT_FLOAT_EQ(KeyOf(1).translationX, -3.f);

  _track->GetKeyMRS(1)->SetMRS(key1);
  CClipboard::ObjectKeyData two;
  two.channelMask = TrackTypeMRS::TranslateXYZ;
  _hand->CopyClipboardKeyData(two, CClipboard::KeyData{{1, 2}}, {0, 1, 1, 0}, _track, _layer, 0);
  ASSERT_EQ(two.GetElementCount(), 2u);
  _track->PasteKeyCurrentStack(two, _hand, {1, 0, 1, 1});
  EXPECT_FLOAT_EQ(KeyOf(0).translationX, 10.f);
  EXPECT_FLOAT_EQ(KeyOf(2).translationX, -3.f);

  // After a position: one key per element, then the pasting stops; the mask applies as given.
  std::vector<unsigned> pasted;
  _track->PasteKeyDataAfter(_hand, _layer, _hand, pasted, two, TrackTypeMRS::AllTracksMRS, 0, 3);
  EXPECT_EQ(pasted, (std::vector<unsigned>{0, 1}));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(0), key1));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(1), key2));
}

// Copied keys carry their own spaces (none for the parent's); an element whose space belongs to
// another document leaves the key's space as it is.
TEST_F(MRSTrackClipboardTest, CopiedKeysKeepTheirSpacesButNotAnotherDocuments) {
  SetSpace(_track, 1, _hip);
  CClipboard::ObjectKeyData data;
  data.channelMask = TrackTypeMRS::AllTracksMRS;
  _hand->CopyClipboardKeyData(data, CClipboard::KeyData{{0, 1, 2}}, {1, 1, 1, 1}, _track, _layer, 0);
  ASSERT_EQ(data.GetElementCount(), 3u);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementMRS*>(data.GetElement(0))->space, _prop);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementMRS*>(data.GetElement(1))->space, nullptr);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementMRS*>(data.GetElement(2))->space, nullptr);

  CScene* elsewhere = NewScene();
  CCharacter* stranger = NewCharacter("Étranger", elsewhere);
  CClipboard::ObjectKeyData foreign;
  foreign.channelMask = TrackTypeMRS::AllTracksMRS;
  auto* element = new ObjectKeyDataElementMRS;
  element->value = CMRSKey(Vec3f(7.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  element->space = stranger;
  foreign.AddElement(element);
  _track->PasteKeyCurrentStack(foreign, _hand, {1, 0, 0, 0});
  EXPECT_EQ(SpaceOf(_track, 0), _prop);
  EXPECT_FLOAT_EQ(KeyOf(0).translationX, 7.f);
}

// Data without elements pastes the key of the copied matrix relative to the object's useful local
// key, in the parent's space, both onto selected keys and after a position.
TEST_F(MRSTrackClipboardTest, DataWithoutElementsPastesTheCopiedMatrix) {
  CClipboard::ObjectKeyData data;
  data.channelMask = TrackTypeMRS::AllTracksMRS;
  data.matrix = glm::translate(Mat4f(1.f), Vec3f(1.f, 2.f, 3.f));
  CMRSKey expected;
  CMRSKey::ComputeKey(expected, data.matrix, _hand->GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  ASSERT_TRUE(keymathtest::Vec3Near(Vec3f(1.f, 2.f, 3.f), expected.GetTranslation(), 1e-5f));

  _track->PasteKeyCurrentStack(data, _hand, {1, 0, 1, 0});
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(0), expected));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(2), expected));
  EXPECT_EQ(SpaceOf(_track, 0), nullptr);

  std::vector<unsigned> pasted;
  _track->PasteKeyDataAfter(_hand, _layer, _hand, pasted, data, TrackTypeMRS::AllTracksMRS, 1, 1);
  EXPECT_EQ(pasted, (std::vector<unsigned>{1}));
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(1), expected));
}

TEST_F(MRSTrackClipboardTest, TheMergeRecordStartsEmptyWithTheMask) {
  NodeMergeInfo* info = nullptr;
  _track->Mixer_CreateNodeMergeInfo(info, 0x3F);
  std::unique_ptr<NodeMergeInfo> owned(info);
  ASSERT_NE(dynamic_cast<NodeMergeInfoMRS*>(info), nullptr);
  EXPECT_EQ(info->channelMask, 0x3Fu);
  EXPECT_TRUE(info->keys.empty());
}

}  // namespace
