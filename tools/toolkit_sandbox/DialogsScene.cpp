/*
 * Builds five tool dialogs on a temporary control host, positions, docks and folds them, and
 * renders them once into the sandbox frame. The fonts are held outside the inner block, so they
 * outlive the controls that draw with them. At the end the dialogs are torn down first, and the
 * shared managers are released only after the control host itself has gone.
 */
#include "tools/toolkit_sandbox/DialogsScene.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/RenderControlRoot.h"

#include <memory>
#include <vector>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

// The mode given at construction is what GetResizementMode reports, so one class serves both the
// plain dialogs (mode 0) and the widened one (mode 9). Each dialog also carries one button, to
// show where the content lies relative to the title area.
class SandboxDialog : public CGenericDialog {
 public:
  SandboxDialog(CRenderControl* parent, const QString& title, int height, unsigned long style, int mode = 0)
      : CGenericDialog(parent, 147), _mode(mode) {
    SetTitle(title);
    SetResizeReference(this);
    ModifyDialogStyle(style, 0);
    Init();
    ResizeWindow(CRenderEngine::ControlWindowWidth, height);
    auto* button = new CRenderButtonText(this, 1, QStringLiteral("Apply"));
    button->SetResizeReference(this);
    button->SetLocalRect(QRectangle(10, 40, 80, 60));
  }
  int GetResizementMode() const override { return _mode; }

 private:
  int _mode;
};

}  // namespace

void DrawDialogs(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  const std::vector<std::unique_ptr<CRenderingFont>> fonts = host.BeginInterfaceScene();
  {
    CControlHost controls;
    CRenderControlRoot* root = controls.GetRoot();
    auto* upper = new SandboxDialog(root, QStringLiteral("Upper"), 120, 0);
    auto* lower = new SandboxDialog(root, QStringLiteral("Lower"), 140, 0);
    upper->MoveWindow(10, 10);
    upper->SetDockDown(lower, true);
    upper->SetActiveDialog();

    auto* folded = new SandboxDialog(root, QStringLiteral("Folded"), 160, 0);
    folded->MoveWindow(190, 10);
    folded->SetFolded(true);

    auto* buttons = new SandboxDialog(root, QStringLiteral("Buttons"), 160,
                                      CRenderDialog::DialogCloseButton | CRenderDialog::DialogHelpButton |
                                          CRenderDialog::DialogOptionsButton);
    buttons->MoveWindow(190, 60);

    auto* wide = new SandboxDialog(root, QStringLiteral("Widened"), 160, 0, 9);
    wide->MoveWindow(380, 10);

    root->RefreshAll();
    host.BeginFrame();
    engine->SetColor(CRenderEngine::_colorReset);
    root->Render();
    // Walks a copy of the child list, since destroying a window may change the root's own list
    // while the loop runs.
    for (CRenderControl* child : std::vector<CRenderControl*>(root->GetChildren())) child->DestroyWindow();
    controls.DestroyControls();
  }
  // Must stay outside the block: by now the control host and its dialogs no longer exist.
  CDialogManager::Release();
  CHostServices::Reset();
  E::Release();
}

}  // namespace sandbox
