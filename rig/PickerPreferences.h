#pragma once

#include "app/preferences/PreferenceNode.h"

// The Picker window's preferences: its size behaviour, the position in the "Window size" list.
class CPickerPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CPickerPreferences)

 public:
  // The entries of the "Window size" list: "Standard", six hovering and six frozen enlargements.
  static constexpr int ResizementModeCount = 13;

  static CMemberStructAtom<int32_t> __ResizementMode;

  CPickerPreferences();
  ~CPickerPreferences() override;

  // The first node of the preferences document (loaded on first use), or null.
  static CPickerPreferences* Find();

  // "ResizementMode"; a stored value outside the list reads as "Standard" (0).
  int GetResizementMode() const;

 private:
  int32_t _resizementMode = 0;
};
