// A repaint of the views in the animation context: the animated controllers are drawn and picked
// at the transforms of their character's cache of mixed transforms, computed once for the frame,
// and every edit that moves them (keys, layers, poses, parents), undone or not, shows at the next
// repaint.

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Transform.h"
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/host/CustomControlGL.h"

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <string>

namespace {

using interactiontest::ViewFixture;

// Hero's animation "Walk" in the animation context, shown at frame 4: in the top layer, half
// opaque, the hip moves up from 0 to 9 units between keys 0 and 9 and the knee bends about Z; the
// layer below moves the hip 4 units forward at both keys.
class CachedFrame : public ViewFixture {
 protected:
  // The key adapters, as the program builds them at start-up.
  static void SetUpTestSuite() {
    ViewFixture::SetUpTestSuite();
    CMRSKey::BuildAdaptersList();
  }
  static void TearDownTestSuite() {
    CMRSKeyStaticsManager::Release();
    ViewFixture::TearDownTestSuite();
  }
  void SetUp() override {
    ViewFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _walk = interactiontest::MakeWalk(_character);
    _base = _walk->GetStackList()[0];
    _hipTrack = Track(_base, _hip);
    _kneeTrack = Track(_base, _knee);
    _hipTrack->SetValue(0, TrackTypeMRS::TranslateY, 0.f);
    _hipTrack->SetValue(1, TrackTypeMRS::TranslateY, 9.f);
    _kneeTrack->SetValue(1, TrackTypeMRS::RotateZ, 60.f);
    SetMemberValue(_base, CAnimStack::__Opacity, 0.5f);
    int index = 0;
    CAnimStack::CreateMRSStack(_below, index, _walk);
    _below->TimeArrayResize(3);
    const int32_t times[] = {0, 9, 20};
    for (uint32_t i = 0; i < 3; ++i) _below->TimeArraySetKeyTime(i, times[i]);
    CAnimTrackMRS* forward = Track(_below, _hip);
    forward->SetValue(0, TrackTypeMRS::TranslateZ, 4.f);
    forward->SetValue(1, TrackTypeMRS::TranslateZ, 4.f);
    _scene->SetCurrentTimeOnTimeLine(4);
    Finalize("Walk");
  }

  static CAnimTrackMRS* Track(CAnimStack* stack, CObject3D* object) {
    CAnimTrackMRS* track = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
    if (!track) track = dynamic_cast<CAnimTrackMRS*>(object->CreateTrack(stack));
    return track;
  }
  void Finalize(const char* name) {
    CUndoRedoManager::Get()->FinalizeAction(CAtom(name), 0);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
  }
  void Undo() {
    ASSERT_TRUE(CUndoRedoManager::Get()->CanUndo(_document));
    CUndoRedoManager::Get()->Undo(_document);
    CDialogManager::Get()->OnAfterCommand();
  }
  // Each joint's drawing matrix equals its global transform computed without the cache (the mixing
  // of every layer up the chain of spaces).
  void ExpectDrawnAtCurrentTransforms() {
    for (CJoint* joint : {_hip, _knee}) {
      SCOPED_TRACE(joint == _hip ? "hip" : "knee");
      const Mat4f expected = joint->GetCurrentGTT().matrix;
      const Mat4f& drawn = joint->GetRenderGTM();
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(drawn[c][r], expected[c][r], 1e-4f) << c << "," << r;
    }
  }

  CAnimation* _walk = nullptr;
  CAnimStack* _base = nullptr;
  CAnimStack* _below = nullptr;
  CAnimTrackMRS* _hipTrack = nullptr;
  CAnimTrackMRS* _kneeTrack = nullptr;
};

TEST_F(CachedFrame, ARepaintMixesNoControllerAloneAndDrawsAndPicksTheCachedTransforms) {
  Frame();
  const uint64_t computed = CAnimCacheManager::Get(_character)->GetComputedFrameCount();
  const uint64_t mixes = CObject3D::GetCurrentLTKMixCount();
  Frame();
  EXPECT_EQ(CObject3D::GetCurrentLTKMixCount(), mixes) << "a repaint mixed layers for a cached controller";
  EXPECT_EQ(CAnimCacheManager::Get(_character)->GetComputedFrameCount(), computed)
      << "a second repaint of the same frame reuses the cached frame";

  // Another frame: computed once by the cache, still no mixing per controller.
  const Mat4f hipAtFour = _hip->GetRenderGTM();
  _scene->SetCurrentTimeOnTimeLine(6);
  const uint64_t mixesBefore = CObject3D::GetCurrentLTKMixCount();
  Frame();
  EXPECT_EQ(CObject3D::GetCurrentLTKMixCount(), mixesBefore);
  EXPECT_GT(CAnimCacheManager::Get(_character)->GetComputedFrameCount(), computed);
  // The animated hip moved up since frame 4, and stays forward by half the lower layer's 4 units
  // (the top layer, half opaque, blends them toward 0).
  EXPECT_GT(_hip->GetRenderGTM()[3].y, hipAtFour[3].y + 0.2f);
  EXPECT_NEAR(_hip->GetRenderGTM()[3].z, 2.f, 1e-4f);
  ExpectDrawnAtCurrentTransforms();

  // Picking goes through the same drawing transforms: a click on the animated knee selects it.
  // The animation context docks its windows over the right of this small host: they are hidden so
  // that the knee is in the open view.
  for (CRenderControl* child : _host->GetRoot()->GetChildren())
    if (dynamic_cast<CRenderDialog*>(child)) child->Show(false);
  const QPoint knee = ScreenOf(_knee);
  ASSERT_TRUE(IsViewSpace(knee));
  Press(Qt::LeftButton, knee);
  Release(Qt::LeftButton, knee);
  AfterMessage();
  ASSERT_EQ(Selected().size(), 1u);
  EXPECT_EQ(Selected().front(), _knee);
}

TEST_F(CachedFrame, EditsAndTheirUndoShowAtTheNextRepaint) {
  struct Case {
    const char* name;
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"key value", [&] { _hipTrack->SetValue(1, TrackTypeMRS::TranslateY, 30.f); }},
      {"key of the lower layer", [&] { Track(_below, _hip)->SetValue(0, TrackTypeMRS::TranslateZ, -8.f); }},
      {"layer opacity", [&] { SetMemberValue(_base, CAnimStack::__Opacity, 1.f); }},
      {"layer hidden",
       [&] { SetMemberValue(_below, CAnimStack::__Flags, _below->GetFlags() & ~CAnimStack::FlagVisible); }},
      {"key time", [&] { _base->TimeArraySetKeyTime(1, 5); }},
      {"reference pose",
       [&] {
         _character->FindRefPose()->SetMatrix(_knee->GetControllerIndex(),
                                              glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 12.f)));
       }},
      {"character placement",
       [&] {
         SetMemberValue(_character, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 0.f)));
       }},
      {"knee moved under the character", [&] { _knee->SetParent(_character); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Frame();
    const Mat4f hipBefore = _hip->GetRenderGTM();
    const Mat4f kneeBefore = _knee->GetRenderGTM();
    test.edit();
    Finalize(test.name);
    Frame();
    ExpectDrawnAtCurrentTransforms();
    EXPECT_TRUE(_hip->GetRenderGTM() != hipBefore || _knee->GetRenderGTM() != kneeBefore)
        << "the edit moves a joint";
    Undo();
    Frame();
    ExpectDrawnAtCurrentTransforms();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(_hip->GetRenderGTM()[c][r], hipBefore[c][r], 1e-4f);
        EXPECT_NEAR(_knee->GetRenderGTM()[c][r], kneeBefore[c][r], 1e-4f);
      }
  }
}

}  // namespace
