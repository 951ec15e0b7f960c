#pragma once
// The Rig Atelier preferences page (its description registers itself at start-up) and the check
// box it needs for one bit of the node's 8-bit "Flags".

#include "ui/edits/RenderCheckBoxData.h"

#include <cstdint>

// A check box bound to the bits `mask` of an unsigned 8-bit member: checked while any of them is
// set; a click sets them when clear and clears them when set, through an accessor (one undo record
// and a change notice). Without its object, or on a member of another type, it has no state.
class CRenderCheckBoxByteFlagData : public CRenderCheckBoxData {
 public:
  CRenderCheckBoxByteFlagData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                              const CMemberAtomBase& member, unsigned mask);

  bool IsChecked() override;
  void SetCheck(bool checked) override;
  bool HasState() override;
  uint8_t GetMask() const { return _mask; }

 private:
  uint8_t _mask;
};
