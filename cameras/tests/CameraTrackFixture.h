#pragma once

// A character holding an animated camera, and an animation of the character (made current) whose
// layers the tests key: shared by the camera track tests.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "cameras/AnimTrackCamera.h"
#include "cameras/KeyCamera.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace cameratest {

class CameraTrackFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Crew");
    _camera = Make<CCameraAnimated>("Shot", _character);
    _animation = Make<CAnimation>("Take", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    Finalize("Camera");
  }
  void TearDown() override {
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  // A new layer at `times` (the last entry closes it) holding the camera's track, whose keys take
  // the FOV values `fov` in order (the others keep 30).
  CAnimStack* Layer(const std::vector<int32_t>& times, const std::vector<float>& fov = {}, bool loop = false,
                    bool additive = false) {
    CAnimStack* stack = NewKeyedLayer(_animation, times, {});
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    if (additive) stack->ModifyFlags(CAnimStack::FlagAdditive, 0);
    _camera->CreateTrack(stack);
    stack->CleanTrackList();
    CAnimTrackCamera* track = Track(stack);
    EXPECT_NE(track, nullptr);
    for (uint32_t k = 0; track && k < fov.size(); ++k) EXPECT_TRUE(track->SetFOVValue(15, k, fov[k]));
    Finalize("Layer");
    return stack;
  }
  CAnimTrackCamera* Track(const CAnimStack* stack) const {
    return dynamic_cast<CAnimTrackCamera*>(_camera->GetTrack(stack));
  }
  // The current layer and frame, as the time bar sets them.
  void CurrentAt(CAnimStack* stack, int frame) {
    CDialogManager::Get()->SetCurrentStack(stack);
    _camera->GetFileRoot<CFileObject>()->SetCurrentFrame(frame);
  }

  CCharacter* _character = nullptr;
  CCameraAnimated* _camera = nullptr;
  CAnimation* _animation = nullptr;
};

}  // namespace cameratest
