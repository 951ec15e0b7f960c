#pragma once
// The question shown when the user opens a scene that is already open with unsaved changes: a
// modal, texture-cached control on the root that names the file and offers "Reload" (the file's
// content replaces the open document) and "Cancel" (the open document stays as it is). The text
// wraps at the width of the GL host's client area and the box widens to the wrapped text. GUI
// thread only.

#include "ui/core/RenderControl.h"

#include <QString>

class CReloadFileDialog : public CRenderControl {
 public:
  static constexpr unsigned NameText = 448;
  static constexpr unsigned CancelText = 449;
  static constexpr unsigned ReloadText = 450;
  static constexpr unsigned MessageText = 451;

  // Builds the question for the scene at `path` under `parent` (the root), centred in the client
  // area and modal until it is destroyed.
  CReloadFileDialog(CRenderControl* parent, const QString& path);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // "Reload" loads the file again in the place of the open document; any choice closes the box.
  void OnMenuButtonClicked(unsigned id) override;

  const QString& GetPath() const { return _path; }
  // The shown text: text 451 with the path in place of %1.
  QString GetMessage() const;
  int GetButtonWidth() const { return _buttonWidth; }

 private:
  QString _path;
  int _buttonWidth = 0;
};
