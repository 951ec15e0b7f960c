#pragma once

#include "app/preferences/PreferenceNode.h"

// The IK and reverse-foot values of older preferences files: the controllers' drawn size and the
// foot angle limits. The node only carries what such a file stored; the skeleton preferences take
// the values over when a file older than 19.4.6.9 loads, and nothing else reads them. It has no page
// in the preferences window.
class CIKPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CIKPreferences)

 public:
  static CMemberStructAtom<float> __TargetRenderSize;
  static CMemberStructAtom<float> __BankAngleMax;
  static CMemberStructAtom<float> __TwistAngleMax;
  static CMemberStructAtom<float> __RollAngleBackMax;
  static CMemberStructAtom<float> __RollAnglePreMax;
  static CMemberStructAtom<float> __RollAngleToesMax;
  static CMemberStructAtom<float> __RollAngleFullMax;
  static CMemberStructAtom<float> __SnapAngleThreshold;

  CIKPreferences();
  ~CIKPreferences() override;

 private:
  float _targetRenderSize = 0.f;
  float _bankAngleMax = 0.f;
  float _twistAngleMax = 0.f;
  float _rollAngleBackMax = 0.f;
  float _rollAnglePreMax = 0.f;
  float _rollAngleToesMax = 0.f;
  float _rollAngleFullMax = 0.f;
  float _snapAngleThreshold = 0.f;
};
