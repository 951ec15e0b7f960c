#pragma once
// The log bar, on the left half of the bottom of the main window: shows the last message of the log
// in the colour of its severity. Named by text 314. A click opens the log window above it.

#include "app/services/LogProgressManager.h"
#include "ui/controls/LogProgressBaseCtrl.h"

class CLogDialog;

class CLogBarCtrl : public CLogProgressBaseCtrl, public CLogProgressObserver {
 public:
  static constexpr uint32_t NameId = 314;

  // Attaches itself to the log as its observer (and detaches when deleted).
  explicit CLogBarCtrl(CRenderControl* parent);
  ~CLogBarCtrl() override;

  // Repaints; an open log window's list measures the new lines.
  void OnUpdateLog() override;
  // Opens the log window (once) under the root, as wide as the bar, its bottom row on the bar's top.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  CLogDialog* GetLogDialog() const { return _logDialog; }
  // The window is going.
  void ForgetLogDialog(CLogDialog* dialog);
  void OnMainWindowResize(QRectangle const& client) override;

  // The colour of a log mode: information the interface text colour, warnings (255, 228, 0),
  // errors red (244, 67, 54).
  static RGBAi ModeColor(int mode);

 protected:
  void SubRenderContents() override;

 private:
  CLogDialog* _logDialog = nullptr;
};
