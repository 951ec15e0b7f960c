#pragma once

// A character with a stand-in face (a 3D object holding a "Blendshapes" folder of shapes) for the
// blendshape tests: controllers are made in the character's controllers folder through CBlendshapeFn.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/KeyBlendshape.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace blendshapetest {

class BlendshapeFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Face");
    _head = Make<CObject3D>("Head", _character);
    _shapes = Make<CObject3D>("Blendshapes", _head);
    Finalize("Character");
  }

  // A shape named `name` in the stand-in face's folder, with "MaxLength" `maxLength`.
  CBlendshape* Shape(const char* name, float maxLength = 1.f) {
    CBlendshape* shape = Make<CBlendshape>(name, _shapes);
    SetMemberValue(shape, CBlendshape::__MaxLength, maxLength);
    return shape;
  }
  // A face controller with its four fresh channels.
  CBlendshapeFaceController* FaceController(const char* name, unsigned click = 0) {
    return CBlendshapeFn::AddBlendshapeFaceController(_character, QString::fromUtf8(name), _head, true,
                                                      click);
  }
  // Channel indices of a fresh face controller, in display order.
  enum : size_t { Up = 0, Down = 1, Right = 2, Left = 3 };
  // The controller's channel `index` in display order.
  static CBlendshapeChannel* Channel(const CBlendshapeController* controller, size_t index) {
    return controller->GetBlendshapeChannelArray()[index];
  }
  // Gives the channel's first placement the shape.
  static void Connect(CBlendshapeChannel* channel, CBlendshape* shape) {
    SetMemberValue(channel->GetBlendshapeInfoArray()[0], CBlendshapeInfoBlendshape::__Blendshape, shape);
  }

  // A layer of the character's animation "Take" (made on first use) at `times` (the last entry closes
  // it), looping or not, holding a track of each of `controllers` (null when they have none).
  CAnimStack* Layer(const std::vector<int32_t>& times, const std::vector<CBlendshapeController*>& controllers,
                    bool loop = false) {
    if (!_animation) {
      _animation = Make<CAnimation>("Take", _character->GetAnimDummy());
      _character->SetCurrentAnim(_animation);
    }
    CAnimStack* stack = NewKeyedLayer(_animation, times, {});
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    for (CBlendshapeController* controller : controllers) controller->CreateTrack(stack);
    stack->CleanTrackList();
    return stack;
  }
  static CAnimTrackBlendshape* Track(const CBlendshapeController* controller, const CAnimStack* stack) {
    return controller->GetBlendshapeTrack(stack);
  }
  // Writes key `key`'s two values as they are (no limits), recorded for undo.
  static void Key(CAnimTrackBlendshape* track, unsigned key, float x, float y) {
    CKeyBlendshape values;
    values._values = {x, y};
    track->CopyKeyInto(key, values);
  }

  CCharacter* _character = nullptr;
  CAnimation* _animation = nullptr;
  CObject3D* _head = nullptr;
  CObject3D* _shapes = nullptr;
};

}  // namespace blendshapetest
