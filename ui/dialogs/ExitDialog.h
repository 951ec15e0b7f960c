#pragma once
// The quit confirmation: a modal, texture-cached control on the root listing the open documents
// with unsaved modifications, each row with its own Save, Discard and Save As buttons, and the
// dialog's "Save All", "Discard All" and "Cancel". When no modified document is left the main
// window is closed again (the application quits) and the dialog goes. GUI thread only.

#include "ui/lists/RenderListCtrl.h"

#include <vector>

class CRenderButtonText;
class CExitFileListControl;

// The look of both unsaved-work confirmations: the back gradient and the bordered corners over
// `draw`. Nothing without a render engine.
void PaintConfirmationFrame(const QRectangle& draw);

class CExitDialog : public CRenderControl {
 public:
  static constexpr unsigned NameText = 230;
  static constexpr unsigned CancelText = 231;
  static constexpr unsigned DiscardAllText = 233;
  static constexpr unsigned SaveAllText = 235;
  static constexpr unsigned MessageText = 238;

  // Builds the dialog under `parent` (the root), centred in the host's client rectangle, and makes
  // it modal.
  explicit CExitDialog(CRenderControl* parent);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMenuButtonClicked(unsigned id) override;

  CExitFileListControl* GetList() const { return _list; }
  int GetSaveAllX() const { return _saveAllX; }
  int GetDiscardAllX() const { return _discardAllX; }
  int GetCancelX() const { return _cancelX; }
  int GetButtonWidth() const { return _buttonWidth; }

 private:
  CExitFileListControl* _list = nullptr;
  int _saveAllX = 0;
  int _discardAllX = 0;
  int _cancelX = 0;
  int _buttonWidth = 0;
};

// The rows of the exit dialog: the modified documents, in the workspace's order, rebuilt at the
// next refresh whenever a row button was used or the modified documents changed.
class CExitFileListControl : public CRenderListCtrl {
 public:
  static constexpr unsigned NameText = 237;
  static constexpr unsigned SaveText = 234;
  static constexpr unsigned DiscardText = 232;
  static constexpr unsigned SaveAsText = 236;

  CExitFileListControl(CExitDialog* dialog, int rowHeight);

  void OnRefresh() override;
  void OnMenuButtonClicked(unsigned id) override;
  unsigned GetCount() const override { return static_cast<unsigned>(_items.size()); }
  // An untitled document's name as it stands, otherwise the file name of its path.
  void GetString(unsigned index, QString& text) const override;

  void SaveAll();
  void DiscardAll();
  void SetNeedsRefresh();

  // Workspace indices of the documents shown.
  const std::vector<unsigned>& GetItems() const { return _items; }
  const std::vector<CRenderButtonText*>& GetSaveButtons() const { return _save; }
  const std::vector<CRenderButtonText*>& GetDiscardButtons() const { return _discard; }
  const std::vector<CRenderButtonText*>& GetSaveAsButtons() const { return _saveAs; }

 private:
  void Rebuild();

  CExitDialog* _dialog;
  std::vector<unsigned> _items;
  std::vector<CRenderButtonText*> _save;
  std::vector<CRenderButtonText*> _discard;
  std::vector<CRenderButtonText*> _saveAs;
  bool _needsRefresh = true;
};
