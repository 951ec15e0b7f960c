// Move/rotate/scale tracks in a layer of a real character: their lists follow the time array,
// their keys and tangent modes, channel edits, spaces, and damaged documents.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListMRS.h"
#include "animation/tests/ArrayDepRecorder.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// A 3D object keyed on rotation only, with clamped tangents by default.
class CRotationOnlyForTest : public CObject3D {
  POM_DATA_OBJECT(CRotationOnlyForTest)

 public:
  void UpdateAvailableTrackMask(uint32_t& mask) const override { mask &= TrackTypeMRS::RotateXYZ; }
  int GetDefaultTangentType() const override { return CTangentInfo::Clamped; }
};
POM_DATA_OBJECT_CLASS(CRotationOnlyForTest, CObject3D, "RotationOnlyForTest", 0, "");

namespace {

using keymathtest::RotationNear;
using keymathtest::Vec3Near;

class AnimTrackTest : public scenetest::SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Héros");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    int index = -1;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
    _hipTrack = NewTrack(_hip);
    _kneeTrack = NewTrack(_knee);
    SetTimes({0, 10, 20});
    Finalize("Build");
  }

  CAnimTrackMRS* NewTrack(CObject3D* target, CAnimStack* stack = nullptr) {
    CAnimTrackMRS* track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(stack ? stack : _stack, target);
    return track;
  }
  void SetTimes(const std::vector<int32_t>& times) {
    _stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) _stack->TimeArraySetKeyTime(i, times[i]);
  }
  static void ExpectListsOf(const CAnimTrackMRS* track, size_t count) {
    EXPECT_EQ(track->GetKeyList().size(), count);
    EXPECT_EQ(track->GetTInList().size(), count);
    EXPECT_EQ(track->GetTOutList().size(), count);
    EXPECT_EQ(track->GetTangentInfoArray().size(), count);
    for (uint32_t i = 0; i < track->GetKeyCount(); ++i) {
      ASSERT_NE(track->GetKeyMRS(i), nullptr) << i;
      EXPECT_EQ(track->GetKeyMRS(i)->GetTrackMRS(), track) << i;
      ASSERT_NE(track->GetTInKey(i), nullptr) << i;
      ASSERT_NE(track->GetTOutKey(i), nullptr) << i;
      ASSERT_NE(track->GetTangentInfoList(i), nullptr) << i;
      EXPECT_EQ(track->GetTangentInfoList(i)->GetChannelCount(), 9u) << i;
    }
  }
  // The tracks of the animation "Walk" in `scene`, in child order.
  static std::vector<CAnimTrackMRS*> WalkTracks(CScene* scene) {
    std::vector<CAnimation*> animations;
    if (scene) scene->GetChildrenOfKindRec(animations);
    std::vector<CAnimTrackMRS*> tracks;
    for (CAnimation* animation : animations)
      if (animation->GetName().GetName() == QStringLiteral("Walk")) animation->GetChildrenOfKindRec(tracks);
    return tracks;
  }
  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CAnimTrackMRS* _hipTrack = nullptr;
  CAnimTrackMRS* _kneeTrack = nullptr;
};

TEST_F(AnimTrackTest, ANewTrackHasAKeyPerTimeEntry) {
  EXPECT_EQ(_hipTrack->GetName().GetName(), QStringLiteral("Track"));
  EXPECT_EQ(_hipTrack->GetTarget(), _hip);
  EXPECT_EQ(_hipTrack->GetAnimStack(), _stack);
  EXPECT_EQ(_hipTrack->GetChannelMask(), TrackTypeMRS::AllTracksMRS);
  ExpectListsOf(_hipTrack, 3);
  EXPECT_EQ(_hipTrack->GetTangentInType(0, 0), CTangentInfo::Spline);
  EXPECT_TRUE(_hipTrack->IsTangentUnified(2, 8));

  // A target that narrows the channels and prefers clamped tangents.
  auto* dial = Make<CRotationOnlyForTest>("Dial", _character);
  CAnimTrackMRS* track = NewTrack(dial);
  EXPECT_EQ(track->GetChannelMask(), TrackTypeMRS::RotateXYZ);
  ExpectListsOf(track, 3);
  for (uint32_t key = 0; key < 3; ++key)
    for (const CTangentInfo& info : track->GetTangentInfoList(key)->TangentInfoChannels)
      EXPECT_EQ(info.TangentMode, 0x133u);
  // Re-initialising creates nothing but re-attaches the keys and rewrites the default types.
  const CKeyBase* first = track->GetKey(0);
  track->SetTangentUnified(0, 1, false);
  track->SetTangentInType(0, 1, CTangentInfo::Linear);
  track->InitListsOrNotAndSetDefaultValues(false, 0, 3);
  EXPECT_EQ(track->GetKey(0), first);
  EXPECT_EQ(track->GetTangentInfoList(0)->TangentInfoChannels[1].TangentMode, 0x33u);
}

// Time-array edits reach the four lists of every track: insertion, removal by mask (one reorder,
// then one removal at the tail), and a longer reorder table.
TEST_F(AnimTrackTest, ListsFollowTheTimeArray) {
  const CKeyBase* oldKeys[3] = {_hipTrack->GetKey(0), _hipTrack->GetKey(1), _hipTrack->GetKey(2)};
  EXPECT_EQ(_stack->TimeArrayAddKey(1, 2), 1u);
  for (CAnimTrackMRS* track : {_hipTrack, _kneeTrack}) ExpectListsOf(track, 5);
  EXPECT_EQ(_hipTrack->GetKey(0), oldKeys[0]);
  EXPECT_EQ(_hipTrack->GetKey(3), oldKeys[1]);
  EXPECT_EQ(_hipTrack->GetKey(4), oldKeys[2]);

  _stack->TimeArrayRemoveKey(std::vector<uint8_t>{0, 1, 0, 1, 0});
  for (CAnimTrackMRS* track : {_hipTrack, _kneeTrack}) ExpectListsOf(track, 3);
  EXPECT_EQ(_hipTrack->GetKey(0), oldKeys[0]);
  EXPECT_EQ(_hipTrack->GetKey(2), oldKeys[2]);

  // A longer table: a position named twice gets a copy, the last one the key itself.
  _stack->TimeArrayReorderRCP({2, 0, 1, 1});
  for (CAnimTrackMRS* track : {_hipTrack, _kneeTrack}) ExpectListsOf(track, 4);
  EXPECT_EQ(_hipTrack->GetKey(0), oldKeys[2]);
  EXPECT_NE(_hipTrack->GetKey(2), _hipTrack->GetKey(3));

  // Four entries and the mask {0, 1, 0, 1}: the key list passes one reorder, then a removal of 2
  // at 2, on to its own dependants (the track selections).
  CArrayDepRecorder* recorder = CArrayDepRecorder::Create_();
  _kneeTrack->RegisterKeyListDepInTrack(recorder);
  const CKeyBase* kept = _kneeTrack->GetKey(2);
  _stack->TimeArrayRemoveKey(std::vector<uint8_t>{0, 1, 0, 1});
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"reorder 0 2 1 3", "remove 2 2"}));
  EXPECT_EQ(_kneeTrack->GetKey(1), kept);
  for (CAnimTrackMRS* track : {_hipTrack, _kneeTrack}) ExpectListsOf(track, 2);
  _kneeTrack->UnregisterKeyListDepInTrack(recorder);
  recorder->Destroy();

  _stack->TimeArrayRemoveKey(1, 10);
  for (CAnimTrackMRS* track : {_hipTrack, _kneeTrack}) ExpectListsOf(track, 1);
}

TEST_F(AnimTrackTest, TangentModesByKeyAndChannel) {
  _hipTrack->SetTangentOutType(1, 3, CTangentInfo::Stepped);
  _hipTrack->SetTangentInType(1, 3, CTangentInfo::Linear);
  EXPECT_EQ(_hipTrack->GetTangentInType(1, 3), CTangentInfo::Linear);
  EXPECT_EQ(_hipTrack->GetTangentOutType(1, 3), CTangentInfo::Stepped);
  EXPECT_TRUE(_hipTrack->IsTangentUnified(1, 3));
  // Outside the nine channels: no type, not unified, nothing written.
  EXPECT_EQ(_hipTrack->GetTangentInType(1, 9), CAnimTrackBase::NoTangentType);
  EXPECT_EQ(_hipTrack->GetTangentOutType(1, 9), CAnimTrackBase::NoTangentType);
  EXPECT_FALSE(_hipTrack->IsTangentUnified(1, 9));
  _hipTrack->SetTangentType(1, 9, CTangentInfo::Linear, true);
  _hipTrack->SetTangentUnified(1, 9, true);

  // The move/rotate/scale track knows channels 0 to 8 only: the angle flags select none.
  std::set<unsigned> indices;
  _hipTrack->GetChannelIndicesFromChannelFlag(indices, true, TrackTypeIK_RF::AllTracksAngle);
  EXPECT_TRUE(indices.empty());
  _hipTrack->GetChannelIndicesFromChannelFlag(indices, false, 0x141);
  EXPECT_EQ(indices, (std::set<unsigned>{0, 6, 8}));
  EXPECT_EQ(_hipTrack->GetChannelGroupIndex(4), 1u);
  EXPECT_EQ(_hipTrack->GetChannelGroupIndex(9), 3u);

  unsigned entries[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  _hipTrack->ModifyCurveboardDisplayContextMenu(entries, 4, 0);
  EXPECT_EQ(entries[0], 0xFFFFFFFEu);
  EXPECT_EQ(entries[1], 0xFFFFFFFEu);
  EXPECT_EQ(entries[7], 0xFFFFFFFEu);
  unsigned translation[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  _hipTrack->SetTangentUnified(0, 0, false);
  _hipTrack->ModifyCurveboardDisplayContextMenu(translation, 0, 0);
  EXPECT_EQ(translation[0], 842u);
  EXPECT_EQ(translation[1], 2u);
}

TEST_F(AnimTrackTest, ChannelEditsOfOneKey) {
  CKeyMRS* key = _hipTrack->GetKeyMRS(1);
  key->SetMRS(
      CMRSKey(Vec3f(1.f, 2.f, 3.f), glm::normalize(Quatf(0.9f, 0.3f, 0.1f, 0.f)), Vec3f(2.f, 3.f, 4.f)));

  _hipTrack->SetValue(1, TrackTypeMRS::TranslateY | TrackTypeMRS::ScaleZ, 7.f);
  EXPECT_TRUE(Vec3Near(Vec3f(1.f, 7.f, 3.f), key->GetMRS().GetTranslation(), 1e-5f));
  EXPECT_TRUE(Vec3Near(Vec3f(2.f, 3.f, 7.f), key->GetMRS().GetScale(), 1e-5f));

  _hipTrack->SetValue(1, TrackTypeMRS::RotateXYZ, 90.f);
  EXPECT_TRUE(RotationNear(CMRSKey::BuildFromChannelValues({0, 0, 0, 90, 90, 90, 1, 1, 1}).rotation,
                           key->GetMRS().rotation, 1e-5f));

  // Disabling scale X gives every key the bind value first.
  _hipTrack->EnableOrDisableChannel(false, TrackTypeMRS::ScaleX);
  EXPECT_FLOAT_EQ(key->GetMRS().scaleX, 1.f);
  EXPECT_FLOAT_EQ(key->GetMRS().scaleZ, 7.f);
  EXPECT_EQ(_hipTrack->GetChannelMask(), TrackTypeMRS::AllTracksMRS & ~TrackTypeMRS::ScaleX);
  _hipTrack->EnableOrDisableChannel(true, TrackTypeMRS::ScaleX);
  EXPECT_EQ(_hipTrack->GetChannelMask(), TrackTypeMRS::AllTracksMRS);

  // Resetting a channel also clears the key's space.
  key->SetSpace(_knee);
  _hipTrack->ResetValue(1, TrackTypeMRS::TranslateXYZ);
  EXPECT_TRUE(Vec3Near(Vec3f(0.f), key->GetMRS().GetTranslation(), 1e-6f));
  EXPECT_FLOAT_EQ(key->GetMRS().scaleZ, 7.f);
  EXPECT_EQ(key->GetSpace(), nullptr);

  std::vector<float> values;
  _hipTrack->ConvertKeyToChannelValues(1, values);
  ASSERT_EQ(values.size(), 9u);
  values[0] = -4.f;
  _hipTrack->BuildKeyFromChannelValues(1, values);
  EXPECT_FLOAT_EQ(key->GetMRS().translationX, -4.f);
}

// A key in its object's parent space never names it.
TEST_F(AnimTrackTest, ASpaceThatIsTheParentIsLeftEmpty) {
  CKeyMRS* key = _kneeTrack->GetKeyMRS(0);
  key->SetSpace(_hip);
  EXPECT_EQ(key->GetSpace(), nullptr);
  key->SetSpace(_character);
  EXPECT_EQ(key->GetSpace(), _character);
  EXPECT_EQ(_kneeTrack->GetSpaceFromIndex(0), _character);
  key->SetSpace(_hip);
  EXPECT_EQ(key->GetSpace(), nullptr);
  EXPECT_EQ(_kneeTrack->GetSpaceFromIndex(0), _hip);
}

// Each frame's space is the last key's at or before it; a looping layer wraps.
TEST_F(AnimTrackTest, SpacesByFrame) {
  CObject3D* const a = _character;
  CObject3D* const b = _knee;
  const std::vector<CObject3D*> frames = CAnimTrackMRS::SpaceFrames(11, {0, 10, 20}, false, {a, b});
  ASSERT_EQ(frames.size(), 11u);
  for (size_t f = 0; f < 10; ++f) EXPECT_EQ(frames[f], a) << f;
  EXPECT_EQ(frames[10], b);
  EXPECT_TRUE(CAnimTrackMRS::SpaceFrames(5, {0}, false, {a}) == std::vector<CObject3D*>(5, nullptr));
  EXPECT_EQ(CAnimTrackMRS::SpaceFrames(3, {0, 5}, false, {a}),
            (std::vector<CObject3D*>{a, nullptr, nullptr}));

  // Keys at 0, 10 and 20: 11 frames, 21 when looping; two entries make 1 frame, one none.
  EXPECT_EQ(_hipTrack->GetNbFrames(_stack), 11u);
  EXPECT_EQ(_hipTrack->GetNbFrames(nullptr), 0u);

  // Looping over 21 frames with the hip keyed in the knee's space at key 1.
  _stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  CKeyMRS* key = _hipTrack->GetKeyMRS(1);
  key->SetSpace(_knee);
  _hipTrack->CleanCache();
  EXPECT_EQ(_hipTrack->GetNbFrames(_stack), 21u);
  const struct {
    int frame;
    CObject3D* space;
  } cases[] = {{0, _character},  {9, _character}, {10, _knee},      {19, _knee},
               {20, _character}, {-1, _knee},     {25, _character}, {35, _knee}};
  for (const auto& c : cases) EXPECT_EQ(_hipTrack->GetSpaceFromFrame(c.frame), c.space) << c.frame;
  std::vector<CObject3D*> keySpaces;
  _hipTrack->GetSpaceByKeyIndexArray(keySpaces);
  EXPECT_EQ(keySpaces, (std::vector<CObject3D*>{nullptr, _knee}));
  _stack->TimeArrayResize(2);
  EXPECT_EQ(_hipTrack->GetNbFrames(_stack), 1u);
  _stack->TimeArrayResize(1);
  EXPECT_EQ(_hipTrack->GetNbFrames(_stack), 0u);
  // With no frame to read, every frame is in the parent's space.
  _hipTrack->CleanCache();
  EXPECT_EQ(_hipTrack->GetSpaceFromFrame(3), _character);
}

// Deleting a key's space leaves the key without space; deleting the target erases the track.
// Both are undone with their step.
TEST_F(AnimTrackTest, DeletedSpacesAndTargets) {
  auto* prop = Make<CJoint>("Prop", _character);
  Finalize("Prop");
  _hipTrack->GetKeyMRS(2)->SetSpace(prop);
  Finalize("Space");
  const QByteArray withProp = SaveBytes();
  prop->Erase();
  Finalize("Delete");
  EXPECT_EQ(_hipTrack->GetKeyMRS(2)->GetSpace(), nullptr);
  Undo(_hip);
  EXPECT_EQ(SaveBytes(), withProp);

  _knee->Erase();
  Finalize("Delete knee");
  std::vector<CAnimTrackMRS*> left;
  _stack->GetChildrenOfKindRec(left);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front()->GetTarget(), _hip);
  Undo(_hip);
  EXPECT_EQ(SaveBytes(), withProp);
}

// A full-strength override layer listed above hides edits of the same controller below it.
TEST_F(AnimTrackTest, AnOverridingLayerAboveGreysTheManipulator) {
  CAnimStack* lower = nullptr;
  int index = -1;
  CAnimStack::CreateMRSStack(lower, index, _animation);
  ASSERT_EQ(_animation->GetStackList().GetAt(0), _stack);
  CAnimTrackMRS* lowerHip = NewTrack(_hip, lower);
  CAnimTrackMRS* lowerProp = NewTrack(Make<CJoint>("Prop", _character), lower);
  EXPECT_EQ(lowerHip->GetKeyCount(), lower->GetTimeArraySize());
  _stack->CleanTrackList();
  lower->CleanTrackList();
  const struct {
    const char* name;
    float opacity;
    uint32_t flags;
    bool grey;
  } cases[] = {{"override", 1.f, CAnimStack::FlagVisible, true},
               {"almost opaque", 0.999995f, CAnimStack::FlagVisible, true},
               {"half", 0.5f, CAnimStack::FlagVisible, false},
               {"additive", 1.f, CAnimStack::FlagVisible | CAnimStack::FlagAdditive, false},
               {"hidden", 1.f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMemberValue(_stack, CAnimStack::__Opacity, c.opacity);
    SetMemberValue(_stack, CAnimStack::__Flags, c.flags);
    EXPECT_EQ(lowerHip->Spinner_MustGrayManipulator(), c.grey);
    EXPECT_FALSE(lowerProp->Spinner_MustGrayManipulator());  // no track of it above
    EXPECT_FALSE(_hipTrack->Spinner_MustGrayManipulator());  // nothing above the top layer
  }
}

// Copies of tracks own copies of the keys, which name the copied track, and the copied objects
// as spaces when those were copied too.
TEST_F(AnimTrackTest, CopiedTracksOwnTheirKeys) {
  _hipTrack->GetKeyMRS(1)->SetSpace(_knee);
  _hipTrack->SetValue(1, TrackTypeMRS::TranslateZ, 3.f);
  auto* copy = static_cast<CAnimStack*>(_stack->CopyHierarchy(_animation));
  ASSERT_NE(copy, nullptr);
  std::vector<CAnimTrackMRS*> tracks;
  copy->GetChildrenOfKindRec(tracks);
  ASSERT_EQ(tracks.size(), 2u);
  CAnimTrackMRS* hip = tracks[0]->GetTarget() == _hip ? tracks[0] : tracks[1];
  ExpectListsOf(hip, 3);
  EXPECT_NE(hip->GetKey(1), _hipTrack->GetKey(1));
  EXPECT_EQ(hip->GetKeyMRS(1)->GetSpace(), _knee);
  EXPECT_FLOAT_EQ(hip->GetKeyMRS(1)->GetMRS().translationZ, 3.f);

  // With the whole character copied, the space is the copied knee.
  auto* twin = static_cast<CCharacter*>(_character->CopyHierarchy(_scene));
  ASSERT_NE(twin, nullptr);
  std::vector<CAnimTrackMRS*> twinTracks;
  twin->GetChildrenOfKindRec(twinTracks);
  bool found = false;
  for (CAnimTrackMRS* track : twinTracks) {
    const CKeyMRS* key = track->GetKeyMRS(1);
    if (!key || !key->GetSpace()) continue;
    found = true;
    EXPECT_EQ(key->GetTrackMRS(), track);
    EXPECT_NE(key->GetSpace(), _knee);
    EXPECT_TRUE(twin->IsAncestor(key->GetSpace()));
    EXPECT_EQ(key->GetSpace()->GetName(), _knee->GetName());
  }
  EXPECT_TRUE(found);
}

// Track edits are one step each; undo and redo give back the saved bytes exactly.
TEST_F(AnimTrackTest, EditsUndoAndRedoToIdenticalBytes) {
  const struct {
    const char* name;
    void (*apply)(AnimTrackTest&);
  } edits[] = {
      {"Value",
       [](AnimTrackTest& t) {
         t._hipTrack->SetValue(1, TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleY, 30.f);
       }},
      {"Tangent",
       [](AnimTrackTest& t) {
         t._kneeTrack->SetTangentUnified(2, 1, false);
         t._kneeTrack->SetTangentOutType(2, 1, CTangentInfo::Linear);
       }},
      {"Disable",
       [](AnimTrackTest& t) { t._hipTrack->EnableOrDisableChannel(false, TrackTypeMRS::TranslateXYZ); }},
      {"Space", [](AnimTrackTest& t) { t._kneeTrack->GetKeyMRS(0)->SetSpace(t._character); }},
      {"Insert", [](AnimTrackTest& t) { t._stack->TimeArraySetKeyTime(t._stack->TimeArrayAddKey(1, 2), 4); }},
      {"Mask",
       [](AnimTrackTest& t) {
         t._stack->TimeArrayRemoveKey(std::vector<uint8_t>{0, 1, 0, 1, 0});
       }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    const QByteArray before = SaveBytes();
    if (std::string(edit.name) == "Space") {
      // A key change outside the time array goes through the track's key list accessor.
      CArrayAccessor<CSmartPointer<CKeyBase>> accessor(_kneeTrack, CAnimTrackBase::__KeyList);
      edit.apply(*this);
    } else {
      edit.apply(*this);
    }
    Finalize(edit.name);
    const QByteArray after = SaveBytes();
    ASSERT_NE(after, before);
    Undo(_hip);
    EXPECT_EQ(SaveBytes(), before);
    Redo(_hip);
    EXPECT_EQ(SaveBytes(), after);
  }
}

// Saved and loaded, tracks come back key for key; a track without tangent modes gets them.
TEST_F(AnimTrackTest, LoadedTracksAndTheTangentModeFixUp) {
  _hipTrack->SetValue(2, TrackTypeMRS::TranslateX, 5.f);
  _hipTrack->GetKeyMRS(1)->SetSpace(_knee);
  _kneeTrack->SetTangentOutType(1, 7, CTangentInfo::Stepped);
  Finalize("Edit");
  // Keys in spaces and tangent modes read back member for member, and a loaded document saves to
  // bytes that load and save again unchanged.
  CScene* again = LoadBytes(SaveBytes());
  ASSERT_NE(again, nullptr);
  const std::vector<CAnimTrackMRS*> loaded = WalkTracks(again);
  ASSERT_EQ(loaded.size(), 2u);
  for (size_t t = 0; t < 2; ++t) {
    const CAnimTrackMRS* original = t == 0 ? _hipTrack : _kneeTrack;
    const CAnimTrackMRS* back = loaded[t];
    SCOPED_TRACE(t);
    EXPECT_EQ(back->GetTarget()->GetName(), original->GetTarget()->GetName());
    EXPECT_EQ(back->GetChannelMask(), original->GetChannelMask());
    ASSERT_EQ(back->GetKeyCount(), original->GetKeyCount());
    for (uint32_t k = 0; k < back->GetKeyCount(); ++k) {
      const int key = static_cast<int>(k);
      EXPECT_EQ(back->GetKey(k)->SmartStructRegVirtual(), CKeyMRS::SmartStructReg());
      EXPECT_TRUE(CMRSKey::IsEqual(back->GetKeyMRS(k)->GetMRS(), original->GetKeyMRS(k)->GetMRS()));
      const CObject3D* space = original->GetKeyMRS(k)->GetSpace();
      ASSERT_EQ(back->GetKeyMRS(k)->GetSpace() != nullptr, space != nullptr);
      if (space) {
        EXPECT_EQ(back->GetKeyMRS(k)->GetSpace()->GetName(), space->GetName());
      }
      EXPECT_EQ(back->GetKeyMRS(k)->GetTrackMRS(), back);
      for (unsigned c = 0; c < 9; ++c) {
        EXPECT_EQ(back->GetTangentInType(key, c), original->GetTangentInType(key, c));
        EXPECT_EQ(back->GetTangentOutType(key, c), original->GetTangentOutType(key, c));
        EXPECT_EQ(back->IsTangentUnified(key, c), original->IsTangentUnified(key, c));
      }
    }
  }
  const QByteArray once = SaveBytes(again);
  EXPECT_EQ(SaveBytes(LoadBytes(once)), once);

  // Without tangent modes, a track gets them (and tangents) from its keys.
  {
    CArrayAccessor<CSmartPointer<CTangentInfoListBase>> accessor(_kneeTrack,
                                                                 CAnimTrackBase::__TangentInfoArray);
    accessor.Array().clear();
  }
  Finalize("Edit");
  const std::vector<CAnimTrackMRS*> tracks = WalkTracks(LoadBytes(SaveBytes()));
  ASSERT_EQ(tracks.size(), 2u);
  for (CAnimTrackMRS* track : tracks) {
    SCOPED_TRACE(track->GetTarget()->GetName().GetName().toStdString());
    ExpectListsOf(track, 3);
    for (uint32_t key = 0; key < 3; ++key) EXPECT_EQ(track->GetTangentInType(key, 5), CTangentInfo::Spline);
  }
  EXPECT_EQ(tracks[1]->GetTangentOutType(1, 7), CTangentInfo::Spline);
  CAnimTrackMRS* hip = tracks[0];
  EXPECT_FLOAT_EQ(hip->GetKeyMRS(2)->GetMRS().translationX, 5.f);
  ASSERT_NE(hip->GetKeyMRS(1)->GetSpace(), nullptr);
  EXPECT_EQ(hip->GetKeyMRS(1)->GetSpace()->GetName().GetName(), QStringLiteral("Knee"));
}

// A document whose track lists do not match the time array, whose tangent list is short, or whose
// key is of another family is refused whole, naming the track or the stored class.
TEST_F(AnimTrackTest, DamagedDocumentsFailToLoad) {
  Finalize("Edit");
  const auto damaged = [&](auto&& damage) {
    damage();
    Finalize("Damage");
    const QByteArray bytes = SaveBytes();
    Undo(_hip);
    return bytes;
  };
  ExpectLoadFails(
      damaged([&] {
        CArrayAccessor<CSmartPointer<CKeyBase>> keys(_kneeTrack, CAnimTrackBase::__KeyList);
        keys.Remove(2, 1);
      }),
      QStringLiteral("The track \"%1\" of the layer \"New Stack\" holds 2 entries in its \"KeyList\" for 3")
          .arg(_kneeTrack->GetName().GetName()));
  ExpectLoadFails(damaged([&] {
                    CArrayAccessor<CSmartPointer<CTangentInfoListBase>> lists(
                        _hipTrack, CAnimTrackBase::__TangentInfoArray);
                    lists.Remove(0, 1);
                  }),
                  QStringLiteral("holds 2 entries in its \"TangentInfoArray\" for 3"));
  ExpectLoadFails(damaged([&] {
                    CArrayAccessor<CSmartPointer<CTangentInfoListBase>> lists(
                        _hipTrack, CAnimTrackBase::__TangentInfoArray);
                    lists.Array()[1]->TangentInfoChannels.resize(8);
                  }),
                  QStringLiteral("holds a tangent list of 8 channels at entry 1, fewer than 9"));

  // A key stored as a tangent list, or as an unrelated struct: the file names classes that are
  // registered, but not as keys. Without tangent lists in the file, those classes have no layout
  // of their own in it.
  const QByteArray keysOnly = damaged([&] {
    std::vector<CAnimTrackBase*> tracks;
    _scene->GetChildrenOfKindRec(tracks);
    for (CAnimTrackBase* track : tracks) {
      CArrayAccessor<CSmartPointer<CTangentInfoListBase>> lists(track, CAnimTrackBase::__TangentInfoArray);
      lists.Array().clear();
    }
  });
  const auto renamed = [&](const QString& to) {
    const auto utf16 = [](const QString& text) {
      QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
      return data.append(2, '\0');
    };
    QByteArray bytes = keysOnly;
    EXPECT_EQ(bytes.count(utf16("class CKeyMRS")), 1);
    return bytes.replace(utf16("class CKeyMRS"), utf16(to));
  };
  ExpectLoadFails(renamed("class CTangentInfoListMRS"),
                  QStringLiteral("\"Key\" of class \"CTangentInfoListMRS\", which is not a CKeyBase"));
  ExpectLoadFails(renamed("class CTangentInfo"),
                  QStringLiteral("\"Key\" of class \"CTangentInfo\", which is not a CKeyBase"));
}

}  // namespace
