#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The unit and grid page of the preferences window. Its members only give the page the names and
// types of the scene members it edits ("SizeUnit", "GridSize", "UnitSubdivision" of the current
// document's scene); their own values are never read.
class CUnitAndGridPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CUnitAndGridPreferences)

 public:
  static CMemberStructAtom<int32_t> __SizeUnit;
  static CMemberStructAtom<uint32_t> __GridSize;
  static CMemberStructAtom<uint32_t> __UnitSubdivision;

  CUnitAndGridPreferences();
  ~CUnitAndGridPreferences() override;

 private:
  int32_t _sizeUnit = 0;
  uint32_t _gridSize = 0;
  uint32_t _unitSubdivision = 0;
};
