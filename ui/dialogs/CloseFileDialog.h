#pragma once
// The confirmation shown when one document with unsaved modifications is closed: a modal,
// texture-cached control on the root with "Save", "Discard" and "Cancel". The document is made
// current while the question is open; the previously current document comes back after it is
// closed. GUI thread only.

#include "ui/core/RenderControl.h"

class CFileObject;

class CCloseFileDialog : public CRenderControl {
 public:
  static constexpr unsigned NameText = 162;
  static constexpr unsigned CancelText = 163;
  static constexpr unsigned DiscardText = 164;
  static constexpr unsigned SaveText = 165;
  static constexpr unsigned MessageText = 166;

  // Builds the dialog for the workspace's document at `fileIndex` under `parent` (the root).
  CCloseFileDialog(CRenderControl* parent, unsigned fileIndex);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // Save closes the document only once it is saved: a save that fails or whose path request is
  // cancelled keeps the dialog and the document open.
  void OnMenuButtonClicked(unsigned id) override;

  unsigned GetFileIndex() const { return _fileIndex; }
  CFileObject* GetPreviousCurrent() const { return _previousCurrent; }
  int GetButtonWidth() const { return _buttonWidth; }

 private:
  void CloseDocument();

  int _buttonWidth = 0;
  unsigned _fileIndex;
  CFileObject* _previousCurrent = nullptr;
};
