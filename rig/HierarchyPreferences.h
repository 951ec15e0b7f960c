#pragma once

#include "app/preferences/PreferenceNode.h"

// The Tree window's preferences: its size behaviour, the position in the "Window size" list.
class CHierarchyPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CHierarchyPreferences)

 public:
  // The entries of the "Window size" list: "Standard", six hovering and six frozen enlargements.
  static constexpr int ResizementModeCount = 13;
  static constexpr int DefaultResizementMode = 2;

  static CMemberStructAtom<int32_t> __ResizementMode;

  CHierarchyPreferences();
  ~CHierarchyPreferences() override;

  // The first node of the preferences document (loaded on first use), or null.
  static CHierarchyPreferences* Find();

  // "ResizementMode"; a stored value outside the list reads as "Standard" (0).
  int GetResizementMode() const;
  // Files written before 19.3.3.8 counted the list in steps of one enlargement: the value doubles.
  void OnFileLoaded() override;

 private:
  int32_t _resizementMode = DefaultResizementMode;
};
