// The scene's view commands run as the interface runs them: the layout toggle on the current
// document's scene, and the current animation of a character.
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneViewActions.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Commands are sent through the user action manager with packed parameters instead of being called
// on the scene, so the checks on their arguments are exercised too. Each helper builds the
// parameter list for one action and hands it to Run; the tests then read the resulting state from
// the scene or character.
class SceneViewActionsTest : public scenetest::SceneFixture {
 protected:
  static void Run(const CUserActionInfoBase& info, const CParamListBase& params) {
    CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // The first argument of the list is the number of parameters that follow it, so the two must
  // change together.
  static void Toggle(unsigned char layout) {
    Run(CActionToggleLayout::ActionInfo, CParamList(1, new CParameterDirect<unsigned char>(layout)));
  }
  // Both parameters are typed as the base class, which lets a test pass a scene or null where a
  // character or animation is expected.
  static void SetCurrentAnim(CDataObject* character, CDataObject* animation) {
    Run(CActionSetCurrentAnim::ActionInfo, CParamList(2, new CParameterDirect<CDataObject*>(character),
                                                      new CParameterDirect<CDataObject*>(animation)));
  }
};

TEST_F(SceneViewActionsTest, OnlyTheSingleViewLayoutKeepsTheFocusedCamera) {
  // Not the current document's scene: nothing switches.
  _scene->CreateLayouts();
  _scene->ChangeLayout(CScene::LayoutFourViews, 0, 6);
  Finalize();
  Toggle(0);
  EXPECT_EQ(_scene->GetLayoutIndex(), CScene::LayoutFourViews);

  MakeCurrent();
  ASSERT_EQ(_scene->GetFocusedViewCamIndex(), 6);
  // Camera 6 must move along into view 0 of layout 0, the view that the single layout shows.
  Toggle(0);
  EXPECT_EQ(_scene->GetLayoutIndex(), CScene::LayoutSingle);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(0, 0), 6);
  Toggle(1);
  EXPECT_EQ(_scene->GetLayoutIndex(), CScene::LayoutTwoViews);
  Toggle(CScene::LayoutFourViews + 1);  // no such layout
  EXPECT_EQ(_scene->GetLayoutIndex(), CScene::LayoutTwoViews);
}

TEST_F(SceneViewActionsTest, TheCurrentAnimationIsSetOnlyOnACharacterAndOnlyToAnAnimation) {
  CCharacter* hero = NewCharacter("Hero");
  CAnimation* walk = Make<CAnimation>("Walk", hero);
  Finalize();
  SetCurrentAnim(hero, walk);
  EXPECT_EQ(hero->GetCurrentAnim(), walk);
  SetCurrentAnim(hero, _scene);  // not an animation
  EXPECT_EQ(hero->GetCurrentAnim(), walk);
  SetCurrentAnim(_scene, walk);  // not a character
  SetCurrentAnim(nullptr, walk);
  EXPECT_EQ(hero->GetCurrentAnim(), walk);
  // Null is accepted as an animation and clears the current one, whereas an object of the wrong
  // kind leaves it unchanged.
  SetCurrentAnim(hero, nullptr);
  EXPECT_EQ(hero->GetCurrentAnim(), nullptr);
}

}  // namespace
