// A camera track written to a document and read back: keys with their FOV and flags, tangent lists
// of older documents brought to ten entries, and damaged tracks refused without touching the open
// document.

#include "cameras/TangentInfoListCamera.h"
#include "cameras/tests/CameraTrackFixture.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/SmartStructReg.h"
#include "scene/Scene.h"

namespace {

class CameraTrackFileTest : public cameratest::CameraTrackFixture {
 protected:
  // The track of the camera named "Shot" in the first layer of the animation named "Take" of
  // `scene`, or null.
  static CAnimTrackCamera* LoadedTrack(CScene* scene) {
    std::vector<CCameraAnimated*> cameras;
    std::vector<CAnimation*> animations;
    if (!scene) return nullptr;
    scene->GetChildrenOfKindRec(cameras);
    scene->GetChildrenOfKindRec(animations);
    CAnimStack* stack = nullptr;
    for (CAnimation* animation : animations)
      if (animation->GetName() == CAtom(QStringLiteral("Take")) && animation->GetStackList().GetCount() > 0)
        stack = animation->GetStackList().GetAt(0);
    for (CCameraAnimated* camera : cameras)
      if (stack && camera->GetName() == CAtom(QStringLiteral("Shot"))) {
        stack->CleanTrackList();
        return dynamic_cast<CAnimTrackCamera*>(camera->GetTrack(stack));
      }
    return nullptr;
  }
  // Entry `key` of the track's list `member` replaced by `value` (pooled, owned by the list).
  template <class T>
  static void Replace(CAnimTrackCamera* track, const CMemberArrayStructAtom<CSmartPointer<T>>& member,
                      uint32_t key, T* value) {
    CArrayAccessor<CSmartPointer<T>> accessor(track, member);
    accessor.Array()[key].Reset(value);
  }
};

TEST_F(CameraTrackFileTest, KeysComeBackWithTheirFOVAndTenEntryTangentLists) {
  CAnimStack* stack = Layer({0, 10, 20}, {40.f, 55.f});
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  track->GetKeyCamera(1)->Flags = 2;
  track->SetTangentOutType(0, 15, 1);
  // A key list of an older document: the nine move/rotate/scale entries alone.
  auto* older = static_cast<CTangentInfoListBase*>(CTangentInfoListMRS::SmartStructReg()->CreateValue());
  older->TangentInfoChannels[4].TangentMode = 0x155;
  Replace<CTangentInfoListBase>(track, CAnimTrackBase::__TangentInfoArray, 1, older);
  Finalize("Keys");

  CAnimTrackCamera* loaded = LoadedTrack(LoadBytes(SaveBytes()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetChannelMask(), 0x81FFu);
  ASSERT_EQ(loaded->GetKeyCount(), 3u);
  EXPECT_EQ(loaded->GetKeyCamera(0)->FOV, 40.f);
  EXPECT_EQ(loaded->GetKeyCamera(1)->FOV, 55.f);
  EXPECT_EQ(loaded->GetKeyCamera(1)->Flags, 2u);
  EXPECT_EQ(loaded->GetTangentOutType(0, 15), 1);
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto* list = dynamic_cast<const CTangentInfoListCamera*>(loaded->GetTangentInfoList(k));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetChannelCount(), 10u);
  }
  // The older list keeps its channels and takes a default FOV entry.
  EXPECT_EQ(loaded->GetTangentInfoList(1)->TangentInfoChannels[4].TangentMode, 0x155u);
  EXPECT_EQ(loaded->GetTangentInfoList(1)->TangentInfoChannels[9].TangentMode, CTangentInfo::DefaultMode);
  EXPECT_FLOAT_EQ(loaded->GetInterpolFOV(10), 55.f);
}

TEST_F(CameraTrackFileTest, ATrackHoldingAKeyOfAnotherKindIsRefused) {
  CAnimTrackCamera* track = Track(Layer({0, 10, 20}, {40.f, 55.f}));
  ASSERT_NE(track, nullptr);
  Replace<CKeyBase>(track, CAnimTrackBase::__KeyList, 1,
                    static_cast<CKeyBase*>(CKeyMRS::SmartStructReg()->CreateValue()));
  Finalize("Damage");
  ExpectLoadFails(SaveBytes(), QStringLiteral("holds a key of the wrong kind at entry 1"));
}

}  // namespace
