#pragma once
// The log window opened from the log bar: every message since the start in a multi-line view, over
// the bar's background in the interface windows' black corner frame, with a "▲" mark near its
// bottom edge. A click closes it.

#include "ui/core/RenderControl.h"

class CLogBarCtrl;
class CMultiLineEditLog;

class CLogDialog : public CRenderControl {
 public:
  static constexpr uint32_t NameId = 315;

  // `bar` (may be null) is told when the window goes.
  CLogDialog(CRenderControl* parent, CLogBarCtrl* bar);

  CMultiLineEditLog* GetList() const { return _list; }
  // The bar went first: nobody to tell.
  void ForgetBar() { _bar = nullptr; }

  void OnResize() override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnDestroy() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

 private:
  CLogBarCtrl* _bar;
  CMultiLineEditLog* _list;
};
