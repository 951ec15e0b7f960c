// The tracks of a character's controllers in its rig layer, the rig animation of the default data,
// and the animation services of the end of an action and of the dialog manager.
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/Animation.h"
#include "app/actions/UserActionHooks.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>

namespace {

class CharacterTracksTest : public scenetest::SceneFixture {
 protected:
  void TearDown() override {
    CDialogManager::Release();
    SceneFixture::TearDown();
  }

  // An animation of `character` with layers keyed at 0, 10, 20, made current.
  static CAnimation* NewAnimation(CCharacter* character, const char* name, int layers) {
    CAnimation* animation = Make<CAnimation>(name, character->GetAnimDummy());
    for (int i = 0; i < layers; ++i) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      stack->TimeArrayResize(4);
      for (uint32_t k = 0; k < 4; ++k) stack->TimeArraySetKeyTime(k, int32_t(k * 10));
    }
    character->SetCurrentAnim(animation);
    return animation;
  }
  static CAnimStack* Layer(const CAnimation* animation, size_t i) { return animation->GetStackList()[i]; }
  static void AnimationContext(CScene* scene) {
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
  }
};

TEST_F(CharacterTracksTest, EveryControllerHasATrackInTheRigLayer) {
  CCharacter* character = NewCharacter("Hero");
  CAnimation* rig = character->GetRigPseudoAnim();
  ASSERT_NE(rig, nullptr);
  ASSERT_EQ(rig->GetStackList().GetCount(), 1u);
  CAnimStack* layer = rig->GetCurrentStack();
  EXPECT_EQ(layer, Layer(rig, 0));
  EXPECT_EQ(layer->GetTimeArraySize(), 2u);
  CJoint* hip = Make<CJoint>("Hip", character);
  CJoint* knee = Make<CJoint>("Knee", hip);
  for (CJoint* joint : {hip, knee}) {
    CAnimTrackBase* track = joint->GetTrack(layer);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetTarget(), joint);
    EXPECT_EQ(track->GetKeyCount(), 2u);
  }
  Finalize();
  // The addition of a controller and its track undo together.
  Make<CJoint>("Foot", knee);
  Finalize("Add");
  EXPECT_EQ(layer->GetChildCount(), 3u);
  Undo(character);
  EXPECT_EQ(layer->GetChildCount(), 2u);
}

// A layer of one character never gives an object of another character a track, although the
// object's controller index falls inside that layer's track list.
TEST_F(CharacterTracksTest, ALayerOfAnotherCharacterGivesNoTrack) {
  CCharacter* hero = NewCharacter("Hero");
  CCharacter* crew = NewCharacter("Crew");
  CJoint* hip = Make<CJoint>("Hip", hero);
  CJoint* mast = Make<CJoint>("Mast", crew);
  CAnimStack* heroRig = hero->GetRigPseudoAnim()->GetCurrentStack();
  CAnimStack* crewRig = crew->GetRigPseudoAnim()->GetCurrentStack();
  ASSERT_EQ(hip->GetControllerIndex(), mast->GetControllerIndex());
  EXPECT_EQ(hip->GetTrack(heroRig)->GetTarget(), hip);
  EXPECT_EQ(mast->GetTrack(crewRig)->GetTarget(), mast);
  EXPECT_EQ(hip->GetTrack(crewRig), nullptr);
  EXPECT_EQ(mast->GetTrack(heroRig), nullptr);
}

// Loading a document resets the time of the loaded character's own animation, never the time of
// the document the interface follows.
TEST_F(CharacterTracksTest, LoadingSetsOnlyTheLoadedDocumentsTime) {
  CCharacter* hero = NewCharacter("Hero");
  CAnimation* walk = NewAnimation(hero, "Walk", 1);
  _scene->SetCurrentCharacter(hero);
  AnimationContext(_scene);
  SetMemberValue(walk, CAnimation::__CurrentTime, int32_t(7));
  MakeCurrent();
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), walk);

  CScene* other = NewScene();
  CCharacter* villain = NewCharacter("Villain", other);
  CAnimation* run = NewAnimation(villain, "Run", 1);
  SetMemberValue(run, CAnimation::__CurrentTime, int32_t(5));
  Finalize();
  CScene* loaded = LoadBytes(SaveBytes(other));
  ASSERT_NE(loaded, nullptr);
  const auto* loadedVillain = static_cast<CCharacter*>(loaded->GetChild(CCharacter::ClassReg()));
  ASSERT_NE(loadedVillain->GetCurrentAnim(), nullptr);
  EXPECT_EQ(loadedVillain->GetCurrentAnim()->GetCurrentTime(), 0);
  EXPECT_EQ(walk->GetCurrentTime(), 7);
  EXPECT_EQ(loadedVillain->GetRigPseudoAnim()->GetCurrentStack()->GetTimeArraySize(), 2u);
}

TEST_F(CharacterTracksTest, TheEndOfAnActionSelectsTheCurrentLayerAndItsCurrentKey) {
  CCharacter* hero = NewCharacter("Hero");
  Make<CJoint>("Hip", hero);
  CAnimation* walk = NewAnimation(hero, "Walk", 2);
  AnimationContext(_scene);
  SetMemberValue(walk, CAnimation::__CurrentTime, int32_t(10));
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  UserActionHooks().endActionForCharacter(document, hero);
  CAnimStack* first = Layer(walk, 0);
  EXPECT_EQ(walk->GetCurrentStack(), first);
  ASSERT_EQ(walk->GetSelectedStackList().GetCount(), 1u);
  auto* selection = static_cast<CAnimStackSelection*>(first->GetChild(CAnimStackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 1, 0, 0}));
  // No key at the frame: nothing selected.
  SetMemberValue(walk, CAnimation::__CurrentTime, int32_t(5));
  UserActionHooks().endActionForCharacter(document, hero);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>(4, 0)));
  Finalize();

  // Another animation becoming current: the key selection of its layer goes, and the selected
  // layers of the former animation are emptied.
  CAnimation* jump = NewAnimation(hero, "Jump", 1);
  UserActionHooks().endActionForCharacter(document, hero);
  Finalize("Jump");
  EXPECT_EQ(first->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  EXPECT_EQ(walk->GetSelectedStackList().GetCount(), 0u);
  EXPECT_EQ(jump->GetCurrentStack(), Layer(jump, 0));
  EXPECT_NE(Layer(jump, 0)->GetChild(CAnimStackSelection::ClassReg()), nullptr);
}

// In the animation context an object keyed in the current layer is edited through its keys.
TEST_F(CharacterTracksTest, KeyedObjectsAreInTransformMode6) {
  CCharacter* hero = NewCharacter("Hero");
  CJoint* hip = Make<CJoint>("Hip", hero);
  CJoint* knee = Make<CJoint>("Knee", hip);
  CAnimation* walk = NewAnimation(hero, "Walk", 1);
  hip->CreateTrack(Layer(walk, 0));
  walk->SetCurrentStack(Layer(walk, 0));
  _scene->SetCurrentCharacter(hero);
  EXPECT_EQ(hip->GetCurrentTransformMode(true), 3 + (hero->FindBindPose() ? 0 : 1));
  AnimationContext(_scene);
  EXPECT_EQ(hip->GetCurrentTransformMode(true), 6);
  EXPECT_EQ(hip->GetEditMatrixAccess(), nullptr);
  EXPECT_EQ(knee->GetCurrentTransformMode(true), 1);
  walk->SetCurrentStack(nullptr);
  EXPECT_EQ(hip->GetCurrentTransformMode(true), 1);
}

TEST_F(CharacterTracksTest, TheDialogManagerFollowsTheEditingContext) {
  CCharacter* hero = NewCharacter("Hero");
  CAnimation* walk = NewAnimation(hero, "Walk", 1);
  _scene->SetCurrentCharacter(hero);
  CDataObject *character = nullptr, *pose = nullptr, *animation = nullptr, *stack = nullptr, *keys = nullptr;
  // Rigging with a current pose: the pose, no animation.
  DialogManagerHooks().editingContext(_scene, character, pose, animation, stack, keys);
  EXPECT_EQ(character, hero);
  EXPECT_EQ(pose, hero->GetCurrentPose());
  EXPECT_EQ(animation, nullptr);
  // Rigging without pose: the rig animation and its layer.
  SetMemberValue(hero, CCharacter::__CurrentPose, nullptr);
  DialogManagerHooks().editingContext(_scene, character, pose, animation, stack, keys);
  EXPECT_EQ(animation, hero->GetRigPseudoAnim());
  EXPECT_EQ(stack, hero->GetRigPseudoAnim()->GetCurrentStack());
  // Animation: the current animation, its layer and key selection.
  AnimationContext(_scene);
  walk->SetCurrentStack(Layer(walk, 0));
  auto* selection = Make<CAnimStackSelection>("Keys", Layer(walk, 0));
  DialogManagerHooks().editingContext(_scene, character, pose, animation, stack, keys);
  EXPECT_EQ(animation, walk);
  EXPECT_EQ(stack, Layer(walk, 0));
  EXPECT_EQ(keys, selection);
  EXPECT_EQ(DialogManagerHooks().watchedMemberChanged(walk, CAnimation::__CurrentStack), 1);
  EXPECT_EQ(DialogManagerHooks().watchedMemberChanged(_scene, CScene::__InterfaceContextIndex), 2);
  EXPECT_EQ(DialogManagerHooks().watchedMemberChanged(walk, CAnimation::__CurrentTime), 0);
  // The interface context: any stored index but 0 is the Animation context.
  for (const auto& [index, context] : {std::pair<uint8_t, int>{0, 0}, {1, 1}, {2, 1}}) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, index);
    EXPECT_EQ(DialogManagerHooks().interfaceContext(_scene), context) << int(index);
  }
  EXPECT_EQ(DialogManagerHooks().interfaceContext(hero), 0);  // not a scene

  // The workspace names the selected animations in selection order.
  CAnimation* run = NewAnimation(hero, "Run", 1);
  Make<CAnimSelection>("Selected", run);
  Make<CAnimSelection>("Selected", walk);
  QStringList names;
  CSelectionManager::GetSelectedAnimationNames(_scene, names);
  EXPECT_EQ(names, (QStringList{"Run", "Walk"}));
}

}  // namespace
