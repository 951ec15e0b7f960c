#pragma once
// The logo button in the top-left corner of the main GL view, with the program's version beside it,
// and the application menu it opens: the scene-file commands, the "Recent Scenes", "Undo", "Redo"
// and "Help" sub-menus, and "Quit". Every file command is a registered action wired to its entry,
// so the entry is greyed exactly when its action cannot run, and the same commands run from their
// keys. The history sub-menus list up to 30 steps of the current document, most recent first;
// choosing entry i undoes (redoes) i + 1 steps, one command each. While the heads-up interface is
// hidden the logo and the version stay on screen but open nothing. GUI thread only.

#include "ui/buttons/RenderButtonBitmap.h"
#include "ui/controls/ContextMenu.h"

#include <memory>

class CRenderText;

// The application menu: the entry list of the logo button, a fixed width, and its wired entries'
// commands.
class CMainMenu : public CContextMenu {
 public:
  // `callback` is owned from now on; the entry rows start below `logo`.
  CMainMenu(CContextMenuCallbackBase* callback, CRenderControl* logo);

  void WireEntryButton(unsigned id, CRenderButtonTextInContextMenu* button) override;
  void Init() override;

  // The registered command of a wired entry (by its text id), or null: the entry then has no
  // command. "Export to Sketchfab..." is found by its registered name, null while it is not
  // registered.
  static const CUserActionInfoBase* WiredAction(unsigned id);
};

class CLogoButton : public CRenderButtonBitmap {
 public:
  enum : unsigned {
    NameText = 142,
    VersionText = 35,
    // Sub-menus, by the text id of their entry.
    SubMenuRecent = 882,
    SubMenuUndo = 926,
    SubMenuRedo = 883,
    SubMenuHelp = 866,
  };
  // The application menu's entry words, ended by 0.
  static const unsigned MenuEntries[];
  // The help sub-menu's texts, in row order.
  static const unsigned HelpEntries[7];
  // The most steps a history sub-menu lists.
  static constexpr unsigned MaxHistoryEntries = 30;
  // The colour of the version text.
  static const RGBAi VersionColour;

  // Half the size of its picture, at the parent's top-left corner; makes the version text as a
  // sibling.
  explicit CLogoButton(CRenderControl* parent);
  ~CLogoButton() override;

  void Paint() override;
  QString GetToolTipText(unsigned part) override;
  // Opens the application menu; a click while it is open only ends the pushed state; nothing
  // while the heads-up interface is hidden. Always true.
  bool OnClicked(QPoint point) override;
  bool IsPushed() override { return _pushed; }

  // Opens the application menu if needed and the sub-menu `subMenuId` at once. Nothing without a
  // logo button or while the heads-up interface is hidden.
  static void PopSubMenuWithNoClick(unsigned subMenuId);
  // The logo button of the main interface, or null.
  static CLogoButton* Find();

  // Callbacks of the application menu and its sub-menus.
  bool SubMenuHasEntries(unsigned menuId, unsigned subMenuId);
  CContextMenu* BuildSubMenu(unsigned menuId, unsigned subMenuId);
  unsigned GetEntriesCount(unsigned subMenuId);
  void GetEntry(unsigned subMenuId, unsigned index, QString& text);
  void OnContextMenuClicked(unsigned menuId, unsigned entryIndex, unsigned entryId, void* data);

  // The version text "20<year>-<package>-<minor>" of the running program.
  static QString VersionString();
  // The open application menu, or null.
  CMainMenu* GetMenu() const { return _pushed ? _menu : nullptr; }
  CRenderText* GetVersionText() const { return _version; }

 private:
  void RunHistory(bool undo, unsigned steps);
  void RunHelp(unsigned row);

  bool _pushed = false;
  CMainMenu* _menu = nullptr;
  CRenderText* _version = nullptr;
  // Shared with the menus' callbacks, which stop calling the button once it is gone.
  std::shared_ptr<CLogoButton*> _self;
};
