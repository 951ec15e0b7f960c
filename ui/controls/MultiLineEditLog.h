#pragma once
// The log messages as a multi-line view: every line shown since the start, informations in the
// colours of their modes, as the log bar draws them.

#include "ui/controls/MultiLineEdit.h"

class CMultiLineEditLog : public CMultiLineEdit {
 public:
  CMultiLineEditLog(CRenderControl* parent, const CLocalString& name, bool drawBackground);

  unsigned GetContentCount() const override;
  void GetContentString(unsigned index, QString& text) const override;
  void GetContentStringAndColor(unsigned index, QString& text, RGBAi& colour) const override;
};
