#include "ui/pages/PreferencesDialog.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogCentring.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/lists/RenderTreeCtrl.h"
#include "ui/pages/InterfaceInformation.h"

#include <QString>

#include <algorithm>

CDialogReg<CPreferencesDialog> CPreferencesDialog::DialogReg(nullptr, 0);

namespace {

// The panel: a plain container whose whole rectangle takes presses, so that presses between the
// page's controls land on it.
class CPreferencesPanel : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void PaintPick(unsigned& pickId) override { controlpaint::PaintPickRect(GetDrawRect(), pickId); }
};

// The width of the navigation column at the window's left: room for the longest page title.
constexpr int kNavigationWidth = 210;

const CInterfaceInformation* PageOf(const CDataObject* node) {
  return node ? node->DataObjectRegVirtual()->GetInterfaceInformation() : nullptr;
}

}  // namespace

// The navigation over the preference nodes: a flat tree whose items are the nodes themselves, in
// key order, one selected at a time (the focus item); a click on an item, like activating it,
// rebuilds the panel with the item's page. It is the window's left column, beside the panel.
class CNavigationTree : public CRenderTreeCtrl {
 public:
  CNavigationTree(CRenderControl* parent, CRenderControl* panel)
      : CRenderTreeCtrl(parent, CLocalString(CPreferencesDialog::NavigationId)), _panel(panel) {}

  void EnumChildren(void*, std::vector<void*>& children) const override {
    CPreferences* preferences = CPreferences::Get();
    for (const auto& [key, registration] : CPreferences::GetRegistrations()) {
      (void)key;
      CDataObjectRegBase* reg = registration->GetDataObjectReg();
      if (!reg || !reg->GetInterfaceInformation() || CPreferences::IsKeptOutsideDocument(reg)) continue;
      if (auto* node = dynamic_cast<CPreferenceNode*>(preferences->GetPrefNodeOfClass(reg)))
        children.push_back(node);
    }
  }
  bool HasChildren(void*) const override { return false; }
  void* GetParent(void*) const override { return nullptr; }
  bool GetOpenedState(void*) const override { return false; }
  void SetOpenedState(void*, bool) const override {}
  void GetString(void* item, QString& text) const override {
    text = QString(static_cast<CPreferenceNode*>(item)->GetLabel());
  }

  // Selects `node` and shows its page.
  void FocusAndActivate(CPreferenceNode* node) {
    Focus(node);
    ActivateData(node);
  }

  void ActivateData(void* item) override {
    auto* node = static_cast<CPreferenceNode*>(item);
    std::vector<CRenderControl*> children = _panel->GetChildren();
    for (CRenderControl* child : children) {
      child->ModifyStyle(0, StyleVisible);
      child->DestroyWindow();
    }
    if (const CInterfaceInformation* page = PageOf(node)) page->CreateControls(_panel, node, 2);
    _panel->Invalidate();
  }

 private:
  CRenderControl* _panel;
};

CPreferencesDialog::CPreferencesDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(411)),
      _optionsIcon(
          controlpaint::LoadImage(QStringLiteral("Win_Options.png"), CRenderEngine::ResourcesScale * 0.5f)) {
  // The navigation column at the left, the page panel beside it.
  ResizeWindow(kNavigationWidth + CRenderEngine::PreferencesWindowWidth,
               CRenderEngine::PreferencesWindowHeight);
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  _panel = new CPreferencesPanel(this, CLocalString(PanelId));
  // Below the title band, and tall enough for the longest page (the colours' sixteen rows).
  const int band = CRenderEngine::ControlWindowClosedHeight;
  const int below = CRenderEngine::PreferencesWindowHeight - band - 4;
  _panel->MoveWindow(
      kNavigationWidth + (CRenderEngine::PreferencesWindowWidth - CRenderEngine::PreferencesPanelWidth) / 2,
      band);
  _panel->ResizeWindow(CRenderEngine::PreferencesPanelWidth,
                       std::max(CRenderEngine::PreferencesPanelHeight, below));
  _navigation = new CNavigationTree(this, _panel);
  _navigation->SetBackgroundImage(
      controlpaint::LoadImage(QStringLiteral("Preferences_Backg.png"), CRenderEngine::ResourcesScale * 0.5f));
  _navigation->ModifyStyle(CRenderTreeCtrl::StyleSingleSelection, CRenderTreeCtrl::StyleTreeLines);
  _navigation->MoveWindow(2, band);
  _navigation->ResizeWindow(kNavigationWidth - 4, below);
  _navigation->FocusAndActivate(CPreferences::Get()->GetPrefNode<CGeneralPreferences>());
}

void CPreferencesDialog::SetActivePreferences(CPreferenceNode* node) {
  if (!PageOf(node)) return;
  _navigation->FocusAndActivate(node);
}

CPreferenceNode* CPreferencesDialog::GetActivePreferences() const {
  return static_cast<CPreferenceNode*>(_navigation->GetFocusItem());
}

CRenderControl* CPreferencesDialog::GetNavigation() const {
  return _navigation;
}

std::vector<CPreferenceNode*> CPreferencesDialog::GetNavigationNodes() const {
  std::vector<void*> items;
  _navigation->EnumChildren(nullptr, items);
  std::vector<CPreferenceNode*> nodes;
  for (void* item : items) nodes.push_back(static_cast<CPreferenceNode*>(item));
  return nodes;
}

void CPreferencesDialog::Paint() {
  CGenericDialog::Paint();
  if (!_optionsIcon || _optionsIcon->width <= 0) return;
  const int x = CRenderEngine::PreferencesWindowSettingsButtonLeftOffset;
  const int y = CRenderEngine::PreferencesWindowSettingsButtonTopOffset;
  controlpaint::DrawTextureTinted(_optionsIcon,
                                  QRectangle(x, y, x + _optionsIcon->width - 1, y + _optionsIcon->height - 1),
                                  CInterfaceDrawEngine::colorBlack);
}

void CPreferencesDialog::Init() {
  CRenderDialog::Init();
  OnResize();  // puts the title buttons just made at the band's right end
}

void CPreferencesDialog::OnLoseCapture() {
  CGenericDialog::OnLoseCapture();
  UnifyWindowPositionsInBothContexts();
}

CPreferencesDialog* OpenPreferencesDialog(CRenderControl* parent) {
  CDialogManager* manager = CDialogManager::Get();
  if (auto* open = dynamic_cast<CPreferencesDialog*>(manager->FindDialog(&CPreferencesDialog::DialogReg)))
    return open;
  auto* dialog = static_cast<CPreferencesDialog*>(CPreferencesDialog::DialogReg.CreateDialog(parent));
  dialogcentring::CentreAndStore(dialog, false);
  dialog->SetFocus();
  return dialog;
}

void OpenPreferencesOnNode(CRenderControl* parent, CDataObject* node) {
  CPreferencesDialog* dialog = OpenPreferencesDialog(parent);
  if (auto* prefNode = dynamic_cast<CPreferenceNode*>(node)) dialog->SetActivePreferences(prefNode);
}
