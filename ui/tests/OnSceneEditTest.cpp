// Edits of the current document's scene: they follow the current document, write the scene's own
// member as one command, and the frame-rate edit runs its own command; the fraction edit whose
// value lives in its parent.
#include "app/actions/UserActionManager.h"
#include "app/preferences/IntEditBounds.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderEditFramerate.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"
#include "ui/edits/RenderIntEditDataOnScene.h"
#include "ui/edits/RenderSlideValueEditControlParentNotify.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OnSceneEditTest : public ActionTest {
 protected:
  void TearDown() override {
    host.reset();
    CDialogManager::Release();
    ActionTest::TearDown();
  }
  // A scene in `document`.
  CScene* NewScene(CFileObject* document) { return Make<CScene>(QStringLiteral("Stage"), document); }
  // Types `text` over the whole text of `edit` and presses Return.
  void Enter(CRenderEdit* edit, const QString& text) {
    host->SetFocus(edit);
    edit->SetSelection(0, edit->GetText().size());
    for (QChar c : text) edit->OnChar(c.unicode(), 1, 0);
    edit->OnKeyDown(Qt::Key_Return, 1, 0);
    CUserActionManager::Get()->AfterMessage();
  }
  static QString LastCommand() { return CUserActionManager::Get()->GetLogLines().back().section(' ', 0, 0); }
  std::unique_ptr<CControlHost> host = std::make_unique<CControlHost>();
};

TEST_F(OnSceneEditTest, EditsFollowTheCurrentDocumentAndWriteItsScene) {
  CScene* first = NewScene(_document);
  SetMemberValue(first, CScene::__JointRenderSize, 1.5f);
  SetMemberValue(first, CScene::__GridSize, 2u);
  CFileObject* other = NewDocument();
  CScene* second = NewScene(other);
  SetMemberValue(second, CScene::__JointRenderSize, 2.5f);
  SetMemberValue(second, CScene::__GridSize, 4u);
  CloseSetUpStep();
  // The dialog manager follows the workspace's current document from now on, as in the program.
  CDialogManager::Get()->Init();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), first);
  // The descriptors given are only read for the member names.
  auto* value = new CRenderFloatEditDataOnScene(host->GetRoot(), 600, nullptr, CScene::__JointRenderSize,
                                                CRenderFloatEditDataParam{0.f, 10.f, 0});
  auto* mask = new CRenderIntEditDataOnScene(host->GetRoot(), 601, nullptr, CScene::__GridSize,
                                             CRenderIntEditDataParam<unsigned int>{0u, 100u, 0});
  value->Paint();
  mask->Paint();
  EXPECT_EQ(value->GetText(), "1.500");
  EXPECT_EQ(mask->GetText(), "2");

  // Activating the other document shows its scene.
  MakeCurrent(other);
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), second);
  for (CRenderControl* edit : {static_cast<CRenderControl*>(value), static_cast<CRenderControl*>(mask)}) {
    edit->OnRefresh();
    edit->Paint();
  }
  EXPECT_EQ(value->GetText(), "2.500");
  EXPECT_EQ(mask->GetText(), "4");
  Enter(mask, "8");
  EXPECT_EQ(second->GetGridSize(), 8u);
  EXPECT_EQ(first->GetGridSize(), 2u);
  EXPECT_EQ(LastCommand(), "CUserActionEditIntOnScene<uint>");
  Enter(value, "12");
  EXPECT_FLOAT_EQ(second->GetJointRenderSize(), 10.f);
  EXPECT_EQ(LastCommand(), "CUserActionEditFloatOnScene");

  // No current document: nothing to show or write.
  MakeCurrent(nullptr);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), nullptr);
  mask->OnRefresh();
  mask->Paint();
  EXPECT_TRUE(mask->IsDisabled());
  EXPECT_EQ(mask->GetText(), "");
}

TEST_F(OnSceneEditTest, TheFrameRateEditRunsItsOwnCommandAsOneUndoStep) {
  CScene* scene = NewScene(_document);
  SetMemberValue(scene, CScene::__FrameRate, 30u);
  CloseSetUpStep();
  CDialogManager::Get()->Init();
  auto* rate = new CRenderEditFramerate(host->GetRoot(), 602, nullptr, CScene::__FrameRate,
                                        CRenderIntEditDataParam<unsigned int>{1u, 1000u, 0});
  rate->Paint();
  EXPECT_EQ(rate->GetText(), "30");
  Enter(rate, "24");
  EXPECT_EQ(scene->GetFrameRate(), 24u);
  EXPECT_EQ(LastCommand(), "CUserActionRenderEditFrameRate");
  rate->Paint();
  EXPECT_EQ(rate->GetText(), "24");
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(scene->GetFrameRate(), 30u);
  // Below the range: the typed 0 is clamped before the command sees it.
  Enter(rate, "0");
  EXPECT_EQ(scene->GetFrameRate(), 1u);
}

// A parent that holds the fraction.
class Holder : public CRenderControl, public CSlideValueHolder {
 public:
  using CRenderControl::CRenderControl;
  bool GetSlideValue(float& v) const override {
    v = value;
    return true;
  }
  void SetSlideValue(float v) override { value = v; }
  float value = 0.25f;
};

TEST_F(OnSceneEditTest, TheSlideEditReadsAndWritesItsParent) {
  auto* holder = new Holder(host->GetRoot(), 603);
  auto* edit = new CRenderSlideValueEditControlParentNotify(holder, 604, nullptr, 0);
  edit->Paint();
  EXPECT_EQ(edit->GetText(), ".25");
  Enter(edit, ".5");
  EXPECT_FLOAT_EQ(holder->value, 0.5f);
  Enter(edit, "1");
  EXPECT_FLOAT_EQ(holder->value, 1.f);
  // A parent holding no value: nothing shown, nothing written.
  auto* plain = new CRenderControl(host->GetRoot(), 605);
  auto* orphan = new CRenderSlideValueEditControlParentNotify(plain, 606, nullptr, 0);
  orphan->Paint();
  EXPECT_TRUE(orphan->IsDisabled());
  EXPECT_EQ(orphan->GetText(), "");
}

}  // namespace
