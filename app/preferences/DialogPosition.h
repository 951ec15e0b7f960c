#pragma once

#include "objectmodel/DataObject.h"

#include <cstdint>
#include <vector>

// The saved placement of one dialog in one interface context, stored in the preferences document
// below the main node (CPreferences::GetDialogPosition). Its Name is the name atom of the dialog's
// registration. The dialog frames and the dialog manager decide the values: whoever creates a
// placement sets PosX and PosY right away.
class CDialogPosition : public CDataObject {
  POM_DATA_OBJECT(CDialogPosition)

 public:
  // Bit 0: the dialog is folded (shown at its closed height).
  static CMemberStructAtom<uint32_t> __Flags;
  // Horizontal place: 0 or more is the distance of the left edge from the left screen margin in
  // units of (margin + standard control window width); below 0 anchors the dialog to the right edge
  // (the distance of its right edge, in the same units, minus 1).
  static CMemberStructAtom<float> __PosX;
  // Top edge as a fraction of the main view's client height.
  static CMemberStructAtom<float> __PosY;
  // Name atom of the dialog docked below this one, or the null atom.
  static CMemberStructAtom<CAtom> __DockDown;
  // The dialog manager's atoms for docking to the left or right screen edge, or the null atom.
  static CMemberStructAtom<CAtom> __DockLeft;
  static CMemberStructAtom<CAtom> __DockRight;
  // Positions of the dialog's inner size bars.
  static CMemberArrayStructAtom<uint16_t> __SizeBarPositions;
  // Docking mode of the dialog docked below.
  static CMemberStructAtom<bool> __DownDockIsByLeft;

  static constexpr uint32_t FlagFolded = 0x1;

  CDialogPosition();
  ~CDialogPosition() override;

  uint32_t GetFlags() const { return _flags; }
  float GetPosX() const { return _posX; }
  float GetPosY() const { return _posY; }
  const CAtom& GetDockDown() const { return _dockDown; }
  const CAtom& GetDockLeft() const { return _dockLeft; }
  const CAtom& GetDockRight() const { return _dockRight; }
  const std::vector<uint16_t>& GetSizeBarPositions() const { return _sizeBarPositions; }
  bool GetDownDockIsByLeft() const { return _downDockIsByLeft; }

 private:
  uint32_t _flags = 0;
  float _posX = 0.f;
  float _posY = 0.f;
  CAtom _dockDown;
  CAtom _dockLeft;
  CAtom _dockRight;
  std::vector<uint16_t> _sizeBarPositions;
  bool _downDockIsByLeft = true;
};
