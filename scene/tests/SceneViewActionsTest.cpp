#include "app/actions/ParamList.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "scene/SceneViewActions.h"
#include "tests/support/ActionTestSupport.h"

#include <tuple>
#include <vector>

namespace {

// What the scene subsystem's hooks were asked: (scene, layout, camera index), (character, animation).
std::vector<std::tuple<CDataObject*, int, int>> gLayouts;
std::vector<std::pair<CDataObject*, CDataObject*>> gCurrentAnims;

class SceneViewActionsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    gLayouts.clear();
    gCurrentAnims.clear();
    CUserActionHooks& hooks = UserActionHooks();
    hooks.getFocusedViewCamIndex = [](CDataObject*) { return 3; };
    hooks.changeLayout = [](CDataObject* scene, unsigned char layout, int camera) {
      gLayouts.emplace_back(scene, layout, camera);
    };
    hooks.setCurrentAnim = [](CDataObject* character, CDataObject* animation) {
      gCurrentAnims.emplace_back(character, animation);
    };
  }
};

TEST_F(SceneViewActionsTest, OnlyTheSingleViewLayoutKeepsTheFocusedCamera) {
  // Without a scene nothing is switched.
  Run(CActionToggleLayout::ActionInfo, CParamList(1, new CParameterDirect<unsigned char>(0)));
  EXPECT_TRUE(gLayouts.empty());

  CActionTestNode* scene = MakeNode(QStringLiteral("Stage"));
  _document->SetScene(scene);
  for (unsigned char layout : {0, 1, 2, 0})
    Run(CActionToggleLayout::ActionInfo, CParamList(1, new CParameterDirect<unsigned char>(layout)));
  const std::vector<std::tuple<CDataObject*, int, int>> expected{
      {scene, 0, 3}, {scene, 1, -1}, {scene, 2, -1}, {scene, 0, 3}};
  EXPECT_EQ(gLayouts, expected);
}

TEST_F(SceneViewActionsTest, TheCurrentAnimationIsSetOnTheCharacter) {
  CActionTestNode* character = MakeNode(QStringLiteral("Hero"));
  CActionTestNode* walk = MakeNode(QStringLiteral("Walk"), character);
  Run(CActionSetCurrentAnim::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(character), new CParameterDirect<CDataObject*>(walk)));
  Run(CActionSetCurrentAnim::ActionInfo, CParamList(2, new CParameterDirect<CDataObject*>(character),
                                                    new CParameterDirect<CDataObject*>(nullptr)));
  Run(CActionSetCurrentAnim::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(nullptr), new CParameterDirect<CDataObject*>(walk)));
  const std::vector<std::pair<CDataObject*, CDataObject*>> expected{{character, walk}, {character, nullptr}};
  EXPECT_EQ(gCurrentAnims, expected);
}

}  // namespace
