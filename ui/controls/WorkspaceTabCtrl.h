#pragma once
// The strip of the open documents at the top of the main window: one tab per document of the
// workspace, the current one highlighted, "*" after the name of a modified document, the full
// path as tooltip, and a close button on each tab.

#include "ui/buttons/RenderButtonStamp.h"
#include "ui/controls/RenderTabCtrl.h"

#include <vector>

class CWorkspaceTabCloseButton;

class CWorkspaceTabCtrl : public CRenderTabCtrl {
 public:
  CWorkspaceTabCtrl(CRenderControl* parent, unsigned startOffset);

  unsigned GetTabCount() override;
  // Name: a never-saved document's "Name", else the file name of its path; suffix "*" when
  // modified; reserved: from the close button's left edge to the tab's right edge.
  void GetItemString(unsigned index, QString& name, QString& suffix, int& reserved) override;
  void OnTabClicked(unsigned index) override;
  unsigned GetSel() override;
  QString GetToolTipText(unsigned part) override;
  // Rebuilds the close buttons when the number of documents changed, and repaints when the
  // documents, the current one or a modified mark changed since the last refresh.
  void OnRefresh() override;

  const std::vector<CWorkspaceTabCloseButton*>& GetCloseButtons() const { return _closeButtons; }
  // Where close button k sits: its right edge at start offset + k x step + TabCloseLeftOffset - 1,
  // its bottom row at `baseline` - 1.
  static QRectangle CloseButtonRect(unsigned startOffset, unsigned k, int width, int height, int baseline);

 private:
  void UpdateButtons();

  std::vector<CWorkspaceTabCloseButton*> _closeButtons;
  bool _buttonsDirty = true;
  // What the strip showed at the last refresh: document count, current index, modified marks.
  std::vector<bool> _shownModified;
  unsigned _shownCount = 0;
  unsigned _shownSel = NoSelection;
};

// The cross on a document tab: closes the document of its tab (asking to save changes) when a
// press on it is released over it.
class CWorkspaceTabCloseButton : public CRenderButtonStamp {
 public:
  CWorkspaceTabCloseButton(CRenderControl* tabs, int index);

  // On the selected (light) tab the cross is drawn dark.
  bool InvertColor() override;
  void OnDrop(bool over) override;
  int GetIndex() const { return _index; }

 private:
  int _index;
};
