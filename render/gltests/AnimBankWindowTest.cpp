// The animation bank and the multi-rename window drawn on a real context, compared with their
// golden pictures. The bank: a closed folder holding the current animation (eye mark on the
// folder), an open folder with an animation, a selected animation and the current one at the root
// level, in folder-first, case-sensitive order. The rename window: its five fields with their
// hints, one of them typed, the number label and the rename button.

#include "animation/Animation.h"
#include "animeditors/AnimBankDialog.h"
#include "animeditors/AnimBankListCtrl.h"
#include "app/selection/Selection.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/gltests/AnimEditorFixture.h"
#include "scene/Character.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/core/ControlHost.h"
#include "ui/core/InterfaceManager.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"

#include <memory>

namespace {

using E = CInterfaceDrawEngine;

class AnimBankWindowGL : public AnimEditorGL {
 protected:
  void SetUp() override {
    AnimEditorGL::SetUp();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
  }
  void TearDown() override {
    _host.reset();
    AnimEditorGL::TearDown();
  }
  QImage Grab() { return GrabHost().mirrored(false, true); }
  void Draw(CRenderDialog* dialog) {
    _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
    _host->GetRoot()->RefreshAll();
    _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
    PixelProjection();
    dialog->Render();
  }

  std::unique_ptr<CControlHost> _host;
};

TEST_F(AnimBankWindowGL, FoldersAnimationsSelectionAndEye) {
  CDataObject* anims = _hero->GetAnimDummy();
  auto* closed = pomtest::MakeNamed<CDummy>("cycles", anims);
  auto* open = pomtest::MakeNamed<CDummy>("Actions", anims);
  pomtest::MakeNamed<CAnimation>("Jump", open);
  auto* run = pomtest::MakeNamed<CAnimation>("Run", anims);
  auto* idle = pomtest::MakeNamed<CAnimation>("idle", closed);
  open->SetOpened(true);
  CAnimSelection::Create_()->SetParent(run);
  _hero->SetCurrentAnim(idle);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Bank"), 0);
  CDialogManager::Get()->OnSelectionChanged();
  CDialogManager::Get()->OnAfterCommand();

  auto* bank = dynamic_cast<CAnimBankDialog*>(CAnimBankDialog::DialogReg.CreateDialog(_host->GetRoot()));
  ASSERT_NE(bank, nullptr);
  bank->ResizeWindow(CRenderEngine::ControlWindowWidth, bank->GetLocalRect().Height());
  CInterfaceManager::Get()->UpdatePlacement(bank);
  bank->MoveWindow(20, 20);
  Draw(bank);
  // Opening the window shows the current animation: its folder opened.
  EXPECT_TRUE(closed->IsOpened());
  ASSERT_EQ(bank->GetList()->GetEntries().size(), 6u);
  // Closed again, the folder carries the eye mark of the animation inside it.
  closed->SetOpened(false);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Close"), 0);
  Draw(bank);
  ASSERT_EQ(bank->GetList()->GetEntries().size(), 5u);
  EXPECT_TRUE(bank->GetList()->HoldsCurrentAnimation(closed));
  EXPECT_TRUE(pomtest::MatchesGolden(Grab(), Golden("anim-bank-window.png")));
}

TEST_F(AnimBankWindowGL, RenameWindowWithHints) {
  auto* rename = dynamic_cast<CRenameDialog*>(CRenameDialog::DialogReg.CreateDialog(_host->GetRoot()));
  ASSERT_NE(rename, nullptr);
  rename->ResizeWindow(CRenderEngine::RenameWindowWidth, CRenderEngine::RenameWindowHeight);
  rename->MoveWindow(20, 20);
  rename->GetPrefixField()->SetString(QStringLiteral("L_"));
  rename->GetNumberField()->SetString(QStringLiteral("_01"));
  Draw(rename);
  EXPECT_TRUE(pomtest::MatchesGolden(Grab(), Golden("rename-window.png")));
}

}  // namespace
