#pragma once

#include "app/preferences/PreferenceNode.h"

// The animation bank window's preferences: its size behaviour and whether the retargeting of
// animation exchange files skips its advice about aligning the reference poses.
class CAnimBankPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CAnimBankPreferences)

 public:
  // The entries of the "Window size" list: "Standard", six hovering and six frozen enlargements.
  static constexpr int ResizementModeCount = 13;

  static CMemberStructAtom<int32_t> __ResizementMode;
  static CMemberStructAtom<bool> __SkipRetargetingAlignRefPosesWindow;

  CAnimBankPreferences();
  ~CAnimBankPreferences() override;

  // The first node of the preferences document (loaded on first use), or null.
  static CAnimBankPreferences* Find();

  // "ResizementMode"; a stored value outside the list reads as "Standard" (0).
  int GetResizementMode() const;
  bool GetSkipRetargetingAlignRefPosesWindow() const { return _skipRetargetingAlignRefPosesWindow; }

 private:
  int32_t _resizementMode = 0;
  bool _skipRetargetingAlignRefPosesWindow = false;
};
