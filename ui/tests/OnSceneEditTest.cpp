// Edits of the current document's scene: they follow the current document, write the scene's own
// member as one command, and the frame-rate edit runs its own command; the fraction edit whose
// value lives in its parent.
#include "app/actions/UserActionManager.h"
#include "app/preferences/IntEditBounds.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/ControlHost.h"
#include "ui/DialogManager.h"
#include "ui/RenderControlRoot.h"
#include "ui/RenderEditFramerate.h"
#include "ui/RenderFloatEditDataOnScene.h"
#include "ui/RenderIntEditDataOnScene.h"
#include "ui/RenderSlideValueEditControlParentNotify.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CDataObject* g_currentScene = nullptr;

class OnSceneEditTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    DialogManagerHooks().currentScene = [] { return g_currentScene; };
  }
  void TearDown() override {
    host.reset();
    CDialogManager::Release();
    DialogManagerHooks() = CDialogManagerHooks();
    g_currentScene = nullptr;
    ActionTest::TearDown();
  }
  void SetCurrentScene(CDataObject* scene) {
    g_currentScene = scene;
    CDialogManager::Get()->OnFileChanged();
  }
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
  CActionTestNode* first = MakeScene();
  first->value = 1.5f;
  first->mask = 3;
  CFileObject* other = NewDocument();
  auto* second = Make<CActionTestNode>(QStringLiteral("Stage"), other);
  other->SetScene(second);
  second->value = 2.5f;
  second->mask = 4;
  SetCurrentScene(first);
  // The descriptors given are only read for the member names.
  auto* value = new CRenderFloatEditDataOnScene(host->GetRoot(), 600, nullptr, CActionTestNode::__Value,
                                                CRenderFloatEditDataParam{0.f, 10.f, 0});
  auto* mask = new CRenderIntEditDataOnScene(host->GetRoot(), 601, nullptr, CActionTestNode::__Mask,
                                             CRenderIntEditDataParam<unsigned int>{0u, 100u, 0});
  value->Paint();
  mask->Paint();
  EXPECT_EQ(value->GetText(), "1.500");
  EXPECT_EQ(mask->GetText(), "3");

  MakeCurrent(other);
  SetCurrentScene(second);
  for (CRenderControl* edit : {static_cast<CRenderControl*>(value), static_cast<CRenderControl*>(mask)}) {
    edit->OnRefresh();
    edit->Paint();
  }
  EXPECT_EQ(value->GetText(), "2.500");
  EXPECT_EQ(mask->GetText(), "4");
  Enter(mask, "7");
  EXPECT_EQ(second->mask, 7u);
  EXPECT_EQ(first->mask, 3u);
  EXPECT_EQ(LastCommand(), "CUserActionEditIntOnScene<uint>");
  Enter(value, "12");
  EXPECT_FLOAT_EQ(second->value, 10.f);
  EXPECT_EQ(LastCommand(), "CUserActionEditFloatOnScene");

  // No current document: nothing to show or write.
  SetCurrentScene(nullptr);
  mask->OnRefresh();
  mask->Paint();
  EXPECT_TRUE(mask->IsDisabled());
  EXPECT_EQ(mask->GetText(), "");
}

TEST_F(OnSceneEditTest, TheFrameRateEditRunsItsOwnCommandAsOneUndoStep) {
  CActionTestNode* scene = MakeScene();
  scene->mask = 30;
  SetCurrentScene(scene);
  auto* rate = new CRenderEditFramerate(host->GetRoot(), 602, nullptr, CActionTestNode::__Mask,
                                        CRenderIntEditDataParam<unsigned int>{1u, 1000u, 0});
  rate->Paint();
  EXPECT_EQ(rate->GetText(), "30");
  Enter(rate, "24");
  EXPECT_EQ(scene->mask, 24u);
  EXPECT_EQ(LastCommand(), "CUserActionRenderEditFrameRate");
  rate->Paint();
  EXPECT_EQ(rate->GetText(), "24");
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(scene->mask, 30u);
  // Below the range: the typed 0 is clamped before the command sees it.
  Enter(rate, "0");
  EXPECT_EQ(scene->mask, 1u);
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
