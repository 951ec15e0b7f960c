#pragma once
// The single root of the control tree: last receiver of key presses (the shortcut table), the
// main window's caption buttons, and the whole-tree refresh and invalidation.

#include "ui/core/RenderControl.h"

class CRenderControlRoot : public CRenderControl {
 public:
  CRenderControlRoot() = default;

  // Runs the command bound to the key; always false.
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  void InvalidateHierarchy() override;
  void OnMainWindowResize(QRectangle const& client) override;
  // 319 close, 320 toggle full screen, 321 minimise the main window.
  void OnMenuButtonClicked(unsigned id) override;
  // Refresh() on every child, so dirty texture-cached dialogs rebuild their textures.
  void RefreshAll();

  // A request to toggle the curve board after the key press that caused it.
  static bool CurveboardNeedsToggle;
};
