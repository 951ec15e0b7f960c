#pragma once

#include "app/preferences/PreferenceNode.h"

// The curve board's preferences: whether the curve board is drawn in front of the views.
class CCurveboardPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CCurveboardPreferences)

 public:
  static CMemberStructAtom<bool> __DrawCurveFront;

  CCurveboardPreferences();
  ~CCurveboardPreferences() override;

  // The first curve-board node of the preferences document (loaded on first use), or null.
  static CCurveboardPreferences* Find();
  // "DrawCurveFront" of the first node; false without one.
  static bool IsDrawCurveFront();

  bool GetDrawCurveFront() const { return _drawCurveFront; }

 private:
  bool _drawCurveFront = false;
};
