/*
 * Builds the skinning window from a table that gives each button its text, images and command
 * name. The constructor walks the table, picks a button class by index, looks the command up by
 * name and attaches the behaviour that suits it. The ramp, the weight list and its size bar
 * follow. Afterwards the window only passes refreshes on to the list and repaints everything when
 * a paint setting changes.
 */
#include "skinning/SkinWorkshopDialog.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "skinning/SkinWorkshopControls.h"
#include "skinning/SkinningWeightList.h"
#include "ui/buttons/InteractiveButtonBehavior.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/buttons/UnavailableBehavior.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/WebPages.h"
#include "views/ActionPaint.h"

namespace {

// Handed over as a function, so the registration can ask for the settings class when it needs it.
const CDataObjectRegBase* PreferenceNode() {
  return CSkinWorkshopPreferences::ClassReg();
}

// The two images are used only for the unbind button and the plain buttons. The classes that show
// a state name their images in their own constructors, so a change here does not reach them.
struct ButtonEntry {
  unsigned text;
  const char* image;
  const char* aux;
  // The registered name of the command (of the tool, for the painter).
  const char* command;
};

// The rows must stand in the order of EButton, since the index is the only link: row 4 is
// UnbindButton and runs "UnbindSkin". The array size rejects a row too many, but swapped or
// missing rows still compile.
constexpr ButtonEntry kButtons[CSkinWorkshopDialog::ButtonCount] = {
    {601, "Base_Vtx.png", "Aux_Br_Front_Back.png", "SelectFrontBack"},
    {621, "Base_Skn.png", "Aux_Common_Create.png", "BindSkin"},
    {607, "Base_Skn.png", "Aux_Skn_Smooth.png", "BindSkinEx"},
    {618, "Base_Dis.png", "Aux_Skn_Show_Rigid.png", "SwitchDuoSkin"},
    {623, "Base_Skn.png", "Aux_Common_Delete.png", "UnbindSkin"},
    {609, "Base_Skn_Mir_J.png", "Aux_Common_Sym.png", "MirrorSkin"},
    {567, "Base_Vtx.png", "Aux_Common_Copy.png", "CopyWeights"},
    {598, "Base_Vtx.png", "Aux_Common_Paste.png", "PasteWeights"},
    {568, "Base_Vtx.png", "Aux_Vtx_Fix.png", "FixWeights"},
    {600, "Base_Vtx.png", "Aux_Vtx_Sweep.png", "PruneWeights"},
    {602, "Base_Dis.png", "Aux_Hide_Vertices.png", "HiddenVerticesMeshes"},
    {603, "Base_Skn.png", "Aux_Skn_Update.png", "UpdateSkinnedMesh"},
    {590, "Base_Skn.png", "Aux_Painter.png", "Paint"},
};

}  // namespace

const CAtom CSkinWorkshopDialog::PaintSettingChangedEvent("Paint Setting Changed");

CDialogReg<CSkinWorkshopDialog> CSkinWorkshopDialog::DialogReg(&PreferenceNode, 0);

QString CSkinWorkshopDialog::CommandOf(int button) {
  // An index out of range gives an empty string, unlike GetButton, which does not check its index.
  if (button < 0 || button >= ButtonCount) return QString();
  return QString::fromLatin1(kButtons[button].command);
}

CSkinWorkshopDialog::CSkinWorkshopDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)),
      _paintSettings(PaintSettingChangedEvent, this, &CSkinWorkshopDialog::OnPaintSettingChanged) {
  SetTitle(QString(CLocalString(TitleText)));
  for (int b = 0; b < ButtonCount; ++b) {
    const ButtonEntry& entry = kButtons[b];
    const CLocalString name(entry.text);
    CRenderButtonStampBox* button = nullptr;
    // Buttons whose look depends on the skin or the settings get their own class, and unbind gets
    // a red icon. A new button needs a case here only if the plain one will not do.
    switch (b) {
      case SelectThroughButton:
        button = new CRenderButtonStampBoxFrontBackSelect(this, name);
        break;
      case SmoothButton:
        button = new CProcessEndSkinButton(this, name);
        break;
      case SwitchButton:
        button = new CSwitchSkinButton(this, name);
        break;
      case UnbindButton:
        button = new CRenderButtonStampBoxRedAux(this, name, QString::fromLatin1(entry.image),
                                                 QString::fromLatin1(entry.aux));
        break;
      case MirrorButton:
        button = new CMirrorSkinButton(this, name);
        break;
      case HideButton:
        button = new CShowHiddenVerticesButton(this, name);
        break;
      default:
        button = new CRenderButtonStampBox(this, name, QString::fromLatin1(entry.image),
                                           QString::fromLatin1(entry.aux));
        break;
    }
    _buttons[b] = button;
    const CAtom command(QString::fromLatin1(entry.command));
    // Looked up once, so a command must be registered before the window is created; otherwise its
    // button is marked unavailable. The painter is tested before the interactive flag and so gets
    // its own behaviour whatever its flags say. Commands without that flag are simply run by the
    // button.
    const CUserActionInfoBase* action = CUserActionManager::GetActionInfoBase(&command);
    if (!action)
      button->SetBehavior(new CUnavailableBehavior(button));
    else if (b == PainterButton)
      button->SetBehavior(new CInteractiveButtonBehaviorPaint(button, *action));
    else if (action->GetFlags() & CUserActionInfoBase::FlagInteractive)
      button->SetBehavior(new CInteractiveButtonBehavior(button, *action));
    else
      button->SetActionInfo(action);
  }
  _ramp = new CRenderSpinnerWeightZone(this);
  _list = new CSkinningWeightList(this);
  // The size bar is tied to the list by the list's name text and not by a pointer, so both must
  // use the same one.
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CSkinningWeightList::NameText));
  ModifyDialogStyle(DialogHelpButton, 0);
}

void CSkinWorkshopDialog::OnRefresh() {
  CGenericDialog::OnRefresh();
  // Finding the list by name and checking its type means that a refresh without such a child is
  // simply skipped.
  if (auto* list = dynamic_cast<CSkinningWeightList*>(GetChild(CLocalString(CSkinningWeightList::NameText))))
    list->UpdateLocks();
}

QString CSkinWorkshopDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/skin-atelier");
}
