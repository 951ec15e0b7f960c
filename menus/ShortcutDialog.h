#pragma once
// The shortcut editor ("SHORTCUT MANAGER"), opened from the options menu of the 3D view: every
// shortcut row with its category, description and key. The user selects a row, clicks its key cell,
// presses a key combination, and the combination is bound to the row's command when the row is left
// (another row selected, or the list losing the focus); a key another command used is taken from it.
// Two buttons reset the selected shortcut or all shortcuts to their default keys. Every change
// reaches the live bindings at once and the shortcut file. Messages go to the log line. GUI thread
// only.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "menus/ShortcutInfo.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/lists/RenderListCtrl.h"

#include <vector>

class CRenderButtonStampBox;
class CShortcutListCtrl;

class CShortcutDialog : public CGenericDialog {
 public:
  static CDialogReg<CShortcutDialog> DialogReg;
  static constexpr unsigned NameText = 466;
  static constexpr unsigned ResetAllText = 468;
  static constexpr unsigned ResetThisText = 469;

  // The list and the two reset buttons; the list becomes the shortcut manager's editor list.
  explicit CShortcutDialog(CRenderControl* parent);
  // The shortcut manager forgets the list.
  ~CShortcutDialog() override;

  void Init() override;
  // The dialog keeps one position for both interface contexts.
  void OnLoseCapture() override;

  CShortcutListCtrl* GetList() const { return _list; }
  CRenderButtonStampBox* GetResetAllButton() const { return _resetAll; }
  CRenderButtonStampBox* GetResetThisButton() const { return _resetThis; }

 private:
  CShortcutListCtrl* _list = nullptr;
  CRenderButtonStampBox* _resetAll = nullptr;
  CRenderButtonStampBox* _resetThis = nullptr;
};

// The rows of the shortcut editor: the shortcut manager's rows in their order, three columns.
class CShortcutListCtrl : public CRenderListCtrl {
 public:
  static constexpr unsigned NameText = 467;
  // Edit states.
  enum : int { EditNone = 0, EditWaitingForKey = 1, EditKeyPressed = 2 };
  // Reset flags.
  enum : int { ResetKeyTaken = 1, ResetThis = 2, ResetAll = 4, ResetCapturing = 8 };
  // Message texts (log line).
  enum : unsigned {
    TextAllReset = 941,
    TextThisReset = 942,
    TextKeyMoved = 943,
    TextKeyNotAssignable = 944,
    TextActionFixed = 945,
    TextActionMapped = 946,
    TextUnknownKey = 947,
    TextPressAKey = 1451,
  };

  explicit CShortcutListCtrl(CRenderControl* parent);
  ~CShortcutListCtrl() override;

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  void OnLoseFocus() override;
  void OnRightClickMenu(QPoint, unsigned) override {}
  void Paint() override;
  unsigned GetCount() const override;
  void GetString(unsigned, QString& text) const override { text.clear(); }
  bool IsSelected(unsigned index) override { return static_cast<int>(index) == _selected; }
  void ActivateData(unsigned index) override;
  void DrawItem(QRectangle const& rect, unsigned index, RGBAi const& colour) override;

  // Starts waiting for a key on row `index` (refused with warning 945 on a fixed row).
  void ActivateShortcutKeyInput(unsigned index);
  // Whether the key `code` may be bound to the selected row (warnings 947 and 944 when not).
  bool CanWireShortcuts(unsigned code);
  // Binds `code` to the selected row's command, taking it from other assignable rows; writes the
  // shortcut file. The result of the write.
  bool WireShortcuts(unsigned code);
  void ResetThisShortcut();
  void ResetAllShortcuts();
  bool IsDataSelected() const { return _selected >= 0; }

  int GetSelected() const { return _selected; }
  int GetEditState() const { return _editState; }
  bool IsCapturing() const { return _captureHighlight; }
  // The row `index`, or null.
  CShortcutInfo* Row(unsigned index) const;

 private:
  CShortcutInfo* SelectedRow() const {
    return _selected >= 0 ? Row(static_cast<unsigned>(_selected)) : nullptr;
  }
  void EndPendingEdit();
  // The rectangle of row `index` in drawing coordinates.
  QRectangle RowRectangle(unsigned index) const;

  std::vector<CShortcutInfo*>* _rows = nullptr;
  InterfaceTexture* _background = nullptr;
  int _columns[3] = {0, 0, 0};
  int _selected = -1;
  CShortcutInfo _backup;
  int _editState = EditNone;
  unsigned _pendingCode = 0;
  bool _keyInput = false;
  bool _captureHighlight = false;
  int _resetFlags = 0;
  int _offset = 0;
};

// Resets the selected row of the open shortcut editor to its default key. Runs by name only while
// an editor is open with a row selected.
class CActionResetThisShortcut : public CUserAction {
  POM_USER_ACTION(CActionResetThisShortcut)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Resets every binding to the defaults. Runs by name only while a shortcut editor is open.
class CActionResetAllShortcuts : public CUserAction {
  POM_USER_ACTION(CActionResetAllShortcuts)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
