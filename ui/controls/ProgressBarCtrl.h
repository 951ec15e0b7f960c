#pragma once
// The progress bar, on the right half of the bottom of the main window: a frame filled to the
// progress of the running operation, with the percentage beside it. Named by text 435.

#include "app/services/LogProgressManager.h"
#include "ui/controls/LogProgressBaseCtrl.h"

class CProgressBarCtrl : public CLogProgressBaseCtrl, public CLogProgressObserver {
 public:
  static constexpr uint32_t NameId = 435;

  // Attaches itself to the progress as its observer (and detaches when deleted).
  explicit CProgressBarCtrl(CRenderControl* parent);
  ~CProgressBarCtrl() override;

  int GetProgressFilledWidth() const override { return _filledWidth; }
  void OnUpdateProgress() override { Invalidate(); }
  void OnMainWindowResize(QRectangle const& client) override;

  // The percentage text of a progress: "%1 %" with the progress rounded to the nearest integer.
  static QString ProgressText(float percent);

 protected:
  void SubRenderContents() override;

 private:
  int _filledWidth = 0;
};
