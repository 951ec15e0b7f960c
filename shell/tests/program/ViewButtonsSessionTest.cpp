// The heads-up buttons of the views in the running program: the camera's name in a view's lower
// left corner lights up under the pointer and its right-click menu, without animated cameras in
// the document, lists the seven default cameras, the one chosen showing in that view; the target
// icon in the lower right corner shows only for an animated camera whose target's current key can
// be locked, and a click on it locks that key as one undoable step; the buttons of a layout that
// is not current show nothing.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/selection/Selection.h"
#include "cameras/CameraTarget.h"
#include "cameras/ViewHeadsUpButtons.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ViewButtonsSession : public UserSession {
 protected:
  CPomeliaView* View(int index) const {
    std::vector<CPomeliaView>* views = Scene()->GetLayoutViews(Scene()->GetLayoutIndex());
    return views && size_t(index) < views->size() ? &(*views)[size_t(index)] : nullptr;
  }
  static QPoint Centre(const QRectangle& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // The context menus open in the host.
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    for (CRenderControl* control : _host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }
  // The middle of row `row` of an open menu whose rows are plain texts, in host pixels.
  static QPoint RowCentre(const CContextMenu& menu, unsigned row) {
    const QRectangle client = menu.GetAbsClientRect();
    const int line = int(menu.GetLineHeight());
    return QPoint((client.left + client.right) / 2,
                  client.top + int(menu.GetTopMargin()) + line / 2 + int(row) * line + line / 2);
  }
  // Pixels of `rect` within a few levels of `colour`.
  static int Count(const QImage& frame, const QRectangle& rect, QRgb colour) {
    int n = 0;
    for (int y = rect.top; y <= rect.bottom; ++y)
      for (int x = rect.left; x <= rect.right; ++x)
        if (frame.valid(x, y) && ColourNear(frame, QPoint(x, y), colour, 0)) ++n;
    return n;
  }
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }
};

TEST_F(ViewButtonsSession, TheCameraNameMenuListsTheDefaultCamerasAndShowsTheOneChosen) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  ASSERT_EQ(ViewShowing(QStringLiteral("Perspective")), 0);
  CCameraViewButton* button = View(0)->m_cameraViewButton;
  ASSERT_NE(button, nullptr);
  QRectangle name;
  ASSERT_TRUE(button->ComputeRenderRect(name));

  // The name is drawn in grey, and lit under the pointer.
  Move(InView(0, 0.5f, 0.5f), Qt::NoButton);
  const QImage away = Frame();
  const QRgb grey = qRgb(128, 128, 128), lit = qRgb(210, 210, 210);
  EXPECT_GT(Count(away, name, grey), 5);
  EXPECT_EQ(Count(away, name, lit), 0);
  Move(Centre(name), Qt::NoButton);
  const QImage over = Frame();
  EXPECT_TRUE(button->IsHover());
  EXPECT_GT(Count(over, name, lit), 5);

  // Without animated cameras the right button offers the seven default cameras, no sub-menu.
  Press(Qt::RightButton, Centre(name));
  Release(Qt::RightButton, Centre(name));
  Frame();
  std::vector<CContextMenu*> menus = OpenMenus();
  ASSERT_EQ(menus.size(), 1u);
  CContextMenu* menu = menus.front();
  const QStringList expected = {"Perspective", "Front", "Back", "Right", "Left", "Top", "Bottom"};
  ASSERT_EQ(menu->GetEntryCount(), unsigned(expected.size()));
  unsigned front = 99;
  for (unsigned i = 0; i < menu->GetEntryCount(); ++i) {
    QString text;
    menu->GetEntryText(i, text);
    EXPECT_EQ(text, expected[int(i)]) << i;
    EXPECT_FALSE(menu->IsSubMenu(i)) << i;
    if (text == QStringLiteral("Front")) front = i;
  }
  ASSERT_NE(front, 99u);

  // Choosing "Front" shows the front camera in that view and closes the menu.
  Click(RowCentre(*menu, front));
  Frame();
  EXPECT_EQ(ViewShowing(QStringLiteral("Front")), 0);
  EXPECT_TRUE(OpenMenus().empty());
}

TEST_F(ViewButtonsSession, TheTargetIconShowsForALockableTargetAndLocksItsKey) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CCameraTargetButton* button = View(0)->m_cameraTargetButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetCameraTarget(), nullptr) << "the perspective camera has no target";
  EXPECT_FALSE(button->MustRender());

  // An animated camera keyed with its target at frames 0 and 10 (20 closes the layer), shown in
  // the view in the animation context.
  Click(InView(0, 0.05f, 0.9f));
  ASSERT_TRUE(Run("AddCameraAnimated"));
  Wait(50);
  std::vector<CCameraAnimated*> cameras;
  Scene()->GetChildrenOfKindRec(cameras);
  ASSERT_EQ(cameras.size(), 1u);
  CCameraAnimated* camera = cameras[0];
  auto* character = dynamic_cast<CCharacter*>(camera->GetParent());
  auto* target = dynamic_cast<CCameraTarget*>(camera->GetCameraTarget());
  ASSERT_NE(character, nullptr);
  ASSERT_NE(target, nullptr);
  auto* hidden = dynamic_cast<CHideJointForLooker*>(target->GetChainEndObject());
  ASSERT_NE(hidden, nullptr);
  CAnimation* shot = nullptr;
  Edit([&] {
    shot = CAnimation::Create_();
    shot->SetName(CAtom(QStringLiteral("Shot")));
    shot->SetParent(character->GetAnimDummy());
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, shot);
    layer->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) layer->TimeArraySetKeyTime(i, int32_t(10 * i));
    for (CObject3D* object :
         {static_cast<CObject3D*>(camera), static_cast<CObject3D*>(hidden), static_cast<CObject3D*>(target)})
      object->CreateTrack(layer);
    layer->CleanTrackList();
    character->SetCurrentAnim(shot);
    shot->SetCurrentStack(layer);
    Scene()->SetCurrentCharacter(character);
    SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1));
    CSelection::SelectObject(camera);
  });
  ASSERT_TRUE(Run("SetCameraIfLastSelected"));
  Frame();
  ASSERT_EQ(ViewShowing(QStringLiteral("Camera_01")), 0);
  EXPECT_EQ(button->GetCameraTarget(), target);
  ASSERT_TRUE(button->MustRender());
  QRectangle icon;
  ASSERT_TRUE(button->ComputeRenderRect(icon));
  const QRectangle& viewRect = View(0)->m_rect;
  EXPECT_LT(icon.right, viewRect.right);
  EXPECT_LT(icon.bottom, viewRect.bottom);
  EXPECT_GT(icon.left, (viewRect.left + viewRect.right) / 2) << "in the lower right corner";

  // A click on the icon locks the target's current key, one undoable step.
  CAnimTrackIK_VK* lock = target->GetIKTrack(shot->GetCurrentStack());
  ASSERT_NE(lock, nullptr);
  ASSERT_FALSE(lock->GetKeyIK(0)->IsLocked());
  const uint32_t depth = UndoDepth();
  Click(Centre(icon));
  Frame();
  EXPECT_TRUE(lock->GetKeyIK(0)->IsLocked());
  EXPECT_EQ(UndoDepth(), depth + 1);
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_FALSE(lock->GetKeyIK(0)->IsLocked());

  // At the layer's closing entry there is no current key to lock: the icon goes.
  Edit([&] { SetMemberValue(shot, CAnimation::__CurrentTime, int32_t(20)); });
  Frame();
  EXPECT_FALSE(button->MustRender());
}

TEST_F(ViewButtonsSession, TheButtonsOfALayoutThatIsNotCurrentShowNothing) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0, true)), nullptr);
  Frame();
  ASSERT_EQ(Scene()->GetLayoutIndex(), 3);
  QRectangle rect;
  for (int view = 0; view < 4; ++view) {
    SCOPED_TRACE(view);
    ASSERT_NE(View(view)->m_cameraViewButton, nullptr);
    EXPECT_TRUE(View(view)->m_cameraViewButton->ComputeRenderRect(rect));
  }
  // The single view's buttons exist, made with the layouts, and stand aside.
  std::vector<CPomeliaView>* single = Scene()->GetLayoutViews(0);
  ASSERT_TRUE(single && !single->empty());
  CCameraViewButton* name = single->front().m_cameraViewButton;
  ASSERT_NE(name, nullptr);
  EXPECT_NE(name, View(0)->m_cameraViewButton);
  EXPECT_FALSE(name->ComputeRenderRect(rect));
  EXPECT_TRUE(rect.IsEmpty());
  EXPECT_FALSE(single->front().m_cameraTargetButton->ComputeRenderRect(rect));
}

}  // namespace
