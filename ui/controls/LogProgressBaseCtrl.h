#pragma once
// The common frame of the log bar and the progress bar at the bottom of the main window: both are
// half the window wide, one bar height above the bottom edge, drawn through the control's texture
// cache and hidden with the heads-up interface. Subclasses draw their contents.

#include "ui/core/RenderControl.h"

class CRenderingFont;

class CLogProgressBaseCtrl : public CRenderControl {
 public:
  CLogProgressBaseCtrl(CRenderControl* parent, CLocalString const& name);

  // The font of the bar's text (the host's ordinary interface font); null draws no text.
  void SetFont(CRenderingFont* font) { _font = font; }
  // Redraws the cached contents when they are dirty and draws them, at the bar's place, in the
  // current interface matrices (used while an action runs, when nothing else is redrawn).
  void RenderContents();
  void Paint() override;
  // The whole bar takes clicks (the log bar opens the log window).
  void PaintPick(unsigned& pickId) override;
  int CanPick(unsigned) override { return 1; }

  // The left inset of the texts: LogProgressTextOffset plus a quarter of the corner image's width.
  static int TextInset();
  // Width and left of the bars in a client area `width` pixels wide, and their top.
  static int BarWidth(int clientWidth);
  static int BarTop(int clientHeight);

 protected:
  virtual void SubRenderContents() = 0;
  CRenderingFont* _font = nullptr;
};
