// The commands that choose a view's camera: the default cameras by name, a given camera, a view of
// the layout by number, and the most recently selected camera or camera target. Each records the
// choice for the current layout in the scene's "ViewCamIndices".
#include "views/ViewCameraActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The commands run by name through the action manager, without being handed a scene. Their effect
// is read in two places that must agree: the camera held by the layout's view, and the camera
// index the scene records for that layout and view.
class ViewCameraActionsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    CCharacter* crew = scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    // The shot hangs under the character if the new scene comes with one, otherwise under the
    // scene itself; the cast gives both branches one type.
    _shot = Make<CCameraAnimated>(QStringLiteral("Shot"), crew ? static_cast<CDataObject*>(crew) : _scene);
    CloseSetUpStep();
    // The dialogs follow the current document's scene.
    CWorkspaceManager::Get()->ActivateFile(_document);
    CDialogManager::Get()->Init();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), _scene);
  }
  // The camera list index the view `view` of the current layout shows, -1 for none.
  int Shown(int view) {
    std::vector<CPomeliaView>* views = _scene->GetLayoutViews(_scene->GetLayoutIndex());
    // A view the layout does not have gives -2, so it cannot be mistaken for a view without a
    // camera, which gives -1.
    if (!views || view >= static_cast<int>(views->size())) return -2;
    CCameraBase* camera = (*views)[static_cast<size_t>(view)].m_camera;
    return camera ? static_cast<int>(_scene->GetCameraList().IndexOf(camera)) : -1;
  }
  // Gives the first view marked as focused, or -1 if the layout has no views or none is focused.
  int FocusedIndex() {
    std::vector<CPomeliaView>* views = _scene->GetLayoutViews(_scene->GetLayoutIndex());
    for (size_t i = 0; views && i < views->size(); ++i)
      if ((*views)[i].m_focused) return static_cast<int>(i);
    return -1;
  }
  static void RunSelf(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    // A fatal assertion leaves only this helper: the calling test goes on to its own checks, and
    // AfterMessage is skipped.
    ASSERT_TRUE(manager->ExecuteActionSelf(CAtom(name))) << name;
    manager->AfterMessage();
  }
  static void Select(CDataObject* object) {
    CSelection::SelectObject(object);
    CloseSetUpStep();
  }

  CScene* _scene = nullptr;
  CCameraAnimated* _shot = nullptr;
};

// Each row expects another index than the row before it, so a command that does nothing fails.
// Perspective, index 0, comes last, when the view shows 6.
TEST_F(ViewCameraActionsTest, EachDefaultCameraCommandShowsItsCameraInTheFocusedView) {
  const struct {
    const char* command;
    int camera;
  } cases[] = {{"SetCameraFront", 1},      {"SetCameraBack", 2}, {"SetCameraRight", 3},
               {"SetCameraLeft", 4},       {"SetCameraTop", 5},  {"SetCameraBottom", 6},
               {"SetCameraPerspective", 0}};
  const int focused = FocusedIndex();
  ASSERT_GE(focused, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunSelf(c.command);
    EXPECT_EQ(Shown(focused), c.camera);
    EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(_scene->GetLayoutIndex(), focused), c.camera);
  }
}

TEST_F(ViewCameraActionsTest, AGivenCameraIsShownAtItsCameraIdPlusOne) {
  const int focused = FocusedIndex();
  const int layout = _scene->GetLayoutIndex();
  const int before = _scene->GetViewCamIndexFromLayoutAndView(layout, focused);
  const int shotIndex = _shot->GetCameraId() + 1;
  // The list index is the camera id plus one: an id of 7 gives 8, the lowest index accepted here,
  // which lies beyond the default cameras 0 to 6.
  ASSERT_GE(shotIndex, 8);
  CloseSetUpStep();
  // Without its parameter the command changes nothing.
  EXPECT_TRUE(CUserActionManager::Get()->ExecuteActionSelf(CAtom("SetCamera")));
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(layout, focused), before);
  // The first argument of CParamList is the number of parameters that follow, here one.
  CUserActionManager::Get()->ExecuteAction(CAtom("SetCamera"),
                                           CParamList(1, new CParameterDirect<CCameraBase*>(_shot)), nullptr);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Shown(focused), shotIndex);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(layout, focused), shotIndex);
}

TEST_F(ViewCameraActionsTest, AViewOfTheLayoutIsChosenByNumberAndAMissingViewIsIgnored) {
  // Four views make number 2 a real view, while the 9 used further down is past the end.
  _scene->ChangeLayout(CScene::LayoutFourViews, -1, -1);
  CloseSetUpStep();
  CUserActionManager::Get()->ExecuteAction(
      CAtom("SetAnimatedCameraFromButtonView"),
      CParamList(2, new CParameterDirect<CCameraBase*>(_shot), new CParameterDirect<unsigned>(2u)), nullptr);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Shown(2), _shot->GetCameraId() + 1);
  CUserActionManager::Get()->ExecuteAction(
      CAtom("SetAnimatedCameraFromButtonView"),
      CParamList(2, new CParameterDirect<CCameraBase*>(_shot), new CParameterDirect<unsigned>(9u)), nullptr);
  CUserActionManager::Get()->AfterMessage();
  // Run without parameters, the command must leave view 0 on camera 0 and not touch the shot in
  // view 2.
  RunSelf("SetCameraFromButtonView");
  EXPECT_EQ(Shown(0), 0);
  EXPECT_EQ(Shown(2), _shot->GetCameraId() + 1);
}

TEST_F(ViewCameraActionsTest, ACameraIndexTheSceneDoesNotHaveChangesNothingAndIsReported) {
  const int focused = FocusedIndex();
  // The top camera gives a known index, 5, which the refused calls below must leave in place.
  RunSelf("SetCameraTop");
  const size_t lines = CLogProgressManager::Get()->GetMessages().size();
  // The count is the first index past the end: with 9 cameras the valid ones are 0 to 8, and the
  // loop tries 9, 49 and -1.
  const int past = static_cast<int>(_scene->GetCameraList().GetCount());
  for (int index : {past, past + 40, -1}) {
    CActionSetCameraPerspective::StaticExecute(CParamList(), nullptr, index);
    CActionSetCameraFromButtonView::StaticExecute(CParamList(), index, 0);
  }
  EXPECT_EQ(Shown(focused), 5);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(_scene->GetLayoutIndex(), focused), 5);
  CLogProgressManager::Get()->Flush();
  // Three bad indices, each given to two commands, make six new messages. The assertion is fatal
  // because the next line calls back(), which needs a list that is not empty.
  ASSERT_EQ(CLogProgressManager::Get()->GetMessages().size(), lines + 6);
  EXPECT_EQ(CLogProgressManager::Get()->GetModes().back(), CLogProgressManager::LogError);
}

// The front camera, index 1, is the starting point; both refusals must leave it there before the
// shot is finally accepted.
TEST_F(ViewCameraActionsTest, TheLastSelectedCameraIsShownAndAnyOtherSelectionChangesNothing) {
  const int focused = FocusedIndex();
  RunSelf("SetCameraFront");
  // Nothing selected, then a character: no camera to show.
  RunSelf("SetCameraIfLastSelected");
  EXPECT_EQ(Shown(focused), 1);
  // The shot's parent serves as the selected object that is not a camera.
  Select(_shot->GetParent());
  RunSelf("SetCameraIfLastSelected");
  EXPECT_EQ(Shown(focused), 1);
  Select(_shot);
  RunSelf("SetCameraIfLastSelected");
  EXPECT_EQ(Shown(focused), _shot->GetCameraId() + 1);
}

}  // namespace
