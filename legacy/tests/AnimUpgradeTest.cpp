// Upgrades of older documents' animation: the order of the document's upgrade steps, and the
// conversion of first-generation controllers and tracks.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "legacy/AnimTrack.h"
#include "legacy/AnimUpgrade.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A controller of an older document that records its conversions, with the controllers of its
// document that are still there when it converts.
class CRecordingController : public CController3D {
  POM_DATA_OBJECT(CRecordingController)

 public:
  void TransferToVKController_AC_to_V2000() override {
    std::vector<CController3D*> present;
    GetFileRootObject()->GetChildrenOfKindRec(present);
    s_calls.push_back({GetName().GetName().toStdString(), present.size()});
  }
  static std::vector<std::pair<std::string, size_t>> s_calls;
};
POM_DATA_OBJECT_CLASS(CRecordingController, CController3D, "RecordingController", 0, "");
std::vector<std::pair<std::string, size_t>> CRecordingController::s_calls;

namespace {

class AnimUpgradeTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    int index = -1;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
    _stack->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) _stack->TimeArraySetKeyTime(i, static_cast<int32_t>(10 * i));
    Finalize("Build");
  }

  // A first-generation track of the layer for `target` with `keys` keys: key i translated by i + 1
  // along x, its tangents by 10 (i + 1) and 20 (i + 1), its channel c in tangent mode c + 1.
  CAnimTrack* NewLegacyTrack(CObject3D* target, uint32_t keys, uint32_t mask) {
    CAnimTrack* track = CAnimTrack::Create_();
    track->SetupAdditionalInfo(_stack, target);
    SetMemberValue(track, CAnimTrack::__ChannelMask, mask);
    std::vector<CMRSKey> values(keys), in(keys), out(keys);
    std::vector<CMRSTangentInfo> modes(keys);
    for (uint32_t i = 0; i < keys; ++i) {
      values[i].translationX = float(i + 1);
      in[i].translationX = float(10 * (i + 1));
      out[i].translationX = float(20 * (i + 1));
      for (uint32_t c = 0; c < 9; ++c) modes[i].TangentInfo[c].TangentMode = c + 1;
    }
    SetMemberValue(track, CAnimTrack::__KeyList, values);
    SetMemberValue(track, CAnimTrack::__TInList, in);
    SetMemberValue(track, CAnimTrack::__TOutList, out);
    SetMemberValue(track, CAnimTrack::__TangentInfoArray, modes);
    return track;
  }
  static CAnimStack* FirstLayer(const CScene* scene) {
    const auto* character = static_cast<CCharacter*>(scene->GetChild(CCharacter::ClassReg()));
    const auto* animation = static_cast<CAnimation*>(character->GetAnimDummy()->GetFirstChild());
    return animation->GetStackList().GetAt(0);
  }
  template <class T>
  static std::vector<T*> Below(const CDataObject* object) {
    std::vector<T*> found;
    object->GetChildrenOfKindRec(found);
    return found;
  }
  // The move/rotate/scale tracks of `stack` whose target is named `name`.
  static std::vector<CAnimTrackMRS*> TracksOf(const CAnimStack* stack, const char* name) {
    std::vector<CAnimTrackMRS*> tracks;
    for (CAnimTrackMRS* track : Below<CAnimTrackMRS>(stack))
      if (track->GetTarget() && track->GetTarget()->GetName() == CAtom(name)) tracks.push_back(track);
    return tracks;
  }
  // Key i of `track` holds what NewLegacyTrack gave key i, for i below `keys`. The converted
  // tangents are recomputed when the load's step closes: the closing entry (2) then carries key 0's
  // tangents (the key channel adapters are not built in this fixture, so the other entries keep
  // theirs).
  static void ExpectConvertedKeys(CAnimTrackMRS* track, uint32_t keys) {
    ASSERT_EQ(track->GetKeyCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const bool converted = i < keys;
      const uint32_t tangentKey = i == 2 ? 0 : i;
      EXPECT_EQ(track->GetKeyMRS(i)->GetMRS().translationX, converted ? float(i + 1) : 0.f);
      EXPECT_EQ(track->GetTInKey(i)->GetMRS().translationX, converted ? float(10 * (tangentKey + 1)) : 0.f);
      EXPECT_EQ(track->GetTOutKey(i)->GetMRS().translationX, converted ? float(20 * (tangentKey + 1)) : 0.f);
      if (!converted) continue;
      for (uint32_t c = 0; c < 9; ++c)
        EXPECT_EQ(track->GetTangentInfoList(i)->TangentInfoChannels[c].TangentMode, c + 1) << "channel " << c;
    }
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

// Folders register their upgrade steps while the shared library starts; they run in the order of
// the versions they upgrade.
TEST_F(AnimUpgradeTest, StepsAreRegisteredInVersionOrder) {
  const std::vector<CFileObject::UpgradeFunction> steps = CFileObject::GetUpgradeSteps();
  const auto space = std::find(steps.begin(), steps.end(), &UpgradeSpaceSwitchingLayers);
  const auto controllers = std::find(steps.begin(), steps.end(), &UpgradeControllersAndTracksV2000);
  ASSERT_NE(space, steps.end());
  ASSERT_NE(controllers, steps.end());
  EXPECT_LT(space, controllers);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), &UpgradeControllersAndTracksV2000), 1);
}

// A document older than 19.3.1.0: its controllers go, and its first-generation tracks become
// current move/rotate/scale tracks of their layers.
TEST_F(AnimUpgradeTest, OldControllersAndTracksAreConverted) {
  _knee->CreateTrack(_stack);  // a current track for the knee, replaced by the conversion
  NewLegacyTrack(_knee, 3, 0x7);
  NewLegacyTrack(_hip, 0, 0x38);  // without keys: still a track, with the legacy mask
  CController3D* controller = Make<CController3D>("Ctrl", _character);
  NewLegacyTrack(controller, 3, 0x1FF);  // goes with its controller
  Finalize("Old");
  ASSERT_EQ(_character->GetControllers().GetCount(), 3u);
  const QByteArray bytes = SaveBytes();

  CScene* upgraded = LoadBytes(pomtest::WithFileVersion(bytes, 19, 3, 0, 9));
  ASSERT_NE(upgraded, nullptr);
  EXPECT_TRUE(Below<CAnimTrack>(upgraded).empty());
  EXPECT_TRUE(Below<CController3D>(upgraded).empty());
  const auto* character = static_cast<CCharacter*>(upgraded->GetChild(CCharacter::ClassReg()));
  // The remaining controllers are numbered again, without a gap.
  ASSERT_EQ(character->GetControllers().GetCount(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(character->GetControllers().GetAt(i)->GetControllerIndex(), int32_t(i));
  const CAnimStack* layer = FirstLayer(upgraded);
  const std::vector<CAnimTrackMRS*> knee = TracksOf(layer, "Knee");
  ASSERT_EQ(knee.size(), 1u);
  EXPECT_EQ(knee[0]->GetChannelMask(), 0x7u);
  ExpectConvertedKeys(knee[0], 3);
  const std::vector<CAnimTrackMRS*> hip = TracksOf(layer, "Hip");
  ASSERT_EQ(hip.size(), 1u);
  EXPECT_EQ(hip[0]->GetChannelMask(), 0x38u);
  EXPECT_TRUE(TracksOf(layer, "Ctrl").empty());

  // From 19.3.1.0 on nothing is converted.
  CScene* current = LoadBytes(pomtest::WithFileVersion(bytes, 19, 3, 1, 0));
  EXPECT_EQ(Below<CAnimTrack>(current).size(), 3u);
  EXPECT_EQ(Below<CController3D>(current).size(), 1u);
}

// A damaged document nests a controller inside the track of another: erasing the other takes the
// track, and the nested controller with it, before the upgrade reaches it.
TEST_F(AnimUpgradeTest, ObjectsErasedWithOthersArePassedOver) {
  CController3D* outer = Make<CController3D>("Outer", _character);
  CAnimTrack* track = NewLegacyTrack(outer, 3, 0x1FF);
  Make<CController3D>("Nested", track);
  Finalize("Damaged");
  CScene* upgraded = LoadBytes(pomtest::WithFileVersion(SaveBytes(), 19, 0, 0, 0));
  ASSERT_NE(upgraded, nullptr);
  EXPECT_TRUE(Below<CController3D>(upgraded).empty());
  EXPECT_TRUE(Below<CAnimTrack>(upgraded).empty());
}

// Every controller converts once, in document order, before any of them is erased.
TEST_F(AnimUpgradeTest, EachControllerConvertsOnceBeforeTheErasure) {
  CRecordingController* arm = Make<CRecordingController>("Arm", _character);
  Make<CRecordingController>("Hand", arm);
  Make<CRecordingController>("Leg", _character);
  Finalize("Old");
  const QByteArray bytes = SaveBytes();
  CRecordingController::s_calls.clear();
  LoadBytes(pomtest::WithFileVersion(bytes, 19, 3, 0, 0));
  const std::vector<std::pair<std::string, size_t>> expected{{"Arm", 3}, {"Hand", 3}, {"Leg", 3}};
  EXPECT_EQ(CRecordingController::s_calls, expected);
  CRecordingController::s_calls.clear();
  LoadBytes(pomtest::WithFileVersion(bytes, 19, 3, 1, 0));
  EXPECT_TRUE(CRecordingController::s_calls.empty());
}

TEST_F(AnimUpgradeTest, TracksOfAReplacedObjectMoveToItsReplacement) {
  CJoint* replacement = Make<CJoint>("Shin", _hip);
  // Two legacy tracks of the knee leave one current track; a shorter one converts its own keys.
  NewLegacyTrack(_knee, 3, 0x1FF);
  NewLegacyTrack(_knee, 2, 0x1FF);
  CAnimTrack* other = NewLegacyTrack(_hip, 3, 0x1FF);
  TranslateAllTracksToVK_AC_to_V2000(*_knee, replacement);
  const std::vector<CAnimTrackMRS*> moved = TracksOf(_stack, "Shin");
  ASSERT_EQ(moved.size(), 1u);
  ExpectConvertedKeys(moved[0], 2);
  EXPECT_TRUE(TracksOf(_stack, "Knee").empty());
  EXPECT_TRUE(TracksOf(_stack, "Hip").empty()) << "another object's track is not converted";
  EXPECT_EQ(other->GetParent(), _stack);
  // Outside a character nothing happens.
  CJoint* loose = Make<CJoint>("Loose", _scene);
  TranslateAllTracksToVK_AC_to_V2000(*loose, replacement);
  EXPECT_EQ(TracksOf(_stack, "Shin").size(), 1u);
}

}  // namespace

namespace {

// The conversions find the current tracks they replace through the layer index of an upgrade as
// through a walk of the layer: a layer's own earlier conversion is replaced by a later legacy track
// of the same target, and a current track that other code adds to the layer between conversions is
// replaced too.
TEST_F(AnimUpgradeTest, ConversionsReplaceTheSameTracksWithAndWithoutTheIndex) {
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "walked");
    CAnimStack* stack = nullptr;
    int index = -1;
    CAnimStack::CreateMRSStack(stack, index, _animation);
    stack->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) stack->TimeArraySetKeyTime(i, static_cast<int32_t>(10 * i));
    std::swap(stack, _stack);
    _knee->CreateTrack(_stack);
    CAnimTrack* longer = NewLegacyTrack(_knee, 3, 0x1FF);
    CAnimTrack* shorter = NewLegacyTrack(_knee, 2, 0x1FF);
    CAnimTrack* hip = NewLegacyTrack(_hip, 3, 0x1FF);
    std::swap(stack, _stack);
    Finalize("Old");
    {
      std::unique_ptr<CLegacyTrackReplacementScope> scope;
      if (indexed) scope = std::make_unique<CLegacyTrackReplacementScope>();
      CAnimTrackMRS* converted = nullptr;
      longer->TransferDataToNewTrack_AC_to_V2000(converted, nullptr);
      ASSERT_EQ(TracksOf(stack, "Knee").size(), 1u);
      // Another current track of the hip joins the layer after the index was made.
      _hip->CreateTrack(stack);
      converted = nullptr;
      hip->TransferDataToNewTrack_AC_to_V2000(converted, nullptr);
      converted = nullptr;
      shorter->TransferDataToNewTrack_AC_to_V2000(converted, nullptr);
    }
    Finalize("Converted");
    // The knee's track holds the shorter legacy track's two keys, the hip's the three of its own.
    const std::vector<CAnimTrackMRS*> knee = TracksOf(stack, "Knee");
    ASSERT_EQ(knee.size(), 1u);
    ASSERT_EQ(knee[0]->GetKeyCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(knee[0]->GetKeyMRS(i)->GetMRS().translationX, i < 2 ? float(i + 1) : 0.f) << "key " << i;
    const std::vector<CAnimTrackMRS*> hips = TracksOf(stack, "Hip");
    ASSERT_EQ(hips.size(), 1u);
    ExpectConvertedKeys(hips[0], 3);
  }
}

}  // namespace
