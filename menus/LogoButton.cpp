/*
 * Shows the logo with the version text beside it and opens the application menu from it. A click
 * creates the menu with a callback that leads back to the button, which then answers the questions
 * about sub-menus, fills their rows and carries out the choices made in them. Entries with a
 * command of their own are instead wired to an action by the menu. The state to keep consistent is
 * _pushed and _menu, set on opening and reset when the menu reports that it closed, plus the
 * shared cell _self, through which callbacks learn that the button is gone.
 */
#include "menus/LogoButton.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "exchange/ExportSettingDialog.h"
#include "menus/FileActions.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/VersionNumber.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"
#include "scene/UndoRedoActions.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/WelcomeDialog.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kTextFont = 3;

// Null when there is no workspace or no document; the history functions then report no rows.
CFileObject* CurrentDocument() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetCurrentDocument() : nullptr;
}

CScene* CurrentScene() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// The steps the history of `document` lists: those that undo (redo) would reach, at most `limit`.
unsigned HistoryCount(const CFileObject* document, bool undo, unsigned limit) {
  // The can-undo or can-redo question comes first, so no step name is requested for an empty
  // history.
  if (!document) return 0;
  const CUndoRedoManager* manager = CUndoRedoManager::Get();
  if (!(undo ? manager->CanUndo(document) : manager->CanRedo(document))) return 0;
  unsigned count = 0;
  // Steps are counted by asking for names until one is null. With three named steps and a limit of
  // 20, indexes 0 to 2 succeed, index 3 is null and the result is 3; with a limit of 1 the loop
  // stops after the first name. The limit is tested first, so no name is requested at or beyond
  // it.
  while (
      count < limit &&
      !(undo ? manager->GetUndoCmdName(document, count) : manager->GetRedoCmdName(document, count)).IsNull())
    ++count;
  return count;
}

CMainPreferences* MainPreferences() {
  CPreferences* preferences = CPreferences::Get();
  return preferences ? preferences->GetPreferences() : nullptr;
}

// The application menu's callback. The menu outlives neither the interface nor, normally, the
// logo button; when the button goes first (the interface is torn down), the callback stops calling it.
class CMainMenuCallback : public CContextMenuSubCallback<CLogoButton> {
 public:
  // The callback shares ownership of the cell, not of the button. The cell therefore outlives the
  // button for as long as a callback holds it, and testing *_self stays valid after the button's
  // destruction.
  CMainMenuCallback(CLogoButton* owner, std::shared_ptr<CLogoButton*> self)
      : CContextMenuSubCallback<CLogoButton>(owner), _self(std::move(self)) {}
  void OnContextMenuClicked(unsigned menuId, unsigned index, unsigned id, void* data) override {
    if (*_self) (*_self)->OnContextMenuClicked(menuId, index, id, data);
  }
  bool SubMenuHasEntries(unsigned menuId, unsigned subMenuId) override {
    // Once the button is gone the answer is false, so no sub-menu is offered whose content nobody
    // could supply.
    return *_self && (*_self)->SubMenuHasEntries(menuId, subMenuId);
  }
  void GetEntry(unsigned menuId, unsigned index, QString& text) override {
    if (*_self) (*_self)->GetEntry(menuId, index, text);
  }
  CContextMenu* BuildSubMenu(unsigned menuId, unsigned subMenuId) override {
    return *_self ? (*_self)->BuildSubMenu(menuId, subMenuId) : nullptr;
  }

 private:
  std::shared_ptr<CLogoButton*> _self;
};

// The callback of a sub-menu: its entries and its choice.
class CSubMenuCallback : public CContextMenuEntriesCallback<CLogoButton> {
 public:
  // Uses the same cell as the main menu's callback, because a sub-menu can also still be there
  // when the button is destroyed.
  CSubMenuCallback(CLogoButton* owner, std::shared_ptr<CLogoButton*> self)
      : CContextMenuEntriesCallback<CLogoButton>(owner), _self(std::move(self)) {}
  void OnContextMenuClicked(unsigned menuId, unsigned index, unsigned id, void* data) override {
    if (*_self) (*_self)->OnContextMenuClicked(menuId, index, id, data);
  }
  unsigned GetEntriesCount(unsigned menuId) override {
    return *_self ? (*_self)->GetEntriesCount(menuId) : 0;
  }
  void GetEntry(unsigned menuId, unsigned index, QString& text) override {
    if (*_self) (*_self)->GetEntry(menuId, index, text);
  }

 private:
  std::shared_ptr<CLogoButton*> _self;
};

}  // namespace

// Entries ----------------------------------------------------------------------------------------

const unsigned CLogoButton::MenuEntries[] = {
    0x0400036Eu,  // "New Scene"
    0x0400036Fu,  // "Open Scene..."
    0x0400035Bu,  // "Close Scene"
    0x04000374u,  // "Reload scene"
    0x84000372u,  // "Recent Scenes"
    CContextMenu::EntrySeparator,
    0x0400039Au,  // "Save Scene"
    0x0400039Bu,  // "Save Scene As..."
    CContextMenu::EntrySeparator,
    0x0400036Cu,  // "Import..."
    0x0400035Cu,  // "Export FBX..."
    0x06000361u,  // "Export to Sketchfab..."
    CContextMenu::EntrySeparator,
    0x8000039Eu,  // "Undo"
    0x80000373u,  // "Redo"
    CContextMenu::EntrySeparator,
    0x84000362u,  // "Help"
    0x04000371u,  // "Quit"
    0u,
};

// The order is a contract with RunHelp, which acts on the row number and not on these text ids:
// row 0 is 872, row 6 is 867. The length 7 is repeated in GetEntriesCount and GetEntry, so adding
// a row means changing all of these places.
const unsigned CLogoButton::HelpEntries[7] = {872, 875, 874, 870, 873, 868, 867};

const RGBAi CLogoButton::VersionColour{244, 67, 54, 255};

// Menu -------------------------------------------------------------------------------------------

CMainMenu::CMainMenu(CContextMenuCallbackBase* callback, CRenderControl* logo)
    : CContextMenu(callback, CLogoButton::MenuEntries, 0,
                   static_cast<unsigned>(2 * CHostServices::GetFontHeight(kTextFont)),
                   static_cast<unsigned>(logo->GetLocalRect().bottom + 1), 0) {}

// The cases are the low digits of the MenuEntries values in decimal: 0x0400036E ends in 0x36E,
// which is 878, the new scene. Undo (0x39E, 926) and Redo (0x373, 883) have no case and give null,
// as their sub-menus run the history through the button. A new entry with a command needs a case
// here as well as a value in the table.
const CUserActionInfoBase* CMainMenu::WiredAction(unsigned id) {
  switch (id) {
    case 859:
      return &CActionCloseFile::ActionInfo;
    case 860:
      return &CActionExportMenu::ActionInfo;
    case 865: {
      // The hosting service's upload command, registered by the online services.
      static const CAtom name(QStringLiteral("ExportToSketchfab"));
      // Looked up by name on each call, so a command registered later is still found. The result
      // is null while nobody has registered it, and WireEntryButton then greys the entry.
      return CUserActionManager::GetActionInfoBase(&name);
    }
    case 866:
      return &CActionHelpMenu::ActionInfo;
    case 876:
      return &CActionImportFromFile::ActionInfo;
    case 878:
      return &CActionNewFile::ActionInfo;
    case 879:
      return &CActionOpenFile::ActionInfo;
    case 881:
      return &CActionQuit::ActionInfo;
    case 882:
      return &CActionRecentScenes::ActionInfo;
    case 884:
      return &CActionReloadFile::ActionInfo;
    case 922:
      return &CActionSaveFile::ActionInfo;
    case 923:
      return &CActionSaveFileAs::ActionInfo;
    default:
      return nullptr;
  }
}

void CMainMenu::WireEntryButton(unsigned id, CRenderButtonTextInContextMenu* button) {
  const CUserActionInfoBase* action = WiredAction(id);
  // Set even when null. OnRefresh is left for buttons that do have a command.
  button->SetActionInfo(action);
  // An entry whose command is not there stays greyed.
  if (action)
    button->OnRefresh();
  else
    button->EnableWindow(false);
}

void CMainMenu::Init() {
  // The base class must run first: only the width is replaced afterwards, while the height it
  // arrived at is read back and kept.
  CContextMenu::Init();
  ResizeWindow(CRenderEngine::LogoButtonMenuWidth, GetLocalRect().Height());
}

// Button -----------------------------------------------------------------------------------------

CLogoButton::CLogoButton(CRenderControl* parent)
    : CRenderButtonBitmap(parent, CLocalString(NameText), QStringLiteral("Logo_But.png"),
                          QStringLiteral("Logo_But_Act.png"), QStringLiteral("Logo_But_Focus.png"),
                          QStringLiteral("Logo_But_Detec.png")),
      _self(std::make_shared<CLogoButton*>(this)) {
  // The button is shown at half the size it has after the base constructor, so 120 by 80 becomes
  // 60 by 40.
  const QRectangle rect = GetLocalRect();
  ResizeWindow(rect.Width() / 2, rect.Height() / 2);
  SetHideWhenHidingHUD(false, false);
  // The text is created under the button's own parent, as a sibling and not a child, so moving or
  // hiding the button does not by itself affect it.
  _version =
      new CRenderText(parent, CLocalString(VersionText), VersionString(), CHostServices::GetFont(kTextFont),
                      VersionColour, CRenderEngine::RenderTextOffset);
  _version->ModifyStyle(CRenderText::StyleTransparent | StyleNotClipped, 0);
  _version->MoveWindow(CRenderEngine::LogoVersionNumberWidth, CRenderEngine::LogoVersionNumberHeight);
  _version->SetHideWhenHidingHUD(false, true);
}

// Clearing the cell is what tells callbacks still in use to stop calling. Without it they would
// follow a dangling pointer.
CLogoButton::~CLogoButton() {
  *_self = nullptr;
}

// The year is expected as two digits, since "20" is simply put in front: 21, 2 and 5 give
// "2021-2-5". Nothing is padded, so a year of 9 would read "209".
QString CLogoButton::VersionString() {
  const VersionNumber version = VersionNumber::Current();
  return QStringLiteral("20%1-%2-%3").arg(version.year).arg(version.package).arg(version.minor);
}

CLogoButton* CLogoButton::Find() {
  CRenderControl* root = CHostServices::GetMainRoot();
  // Finds the button by the same name text that the constructor passes to its base, so the two
  // must stay equal. Only direct requests to the main root are made, and a control of another type
  // under that name gives null.
  return root ? dynamic_cast<CLogoButton*>(root->GetChild(CLocalString(NameText))) : nullptr;
}

void CLogoButton::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  InterfaceTexture* pushed = GetFaceTexture(EFace::Pushed);
  InterfaceTexture* hover = GetFaceTexture(EFace::Hover);
  EFace face = ChooseFace(_pushed, IsHover(), IsDisabled(), pushed != nullptr, hover != nullptr);
  // With the heads-up interface hidden the logo keeps its lit look, the sign that it still shows.
  const CControlHost* host = GetHost();
  // Overrides whatever ChooseFace picked, including the pushed and disabled faces, but only if a
  // hover texture exists.
  if (host && !host->GetShowHUD() && hover) face = EFace::Hover;
  const InterfaceTexture* texture = GetFaceTexture(face);
  const QRectangle rect = GetDrawRect();
  // Without a texture for the chosen face, the base class does the drawing.
  if (!texture) {
    CRenderButtonBitmap::Paint();
    return;
  }
  engine->SetColor(face == EFace::NormalDisabled ? DisabledColor : CRenderEngine::_colorReset);
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  // Texture and colour are engine state that outlasts this call, so both are put back; otherwise
  // the next control could be drawn with the logo's texture or the disabled tint.
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

QString CLogoButton::GetToolTipText(unsigned part) {
  const CControlHost* host = GetHost();
  // No tooltip while the interface is hidden, in line with OnClicked, which opens no menu then.
  if (host && !host->GetShowHUD()) return QString();
  return CRenderButtonBitmap::GetToolTipText(part);
}

bool CLogoButton::OnClicked(QPoint) {
  // The mark is still set when this very press has just closed the menu, see OnContextMenuClicked.
  // Clearing it and stopping here makes the logo work as a toggle.
  if (_pushed) {
    _pushed = false;
    Invalidate();
    return true;
  }
  const CControlHost* host = GetHost();
  // The click still counts as handled, although nothing opens.
  if (host && !host->GetShowHUD()) return true;
  // _menu and _pushed are set together here and must be reset together when the menu closes, or
  // PopSubMenuWithNoClick would use a menu that is gone.
  _menu = new CMainMenu(new CMainMenuCallback(this, _self), this);
  _menu->Open(QPoint(0, 0), nullptr);
  BringToFront();
  _pushed = true;
  Invalidate();
  return true;
}

void CLogoButton::PopSubMenuWithNoClick(unsigned subMenuId) {
  CLogoButton* logo = Find();
  if (!logo) return;
  const CControlHost* host = logo->GetHost();
  if (host && !host->GetShowHUD()) return;
  // OnClicked is called only when the mark is clear, because with the mark set it would clear it
  // instead of opening a menu.
  if (!logo->_pushed) logo->OnClicked(QPoint(0, 0));
  // Both are tested because the mark can be set while _menu is null, namely after a press on the
  // logo closed the menu and before OnClicked has cleared the mark.
  if (logo->_pushed && logo->_menu) logo->_menu->PopSubMenu(subMenuId);
}

bool CLogoButton::SubMenuHasEntries(unsigned, unsigned subMenuId) {
  switch (subMenuId) {
    case SubMenuHelp:
      return true;
    case SubMenuRecent: {
      CMainPreferences* main = MainPreferences();
      if (!main) return false;
      // Paths that no longer name anything leave the list as soon as the menu shows it.
      std::vector<QString> kept;
      for (const QString& path : main->GetRecentFiles())
        if (QFileInfo::exists(path)) kept.push_back(path);
      // The kept paths are a subset in the same order, so equal sizes mean equal lists. The
      // preference is written only if something was dropped.
      if (kept.size() != main->GetRecentFiles().size())
        SetMemberValue(main, CMainPreferences::__RecentFiles, kept);
      return !kept.empty();
    }
    case SubMenuUndo:
      // A limit of 1 is enough to learn whether there is a step at all, without walking the whole
      // history.
      return HistoryCount(CurrentDocument(), true, 1) != 0;
    case SubMenuRedo:
      return HistoryCount(CurrentDocument(), false, 1) != 0;
    default:
      return false;
  }
}

CContextMenu* CLogoButton::BuildSubMenu(unsigned, unsigned subMenuId) {
  // The sub-menu's id becomes the id of the new menu. It comes back as menuId in the callbacks,
  // which is how GetEntriesCount, GetEntry and OnContextMenuClicked know which list is meant; the
  // application menu itself uses 0.
  return new CContextMenu(new CSubMenuCallback(this, _self), CContextMenu::DynamicEntries(), subMenuId, 0, 0,
                          0);
}

// Row numbers below this count are later passed to GetEntry, so both must draw on the same source
// for each sub-menu. History lists are cut at MaxHistoryEntries.
unsigned CLogoButton::GetEntriesCount(unsigned subMenuId) {
  switch (subMenuId) {
    case SubMenuHelp:
      return 7;
    case SubMenuRecent: {
      CMainPreferences* main = MainPreferences();
      return main ? static_cast<unsigned>(main->GetRecentFiles().size()) : 0;
    }
    case SubMenuUndo:
      return HistoryCount(CurrentDocument(), true, MaxHistoryEntries);
    case SubMenuRedo:
      return HistoryCount(CurrentDocument(), false, MaxHistoryEntries);
    default:
      return 0;
  }
}

// Leaves text untouched for an unknown sub-menu, a row out of range or a missing document.
void CLogoButton::GetEntry(unsigned subMenuId, unsigned index, QString& text) {
  switch (subMenuId) {
    case SubMenuHelp:
      if (index < 7) text = QString(CLocalString(HelpEntries[index]));
      break;
    case SubMenuRecent: {
      CMainPreferences* main = MainPreferences();
      if (main && index < main->GetRecentFiles().size()) text = main->GetRecentFiles()[index];
      break;
    }
    case SubMenuUndo:
    case SubMenuRedo: {
      CFileObject* document = CurrentDocument();
      if (!document) break;
      const CUndoRedoManager* manager = CUndoRedoManager::Get();
      // Index 0 is the step that would be undone or redone next, an order RunHistory relies on.
      text = (subMenuId == SubMenuUndo ? manager->GetUndoCmdName(document, index)
                                       : manager->GetRedoCmdName(document, index))
                 .GetName();
      break;
    }
    default:
      break;
  }
}

void CLogoButton::OnContextMenuClicked(unsigned menuId, unsigned, unsigned entryId, void*) {
  if (menuId == 0) {
    // The application menu goes. When a press on the logo closed it, the mark stays for OnClicked,
    // which only clears it, so that the press opens no second menu.
    const CControlHost* host = GetHost();
    // The mark survives only if nothing was chosen, a host exists and the pointer is over the
    // logo. In the other cases no press on the logo will follow to clear it, so it is cleared
    // here.
    if (entryId != 0xFFFFFFFFu || !host || host->GetHover() != this) _pushed = false;
    _menu = nullptr;
    Invalidate();
  }
  // 0xFFFFFFFF stands for a menu that closed without a choice. This test has to come after the
  // reset above, which is needed in that case too.
  if (entryId == 0xFFFFFFFFu) return;
  switch (menuId) {
    case SubMenuRecent: {
      CMainPreferences* main = MainPreferences();
      // The list may have changed since the row was drawn, so the index is checked again.
      if (!main || entryId >= main->GetRecentFiles().size()) break;
      // Held by value, so the path stays usable if loading rewrites the recent list.
      const QString path = main->GetRecentFiles()[entryId];
      if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->LoadFile(path, false);
      break;
    }
    case SubMenuUndo:
    case SubMenuRedo:
      // Rows count from 0 and steps from 1: choosing the third row, entryId 2, runs three steps,
      // that row's own included.
      RunHistory(menuId == SubMenuUndo, entryId + 1);
      break;
    case SubMenuHelp:
      RunHelp(entryId);
      break;
    default:
      break;
  }
  Invalidate();
}

void CLogoButton::RunHistory(bool undo, unsigned steps) {
  // The two actions have different types, so one is cast to the shared base to give the
  // conditional operator a common type.
  const CUserActionInfoBase& action =
      undo ? static_cast<const CUserActionInfoBase&>(CActionUndo::ActionInfo) : CActionRedo::ActionInfo;
  // One command, and one log line, per step.
  for (unsigned i = 0; i < steps; ++i)
    CUserActionManager::Get()->ExecuteAction(
        action, CParamList(1, new CParameterDirect<CScene*>(CurrentScene())), nullptr);
  // Redraws once after the last step instead of after each one.
  if (CCustomControlGL* host = MainGLHost()) host->Invalidate();
}

// Rows follow the order of HelpEntries. A row without a case does nothing.
void CLogoButton::RunHelp(unsigned row) {
  switch (row) {
    case 0:
      CWebPages::Open(CWelcomeDialog::LinkAddress(CWelcomeDialog::LinkManual));
      break;
    case 1:
      CWebPages::Open(CWelcomeDialog::LinkAddress(CWelcomeDialog::LinkTutorials));
      break;
    case 2:
      if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->LoadTemplateFile();
      break;
    case 3:
      CWebPages::Open(CWelcomeDialog::LinkAddress(CWelcomeDialog::LinkHome));
      break;
    case 4:
      CWebPages::Open(CWelcomeDialog::LinkAddress(CWelcomeDialog::LinkForum));
      break;
    case 5:
      // The hook may be unset, and the row then has no effect.
      if (auto check = AppShellHooks().checkForUpdates) check();
      break;
    case 6:
      OpenAboutDialog(GetParent());
      break;
    default:
      break;
  }
}

// The GL host makes the button when it builds its interface.
namespace {

// The variable exists only for its initialiser, which sets the hook during static initialisation.
// It must therefore run before the host builds its interface, or there would be no logo button.
const bool s_installed = [] {
  GLHostHooks().createLogoButton = [](CRenderControl* root) -> CRenderControl* {
    return new CLogoButton(root);
  };
  return true;
}();

}  // namespace
