#pragma once
// The log bar, on the left half of the bottom of the main window: shows the last message of the log
// in the colour of its severity. Named by text 314. The log window it opens on a click comes with
// the multi-line text view.

#include "app/services/LogProgressManager.h"
#include "ui/LogProgressBaseCtrl.h"

class CLogBarCtrl : public CLogProgressBaseCtrl, public CLogProgressObserver {
 public:
  static constexpr uint32_t NameId = 314;

  // Attaches itself to the log as its observer (and detaches when deleted).
  explicit CLogBarCtrl(CRenderControl* parent);
  ~CLogBarCtrl() override;

  void OnUpdateLog() override { Invalidate(); }
  void OnMainWindowResize(QRectangle const& client) override;

  // The colour of a log mode: information the interface text colour, warnings (255, 228, 0),
  // errors red (244, 67, 54).
  static RGBAi ModeColor(int mode);

 protected:
  void SubRenderContents() override;
};
