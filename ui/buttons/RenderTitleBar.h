#pragma once
// A centred caption line in the title font (the host's font 2), ControlWindowWidth wide.

#include "ui/core/RenderControl.h"

class CRenderTitleBar : public CRenderControl {
 public:
  CRenderTitleBar(CRenderControl* parent, const CLocalString& name, const QString& caption);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  const QString& GetCaption() const { return _caption; }

 private:
  QString _caption;
};
