#include "ui/pages/PropertiesDialog.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegBase.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/WebPages.h"

#include <vector>

CDialogReg<CPropertiesDialog> CPropertiesDialog::DialogReg(nullptr, 0);

namespace {

// The content: rebuilt on the first refresh after a selection change; its whole rectangle takes
// presses.
class CPropertiesControl : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;

  void OnSelectionChanged() override { _needsRebuild = true; }
  void OnRefresh() override {
    if (!_needsRebuild) return;
    _needsRebuild = false;
    Rebuild();
  }
  void PaintPick(unsigned& pickId) override { controlpaint::PaintPickRect(GetDrawRect(), pickId); }

 private:
  void Rebuild() {
    // The old page is hidden and queued for destruction at once, so it is never drawn with the new
    // one; a child holding the keyboard focus gives it up first.
    std::vector<CRenderControl*> children = GetChildren();
    for (CRenderControl* child : children) {
      child->ModifyStyle(0, StyleVisible);
      child->DestroyWindow();
    }
    CDataObject* scene = CDialogManager::Get()->GetCurrentScene();
    if (!scene) return;
    CSelectionManager* selection = CSelectionManager::GetOfDocumentScene(scene);
    CSelection* last = selection ? selection->GetLastSelection() : nullptr;
    CDataObject* object = last ? last->GetParent() : nullptr;
    if (object) propertieswindow::BuildPages(this, object);
    Invalidate();
  }

  bool _needsRebuild = true;
};

}  // namespace

namespace propertieswindow {

int BuildPages(CRenderControl* parent, CDataObject* object) {
  std::vector<CDataObjectRegBase*> chain;
  for (CDataObjectRegBase* reg = object->DataObjectRegVirtual(); reg; reg = reg->GetParent())
    chain.push_back(reg);
  int y = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (const CInterfaceInformation* page = (*it)->GetInterfaceInformation())
      y = page->CreateControls(parent, object, y);
  return y;
}

}  // namespace propertieswindow

CPropertiesDialog::CPropertiesDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(436)),
      _content(new CPropertiesControl(this, CLocalString(ContentId))) {
  new CRenderSizeBar(this, CLocalString(SizeBarId), CLocalString(ContentId));
  ModifyDialogStyle(DialogHelpButton, 0);
}

QString CPropertiesDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/properties");
}
