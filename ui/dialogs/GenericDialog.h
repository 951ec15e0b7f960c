#pragma once
// The tool window: a dialog frame with a title band, a fold triangle that collapses the window to
// its title band (remembered in the saved position's "Flags" bit 0), the title buttons at the right
// end of the band, and an optional widening while the mouse rests on it (resizement modes 1 to 6)
// or always (modes 7 to 12). Subclasses fill the client area. GUI thread only.

#include "ui/dialogs/RenderDialog.h"

class CGenericDialog : public CRenderDialog {
 public:
  // How long the mouse must rest on a dialog before it widens, in milliseconds.
  static int _sResizementDelayMs;
  // Client part of the fold triangle.
  static constexpr unsigned FoldTrianglePart = 1;

  CGenericDialog(CRenderControl* parent, const CLocalString& name);
  ~CGenericDialog() override;

  // 0 (never widened) unless the dialog offers widening: 1 to 6 widen while the mouse rests on the
  // dialog by 1 + mode / 2, 7 to 12 always by 1 + (mode - 6) / 2.
  virtual int GetResizementMode() const { return 0; }
  // GetResizementMode, with a mode outside 0 to 12 read as 0.
  int ValidResizementMode() const;

  void Init() override;
  // Restores the fold state from the saved position of the current context and lays the dialog
  // out.
  void InitPosition();
  // Folds to the title band or unfolds to the laid-out size; the saved position is not written.
  void SetFolded(bool folded);
  bool IsFolded() const { return _folded; }
  bool IsExpanded() const { return _expanded; }
  int GetFoldGlyphSize() const { return _foldGlyphSize; }
  unsigned GetResizeTimer() const { return _resizeTimer; }
  // Follows a changed resizement mode: new width, kept on screen, stack rebuilt.
  void OnResizementSettingChanged();
  // Copies "PosX" and "PosY" of the current context's saved position to the other context's.
  void UnifyWindowPositionsInBothContexts();

  const QString& GetTitle() const override { return _title; }
  void SetTitle(const QString& title);
  int GetTitleIndent() const override { return _foldGlyphSize + _foldGlyphSize / 2; }
  bool DownDockedMoveIsForbidden() const override;
  bool IsChangingHovering() const override { return _hoverChanging; }

  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void ComputeResizedRect(QRectangle& rect) const override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnInvalidate() override;
  void OnResize() override;
  void OnTimer(unsigned& id) override;
  QString GetToolTipText(unsigned part) override;
  void OnMouseMoveForResizement() override;
  void OnMouseLeaveForResizement(CRenderControl* newHover) override;

  // The width factor of a resizement mode while expanded or not (1 when not widened).
  static float WidthFactor(int mode, bool expanded, bool folded);

 private:
  void SetExpanded(bool expanded);
  void DestroyResizeTimer();

  QString _title;
  bool _folded = false;
  int _foldGlyphSize = 0;
  unsigned _resizeTimer = 0;
  bool _expanded = false;
  bool _hoverChanging = false;
};
