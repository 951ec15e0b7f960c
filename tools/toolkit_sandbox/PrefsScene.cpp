/*
 * Opens the welcome and preferences windows through their usual entry functions, brings up the
 * colour page with its picker, and adds two thumbnails on a plain panel. Interface information and
 * preferences are loaded before any window is built. The control root is registered as the main
 * root while the scene runs and withdrawn before it is destroyed, after which the managers are
 * released.
 */
#include "tools/toolkit_sandbox/PrefsScene.h"

#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/controls/ColorBox.h"
#include "ui/controls/ColorPicker.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/HostServices.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/pages/PreferencesDialog.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/dialogs/WelcomeDialog.h"

#include <memory>
#include <vector>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

// A plain panel that paints its thumbnails as a thumbnail dialog does.
class ThumbnailShelf : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  // Asks each thumbnail to paint itself, as part of the parent's painting; children of other types
  // are skipped.
  void Paint() override {
    for (CRenderControl* child : GetChildren())
      if (auto* thumbnail = dynamic_cast<CRenderThumbnail*>(child)) thumbnail->HandledPaint(0);
  }
};

}  // namespace

void DrawPrefs(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  const std::vector<std::unique_ptr<CRenderingFont>> fonts = host.BeginInterfaceScene();
  CInterfaceInformation::InitInterfaceInformation();
  CPreferences::Get()->GetPreferences();
  {
    CControlHost controls;
    CRenderControlRoot* root = controls.GetRoot();
    CHostServices::SetMainRoot(root);

    CWelcomeDialog* welcome = OpenWelcomeDialog(root);
    welcome->MoveWindow(720, 20);

    CPreferencesDialog* window = OpenPreferencesDialog(root);
    window->MoveWindow(10, 10);
    window->SetActivePreferences(CPreferences::Get()->GetPrefNode<CColorsPreferences>());
    // Runs between the page change and the search for a colour box, so the panel's children are
    // read after this clean-up. The preferences window itself remains in use.
    controls.DestroyControls();
    window->SetActiveDialog();
    CRenderColorBox* first = nullptr;
    // The cast result is stored on each pass, so first ends as null if no child is a colour box,
    // and the click below is then skipped.
    for (CRenderControl* child : window->GetPanel()->GetChildren())
      if ((first = dynamic_cast<CRenderColorBox*>(child))) break;
    if (first) first->OnLButtonDown(0, QPoint(0, 0), 0);

    auto* shelf = new ThumbnailShelf(root, 700);
    shelf->SetLocalRect(QRectangle(720, 300, 1100, 420));
    auto* plain = new CRenderThumbnail(shelf, nullptr);
    // Both thumbnails are 64 x 64 pixels (20 to 83 inclusive) and differ only in position and
    // selection.
    plain->SetLocalRect(QRectangle(20, 20, 83, 83));
    auto* selected = new CRenderThumbnail(shelf, nullptr);
    selected->SetLocalRect(QRectangle(110, 20, 173, 83));
    selected->SetSelected(true);

    root->RefreshAll();
    host.BeginFrame();
    engine->SetColor(CRenderEngine::_colorReset);
    root->Render();
    for (CRenderControl* child : std::vector<CRenderControl*>(root->GetChildren())) child->DestroyWindow();
    controls.DestroyControls();
    // Withdraws the global pointer while the root still exists, since the control host goes away
    // at the end of the block.
    CHostServices::SetMainRoot(nullptr);
  }
  CDialogManager::Release();
  CPreferences::Release();
  CHostServices::Reset();
  E::Release();
}

}  // namespace sandbox
