#pragma once

#include "animation/KeyBase.h"
#include "objectmodel/RegistrationDeclare.h"

#include <vector>

class CBlendshapeController;

// A blendshape key: one value per axis of its controller, index 0 the horizontal axis (channels of
// direction left and right, track channel 13, bit 0x2000) and index 1 the vertical axis (up and
// down, channel 14, bit 0x4000). A new key holds 0 and 0 and the key id -1. Held by value in stored
// faces and through CSmartPointer<CKeyBase> in a blendshape track.
class CKeyBlendshape : public CKeyBase {
  POM_SMART_STRUCT(CKeyBlendshape)

 public:
  static constexpr unsigned HorizontalChannel = 13;
  static constexpr unsigned VerticalChannel = 14;
  static constexpr unsigned HorizontalBit = 0x2000;
  static constexpr unsigned VerticalBit = 0x4000;
  static constexpr unsigned ChannelMask = HorizontalBit | VerticalBit;
  static constexpr unsigned ValueCount = 2;

  static CMemberArrayStructAtom<float> ___values;

  CKeyBlendshape();
  CKeyBlendshape(const CKeyBlendshape&) = default;
  CKeyBlendshape& operator=(const CKeyBlendshape&) = default;
  ~CKeyBlendshape() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  // The value at `index`, 0 past the stored values.
  float GetValue(unsigned index) const { return index < _values.size() ? _values[index] : 0.f; }
  // Writes `value` at `index` (the values grow to hold it). With `clamp` and a controller the value is
  // first limited to the range the controller's channels admit on that axis (LimitValue); otherwise
  // it is stored as given. Opens no accessor: callers that need undo open one on the key's list.
  void SetValue(unsigned index, float value, bool clamp, const CBlendshapeController* controller);
  // SetValue for each of `values` in order, from index 0.
  void SetValues(const std::vector<float>& values, bool clamp, const CBlendshapeController* controller);
  // SetValue, clamped, at the index of the highest set bit of `trackType` minus 13: 0x2000 writes the
  // horizontal value, 0x4000 and 0x6000 the vertical one. A type without a bit from 13 on writes
  // nothing.
  void SetValueFromTrackType(unsigned trackType, float value, const CBlendshapeController* controller);
  // Copies the key id and the values of `other`.
  void CopyFrom(const CKeyBlendshape& other);

  // `value` limited to what `controller` admits on axis `index`: [lower, upper] where the upper
  // bound is 1 when a channel of direction up or right on that axis holds a shape (else 0) and the
  // lower bound -1 when one of direction down or left does (else 0). A NaN gives 0.
  static float LimitValue(unsigned index, float value, const CBlendshapeController& controller);

  std::vector<float> _values;
};
