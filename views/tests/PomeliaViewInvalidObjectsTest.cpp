// Listing every 3D object of a scene with its space and character, parents first, in the rigging
// and the animation context, with and without keeping spaces inside the object's character.

#include "scene/PomeliaView.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <vector>

namespace {

class PomeliaViewInvalidObjectsTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _lamp = Make<CJoint>("Lamp", _scene);
    _runner = NewCharacter("Runner");
    _hip = Make<CJoint>("Hip", _runner);
    _knee = Make<CJoint>("Knee", _hip);
    // A folder that is not a 3D object hides its subtree from the walk.
    CDummy* folder = Make<CDummy>("Folder", _runner);
    _hidden = Make<CJoint>("Hidden", folder);
    _carrier = NewCharacter("Carrier");
    _prop = Make<CJoint>("Prop", _carrier);
    Finalize("Build");
  }

  // A new animation of `character` with one layer of keys at 0 and 10 (closing entry 20) and a
  // track for `object` whose first key is expressed in `space` (null: the parent).
  CAnimation* NewAnimation(const char* name, CCharacter* character, CObject3D* object, CObject3D* space) {
    CAnimation* animation = Make<CAnimation>(name, character->GetAnimDummy());
    CAnimStack* stack = NewKeyedLayer(animation, {0, 10, 20}, {object});
    if (space) SetKeySpace(TrackIn(stack, object), 0, space);
    Finalize("Animate");
    return animation;
  }
  // Key `key` of `track` takes `space`, recorded as a change of the key.
  static void SetKeySpace(CAnimTrackMRS* track, uint32_t key, CObject3D* space) {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    track->GetKeyMRS(key)->SetSpace(space);
  }
  void SetAnimationContext() {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    Finalize("Context");
  }

  std::vector<ObjectAndItsSpaceAndCharacterStruct> Collect(bool restrict = false,
                                                           CAnimation* animation = nullptr,
                                                           CDataObject* root = nullptr) {
    std::vector<ObjectAndItsSpaceAndCharacterStruct> objects;
    std::vector<const CAnimStack*> stacks;
    CPomeliaView::RecFillInvalidObjects(root ? root : _scene, objects, stacks, 5, nullptr, restrict,
                                        animation);
    return objects;
  }
  static const ObjectAndItsSpaceAndCharacterStruct* Find(
      const std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects, const CObject3D* object) {
    const auto found =
        std::find_if(objects.begin(), objects.end(),
                     [object](const ObjectAndItsSpaceAndCharacterStruct& e) { return e.object == object; });
    return found == objects.end() ? nullptr : &*found;
  }
  static long PositionOf(const std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                         const CObject3D* object) {
    const ObjectAndItsSpaceAndCharacterStruct* entry = Find(objects, object);
    return entry ? entry - objects.data() : -1;
  }

  CJoint* _lamp = nullptr;
  CCharacter* _runner = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _hidden = nullptr;
  CCharacter* _carrier = nullptr;
  CJoint* _prop = nullptr;
};

TEST_F(PomeliaViewInvalidObjectsTest, ListsParentsFirstWithParentSpacesAndCharacters) {
  // The rigging context ignores space keys: every space is the 3D parent.
  _runner->SetCurrentAnim(NewAnimation("Run", _runner, _hip, _lamp));
  Finalize("Current");
  const auto objects = Collect();

  struct Expected {
    const CObject3D* object;
    const CObject3D* space;
    const CCharacter* character;
  };
  const Expected expected[] = {{_lamp, nullptr, nullptr},     {_runner, nullptr, _runner},
                               {_hip, _runner, _runner},      {_knee, _hip, _runner},
                               {_carrier, nullptr, _carrier}, {_prop, _carrier, _carrier}};
  for (const Expected& e : expected) {
    const ObjectAndItsSpaceAndCharacterStruct* entry = Find(objects, e.object);
    ASSERT_NE(entry, nullptr) << e.object->GetName().GetName().toStdString();
    EXPECT_EQ(entry->space, e.space) << e.object->GetName().GetName().toStdString();
    EXPECT_EQ(entry->character, e.character) << e.object->GetName().GetName().toStdString();
  }
  EXPECT_LT(PositionOf(objects, _runner), PositionOf(objects, _hip));
  EXPECT_LT(PositionOf(objects, _hip), PositionOf(objects, _knee));
  EXPECT_EQ(Find(objects, _hidden), nullptr);
  // Every object is listed once, and nothing above the root.
  for (const auto& entry : objects)
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                            [&](const auto& other) { return other.object == entry.object; }),
              1);
  const auto below = Collect(false, nullptr, _hip);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].object, _knee);
  EXPECT_EQ(below[0].character, nullptr);
}

TEST_F(PomeliaViewInvalidObjectsTest, AnimationContextTakesSpacesFromTheCharactersStacks) {
  SetAnimationContext();
  CAnimation* run = NewAnimation("Run", _runner, _hip, _prop);
  CAnimation* walk = NewAnimation("Walk", _runner, _hip, nullptr);
  CAnimation* carry = NewAnimation("Carry", _carrier, _prop, nullptr);
  _runner->SetCurrentAnim(run);
  Finalize("Current");

  struct Case {
    const char* name;
    bool restrict;
    CAnimation* animation;
    const CObject3D* hipSpace;
  };
  const Case cases[] = {
      // The current animation switches the hip to the carrier's prop.
      {"current animation", false, nullptr, _prop},
      {"an animation is ignored unless restricted", false, walk, _prop},
      // Restricted to the runner's own "Walk": no switch there.
      {"restricted to the runner's animation", true, walk, _runner},
      // Restricted, the runner's current animation switches to another character's object: the
      // parent is used instead.
      {"restricted to another character's animation", true, carry, _runner},
  };
  for (const Case& c : cases) {
    const auto objects = Collect(c.restrict, c.animation);
    ASSERT_NE(Find(objects, _hip), nullptr) << c.name;
    EXPECT_EQ(Find(objects, _hip)->space, c.hipSpace) << c.name;
    EXPECT_EQ(Find(objects, _hip)->character, _runner) << c.name;
    EXPECT_EQ(Find(objects, _knee)->space, _hip) << c.name;
  }
  // A space outside every character is kept even when restricted.
  CAnimTrackMRS* track = TrackIn(walk->GetStackList()[0], _hip);
  ASSERT_NE(track, nullptr);
  SetKeySpace(track, 0, _lamp);
  Finalize("Switch to the lamp");
  EXPECT_EQ(Find(Collect(true, walk), _hip)->space, _lamp);
}

TEST_F(PomeliaViewInvalidObjectsTest, NestedCharacterDoesNotLendItsStacksToLaterSiblings) {
  SetAnimationContext();
  // The runner's hip holds a nested character without animation; the knee, listed after it, is
  // switched to the lamp by the runner's current animation.
  CCharacter* rider = NewCharacter("Rider", nullptr);
  rider->SetParent(_hip);
  _knee->SetParent(_runner);
  Finalize("Nest");
  CAnimation* run = NewAnimation("Run", _runner, _knee, _lamp);
  _runner->SetCurrentAnim(run);
  Finalize("Current");
  const auto objects = Collect();
  ASSERT_LT(PositionOf(objects, rider), PositionOf(objects, _knee));
  EXPECT_EQ(Find(objects, rider)->character, rider);
  EXPECT_EQ(Find(objects, _knee)->character, _runner);
  EXPECT_EQ(Find(objects, _knee)->space, _lamp);
}

TEST_F(PomeliaViewInvalidObjectsTest, PlacementPassKeepsTheUnplacedEntriesInOrder) {
  // Children listed before their parents: each pass places one more level.
  std::vector<ObjectAndItsSpaceAndCharacterStruct> list = {
      {_knee, _hip, _runner}, {_hip, _runner, _runner}, {_runner, nullptr, _runner}};
  CPomeliaView::PlacedTransforms placed;
  const std::vector<std::vector<const CObject3D*>> left = {{_knee, _hip}, {_knee}, {}};
  for (const auto& expected : left) {
    CPomeliaView::ComputeInvalidObjectsRenderGTTs(list, placed, Transform(), true, false);
    std::vector<const CObject3D*> objects;
    for (const auto& entry : list) objects.push_back(entry.object);
    EXPECT_EQ(objects, expected);
  }
  EXPECT_EQ(placed.size(), 3u);
}

// Two characters' animations put the hip in the prop's space and the prop in the hip's.
TEST_F(PomeliaViewInvalidObjectsTest, SpacesOnEachOtherFailTheCheckAndArePlacedOnlyFromAGivenTransform) {
  SetAnimationContext();
  _runner->SetCurrentAnim(NewAnimation("Run", _runner, _hip, _prop));
  _carrier->SetCurrentAnim(NewAnimation("Carry", _carrier, _prop, _hip));
  Finalize("Current");
  const Mat4f stale = glm::translate(Mat4f(1.f), Vec3f(7.f, 7.f, 7.f));
  CObject3D* const all[] = {_lamp, _runner, _hip, _knee, _carrier, _prop};
  for (CObject3D* object : all) object->SetRenderGTM(stale);

  // The loop check places nothing and reports that the spaces cannot be ordered.
  EXPECT_FALSE(CPomeliaView::ComputeRenderGTTs(_scene, Transform(), true, false));
  for (CObject3D* object : all) EXPECT_EQ(object->GetRenderGTM(), stale);
  // A given transform places every object that has a space from it, whatever that space is.
  const Vec3f shift(100.f, 0.f, 0.f);
  ASSERT_TRUE(CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, true));
  std::vector<Vec3f> before;
  for (CObject3D* object : all) before.emplace_back(object->GetRenderGTM()[3]);
  ASSERT_TRUE(CPomeliaView::ComputeRenderGTTs(
      _scene, Transform(glm::translate(Mat4f(1.f), shift), Vec3f(1.f)), false, true));
  for (size_t i = 0; i < std::size(all); ++i) {
    const bool spaced = all[i] != _lamp && all[i] != _runner && all[i] != _carrier;
    const Vec3f moved = Vec3f(all[i]->GetRenderGTM()[3]) - before[i];
    EXPECT_LT(glm::length(moved - (spaced ? shift : Vec3f(0.f))), 1e-3f)
        << all[i]->GetName().GetName().toStdString();
  }
}

}  // namespace
