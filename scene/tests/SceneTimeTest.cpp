// Where the time bar's frame and range live: the scene with a unified timeline, otherwise the
// animation the dialog manager follows (none here, so reads give the unset values and writes are
// dropped); and the animation's own time members in a saved document.

#include "animation/Animation.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using scenetest::SceneFixture;

// These tests check which object answers the time line getters and setters as the unified timeline
// preference and the interface context change. They set members directly with SetMemberValue, then
// go through the scene's public calls, so a stored value and the value reported for it can differ
// visibly. The preference is set to off around each test, and a test that needs it turns it on
// itself. The last test takes an animation through a save and a load and compares what comes back.
class SceneTimeTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    SetUnified(false);
  }
  void TearDown() override {
    // The preference is found through a static call and not owned by the fixture, so a value left
    // on would carry over into later tests.
    SetUnified(false);
    SceneFixture::TearDown();
  }
  static void SetUnified(bool unified) {
    SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__UnifiedTimeline, unified);
  }
};

TEST_F(SceneTimeTest, UnifiedTimelineUsesTheSceneButRiggingShowsFrameZero) {
  CScene* scene = NewScene();
  SetUnified(true);
  // In context 0 the read gives 0 although frame 12 is stored; the same getter gives the stored
  // frame once the context is 1.
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t{0});
  SetMemberValue(scene, CScene::__Time, 12);
  EXPECT_EQ(scene->GetCurrentTimeOnTimeLine(), 0);
  scene->SetCurrentTimeOnTimeLine(15);
  EXPECT_EQ(scene->GetTime(), 15) << "writing ignores the context";
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t{1});
  EXPECT_EQ(scene->GetCurrentTimeOnTimeLine(), 15);

  const CTimeBarInfo range{0, 100, 10, 50};
  scene->SetTimeBarInfo(range);
  CTimeBarInfo read;
  scene->GetTimeBarInfo(read);
  EXPECT_EQ(read, range);
}

TEST_F(SceneTimeTest, WithoutACurrentAnimationReadsAreUnsetAndWritesDropped) {
  CScene* scene = NewScene();
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t{1});
  // Frame 12 is stored directly, so a read of 0 shows that the scene's frame is not consulted, and
  // finding 12 after writing 20 shows that the write was dropped.
  SetMemberValue(scene, CScene::__Time, 12);
  EXPECT_EQ(scene->GetCurrentTimeOnTimeLine(), 0);
  scene->SetCurrentTimeOnTimeLine(20);
  EXPECT_EQ(scene->GetTime(), 12);

  // The four values differ from the defaults, so a getter that left its argument untouched would
  // fail the comparison below.
  CTimeBarInfo read{1, 2, 3, 4};
  scene->GetTimeBarInfo(read);
  EXPECT_EQ(read, CTimeBarInfo{});
  EXPECT_EQ(read.visibleLength, 0x7FFFFFFF);
  scene->SetTimeBarInfo(CTimeBarInfo{0, 10, 0, 10});
  EXPECT_EQ(scene->GetTimeBarInfo(), CTimeBarInfo{}) << "the scene's range is not in use";
}

TEST_F(SceneTimeTest, AnimationKeepsItsFrameButNotItsViewRangesInTheDocument) {
  CScene* scene = NewScene();
  CCharacter* character = NewCharacter("Hero", scene);
  CAnimation* animation = Make<CAnimation>("Walk", character);
  EXPECT_EQ(animation->GetTimeBarInfo(), CTimeBarInfo{});
  EXPECT_EQ(animation->GetCurveboardInfo(), CCurveboardInfo{});
  // All three members get values unlike their defaults. After loading, 7 proves the frame was
  // saved, while default ranges prove that theirs were not.
  SetMemberValue(animation, CAnimation::__CurrentTime, 7);
  SetMemberValue(animation, CAnimation::__TimeBarInfo, CTimeBarInfo{0, 30, 0, 30});
  SetMemberValue(animation, CAnimation::__CurveboardInfo, CCurveboardInfo{-2.f, 5.f});
  Finalize();

  CScene* loaded = LoadBytes(SaveBytes(scene));
  ASSERT_NE(loaded, nullptr);
  CDataObject* loadedCharacter = loaded->GetChild(CCharacter::ClassReg());
  ASSERT_NE(loadedCharacter, nullptr);
  std::vector<CAnimation*> animations;
  loadedCharacter->GetChildrenOfKindRec(animations);
  CAnimation* found = nullptr;
  // The search goes by name, so other animations under the character do not disturb the test.
  for (CAnimation* candidate : animations)
    if (candidate->GetName() == CAtom(QStringLiteral("Walk"))) found = candidate;
  ASSERT_NE(found, nullptr);
  const CAnimation* loadedAnimation = found;
  EXPECT_EQ(loadedAnimation->GetCurrentTime(), 7);
  EXPECT_EQ(loadedAnimation->GetTimeBarInfo(), CTimeBarInfo{});
  EXPECT_EQ(loadedAnimation->GetCurveboardInfo(), CCurveboardInfo{});
}

}  // namespace
