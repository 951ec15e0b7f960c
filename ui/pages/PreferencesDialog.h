#pragma once
// The preferences window: a panel that shows the page of one preference node at a time, and the
// navigation over every preference node that has a page, in the nodes' key order. It opens on the
// general page; activating another node replaces the panel's page. Its position is the same in
// both interface contexts. GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CDataObject;
class CPreferenceNode;
struct InterfaceTexture;

class CPreferencesDialog : public CGenericDialog {
 public:
  // Names of the panel and of the navigation.
  static constexpr unsigned PanelId = 422;
  static constexpr unsigned NavigationId = 421;
  static CDialogReg<CPreferencesDialog> DialogReg;

  explicit CPreferencesDialog(CRenderControl* parent);

  // Selects `node` in the navigation and shows its page in the panel. A node without a page (or
  // null) changes nothing.
  void SetActivePreferences(CPreferenceNode* node);
  // The node whose page the panel shows (the general node after construction).
  CPreferenceNode* GetActivePreferences() const;
  // The nodes the navigation lists: the preferences document's node of every registered node
  // class that has a page, in ascending key order.
  std::vector<CPreferenceNode*> GetNavigationNodes() const;
  CRenderControl* GetPanel() const { return _panel; }
  // The navigation column: one row per page, in the order of GetNavigationNodes.
  CRenderControl* GetNavigation() const;

  // The title buttons only: the window keeps its fixed size and layout (no placement table).
  void Init() override;
  void Paint() override;
  void OnLoseCapture() override;

 private:
  InterfaceTexture* _optionsIcon;
  CRenderControl* _panel;
  class CNavigationTree* _navigation;
};

// The open preferences window; when none is open, creates it under `parent`, centres it on the
// main window, gives it the keyboard focus and stores that position for the current interface
// context. Never null.
CPreferencesDialog* OpenPreferencesDialog(CRenderControl* parent);

// What a dialog's options button does: opens the preferences window (OpenPreferencesDialog) and
// activates `node` when it is a preference node with a page.
void OpenPreferencesOnNode(CRenderControl* parent, CDataObject* node);
