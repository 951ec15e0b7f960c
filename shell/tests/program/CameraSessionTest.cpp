// An animated camera made and flown in the running program: with nothing selected the
// "AddCameraAnimated" shortcut makes a character named like the camera holding the camera, its
// hidden joint and its target, as one step with one log line; orbiting the perspective camera
// records nothing, while a view that looks through the animated camera orbits it about its target
// in the animation context as exactly one undoable step, and not at all once the target's key is
// locked.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "cameras/CameraTarget.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

class CameraSession : public UserSession {
 protected:
  // The number of steps the current document can undo.
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }
  static size_t LogLines() { return CUserActionManager::Get()->GetLogLines().size(); }
  static Vec3f Position(CObject3D* object) { return Vec3f(object->GetCurrentGTT().matrix[3]); }
};

TEST_F(CameraSession, AnAddedCameraIsShownInAViewAndOrbitsAboutItsTarget) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  Click(InView(0, 0.05f, 0.9f));
  ASSERT_EQ(Selected(), "");

  // The shortcut: one step, one log line.
  const size_t lines = LogLines();
  const uint32_t depth = UndoDepth();
  ASSERT_TRUE(Run("AddCameraAnimated"));
  Wait(50);
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(
      CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("AddCameraAnimated")));
  EXPECT_EQ(UndoDepth(), depth + 1);
  // The character and the camera share the name: the camera is the scene's one animated camera.
  std::vector<CCameraAnimated*> cameras;
  Scene()->GetChildrenOfKindRec(cameras);
  ASSERT_EQ(cameras.size(), 1u);
  CCameraAnimated* camera = cameras[0];
  EXPECT_EQ(camera->GetName(), CAtom(QStringLiteral("Camera_01")));
  auto* character = dynamic_cast<CCharacter*>(camera->GetParent());
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetName(), CAtom(QStringLiteral("Camera_01")));
  EXPECT_EQ(character->GetParent(), Scene());
  auto* target = dynamic_cast<CCameraTarget*>(Find(QStringLiteral("Camera_Target_01")));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(camera->GetCameraTarget(), target);
  EXPECT_EQ(target->GetParent(), character);
  auto* hidden = dynamic_cast<CHideJointForLooker*>(target->GetChainEndObject());
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetParent(), camera);
  EXPECT_LT(glm::distance(Position(target), Position(camera) + Vec3f(0.f, 0.f, -40.f)), 1e-3f);

  // The perspective camera orbits without leaving a step.
  const Mat4f perspective = ViewMatrix();
  Drag(Qt::LeftButton, InView(0, 0.2f, 0.8f), InView(0, 0.35f, 0.7f));
  Frame();
  EXPECT_NE(ViewMatrix(), perspective);
  EXPECT_EQ(UndoDepth(), depth + 1);

  // The focused view looks through the animated camera, in the animation context of the camera's
  // character, whose one layer keys the camera, its hidden joint and its target at frames 0 and 10
  // (20 closes it).
  const int view = FocusedView();
  ASSERT_GE(view, 0);
  Edit([&] {
    auto* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Shot")));
    animation->SetParent(character->GetAnimDummy());
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, animation);
    layer->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) layer->TimeArraySetKeyTime(i, int32_t(10 * i));
    for (CObject3D* object :
         {static_cast<CObject3D*>(camera), static_cast<CObject3D*>(hidden), static_cast<CObject3D*>(target)})
      object->CreateTrack(layer);
    layer->CleanTrackList();
    character->SetCurrentAnim(animation);
    animation->SetCurrentStack(layer);
    Scene()->SetCurrentCharacter(character);
    SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1));
    CSelection::SelectObject(camera);
  });
  // The focused view looks through the last selected camera.
  ASSERT_TRUE(Run("SetCameraIfLastSelected"));
  Frame();
  ASSERT_EQ(ViewShowing(QStringLiteral("Camera_01")), view);
  ASSERT_EQ(camera->GetCurrentTransformMode(false), 6);
  const uint32_t before = UndoDepth();
  const Vec3f start = Position(camera);
  const Vec3f pivot = Position(target);

  // A left drag orbits it about its target: the camera moves, its distance to the target stays.
  Drag(Qt::LeftButton, InView(view, 0.3f, 0.5f), InView(view, 0.45f, 0.4f));
  Frame();
  EXPECT_GT(glm::distance(Position(camera), start), 1.f);
  EXPECT_NEAR(glm::distance(Position(camera), pivot), glm::distance(start, pivot), 1e-2f);
  EXPECT_EQ(UndoDepth(), before + 1);
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0).GetName(), QStringLiteral("CameraMove"));
  // Undone, the camera is back where the drag began.
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_LT(glm::distance(Position(camera), start), 1e-3f);

  // With the target's key locked at the current frame the target drives the camera: the same drag
  // leaves it where it is.
  CAnimTrackIK_VK* lock = target->GetIKTrack(character->GetCurrentAnim()->GetCurrentStack());
  ASSERT_NE(lock, nullptr);
  Edit([&] {
    KeyElementsAccessor keys(lock, CAnimTrackBase::__KeyList);
    keys.MarkElement(0);
    lock->GetKeyIK(0)->Flags |= CKeyIK::FlagLocked;
  });
  ASSERT_TRUE(target->OverrideInterpolate());
  const Vec3f held = Position(camera);
  Drag(Qt::LeftButton, InView(view, 0.3f, 0.5f), InView(view, 0.45f, 0.4f));
  Frame();
  EXPECT_LT(glm::distance(Position(camera), held), 1e-3f);
}

}  // namespace
