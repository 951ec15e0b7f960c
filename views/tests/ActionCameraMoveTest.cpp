// The camera move around a navigation drag in the current document: only a camera that records its
// moves opens it, and the drag then ends as one undoable step.
#include "views/ActionCameraMove.h"

#include "scene/Transform.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/PomeliaView.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// Each test puts a camera in the scene's focused view, brackets a drag with BeginAction and
// EndAction, then reads the outcome from the action manager and the undo manager. The camera must
// be set before BeginAction, since the camera in view decides whether a move opens.
class ActionCameraMoveTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    _view = _scene->GetFocusedView();
    ASSERT_NE(_view, nullptr);
    _shot = Make<CCameraAnimated>(QStringLiteral("Shot"), _scene);
    _shot->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 50.f, 300.f)));
    // Closes the step holding the scene and the camera, so that the CanUndo and Undo calls in the
    // tests concern the drag alone.
    CloseSetUpStep();
  }
  static CUserActionManager* Manager() { return CUserActionManager::Get(); }
  static bool CameraMoveActive() {
    const CInteractiveUserAction* tool = Manager()->GetActiveTool();
    // Compares the address of the static ActionInfo, so only this very action matches; with no
    // active tool the result is false.
    return tool && &tool->GetActionInfo() == &CActionCameraMove::ActionInfo;
  }

  CScene* _scene = nullptr;
  CPomeliaView* _view = nullptr;
  CCameraAnimated* _shot = nullptr;
};

TEST_F(ActionCameraMoveTest, ACameraThatDoesNotRecordItsMovesOpensNoCameraMove) {
  _view->ChangeCamera(_scene->GetCameraList().GetAt(0));
  CActionCameraMove::BeginAction();
  EXPECT_EQ(Manager()->GetActiveTool(), nullptr);
  EXPECT_FALSE(Manager()->IsMouseActionOpen());
  // Ending a move that never opened must leave no undo step behind.
  CActionCameraMove::EndAction();
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
}

TEST_F(ActionCameraMoveTest, AnAnimatedCameraDragIsOneUndoableStep) {
  _view->ChangeCamera(_shot);
  const Mat4f before = _shot->GetCurrentGTT().matrix;
  CActionCameraMove::BeginAction();
  EXPECT_TRUE(CameraMoveActive());
  EXPECT_TRUE(Manager()->IsMouseActionOpen());
  _shot->OnTilt(40);
  _shot->OnTilt(60);
  CActionCameraMove::EndAction();
  EXPECT_EQ(Manager()->GetActiveTool(), nullptr);
  EXPECT_FALSE(Manager()->IsMouseActionOpen());
  // The two tilts add up: 40 + 60 = 100, at 0.005 radians a unit, gives 0.5. Multiplying on the
  // right turns the camera about its own Z axis, leaving its position unchanged.
  const Mat4f rolled = before * glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 0.f, 1.f));
  EXPECT_TRUE(pomtest::MatricesNear(_shot->GetCurrentGTT().matrix, rolled, 1e-4f));

  ASSERT_TRUE(CUndoRedoManager::Get()->CanUndo(_document));
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(_document, 0).GetName(), QStringLiteral("CameraMove"));
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_TRUE(pomtest::MatricesNear(_shot->GetCurrentGTT().matrix, before, 1e-4f));
  // Nothing is left after one Undo, so both tilts went into the same step.
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
}

TEST_F(ActionCameraMoveTest, ACameraMoveLeftOpenIsEndedByTheNextOne) {
  _view->ChangeCamera(_shot);
  CActionCameraMove::BeginAction();
  CActionCameraMove::BeginAction();
  EXPECT_TRUE(CameraMoveActive());
  // The first move was ended, not suspended beneath the second, so a single EndAction leaves no
  // tool to resume.
  EXPECT_EQ(Manager()->GetSuspendedTool(), nullptr);
  CActionCameraMove::EndAction();
  EXPECT_EQ(Manager()->GetActiveTool(), nullptr);
  EXPECT_FALSE(Manager()->IsMouseActionOpen());
}

}  // namespace
