#pragma once
// The controls of the Skin Atelier preferences page that differ from the generic member-bound ones:
// the two step switches, which paint a short fixed label beside their box and keep the long row
// text as their tooltip, and the three float edits that print weights, strengths and the prune
// threshold in the short forms of the painter.

#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderFloatEditData.h"

class CRenderCheckBoxDataWeightStepOn : public CRenderCheckBoxData {
 public:
  using CRenderCheckBoxData::CRenderCheckBoxData;
  void PaintText(const QRectangle& box) override;
};

class CRenderCheckBoxDataStrengthStepOn : public CRenderCheckBoxData {
 public:
  using CRenderCheckBoxData::CRenderCheckBoxData;
  void PaintText(const QRectangle& box) override;
};

// "0." within 0.00001 of 0, "1." within 0.00001 of 1, otherwise three decimals without the leading
// zero (0.25 as ".25").
class CRenderFloatEditDataWeight : public CRenderFloatEditData {
 public:
  using CRenderFloatEditData::CRenderFloatEditData;
  QString FormatText(float x) override;
};

// Two decimals (0.1 as "0.10").
class CRenderFloatEditDataStrength : public CRenderFloatEditData {
 public:
  using CRenderFloatEditData::CRenderFloatEditData;
  QString FormatText(float x) override;
};

// The significant digits of the small threshold without the leading zero (0.001 as ".001", 0.05
// as ".05").
class CRenderFloatEditDataPruneThreshold : public CRenderFloatEditData {
 public:
  using CRenderFloatEditData::CRenderFloatEditData;
  QString FormatText(float x) override;
};
