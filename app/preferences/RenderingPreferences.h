#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The preference node "Rendering preferences" (order key 3.7): rendering quality against speed.
// The GL host reads it whenever it makes its multisampled frame buffer.
class CRenderingPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CRenderingPreferences)

 public:
  // 0 fast, 1 balanced, 2 beautiful: 1, 4 or 8 frame-buffer samples (never more than the driver
  // allows). Takes effect when the frame buffer is next made (in practice at the next start).
  static CMemberStructAtom<int32_t> __PerformancesUserChoice;

  CRenderingPreferences();
  ~CRenderingPreferences() override;

  int32_t GetPerformancesUserChoice() const { return _performancesUserChoice; }

  // The stored choice of the loaded preferences document; 2 (the default) while none is loaded.
  static int ReadPerformancesUserChoice();

 private:
  int32_t _performancesUserChoice = 2;
};
