/*
 * Holds the axis values of a blendshape key and limits them to what a controller admits. The other
 * setters end in SetValue, which clamps only when asked to and given a controller; CopyFrom goes
 * round it and takes the values as they stand.
 */
#include "blendshapes/KeyBlendshape.h"

#include "blendshapes/BlendshapeController.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <algorithm>
#include <cmath>

POM_SMART_STRUCT_CLASS(CKeyBlendshape, CKeyBase);
POM_MEMBER(CKeyBlendshape, _values, _values, 0);
POM_SMART_STRUCT_SERIALIZER(CKeyBlendshape, "CKeyBlendshape");

CKeyBlendshape::CKeyBlendshape() : _values(ValueCount, 0.f) {}

CKeyBlendshape::~CKeyBlendshape() = default;

CSmartStructRegBase* CKeyBlendshape::SmartStructRegVirtual() const {
  return SmartStructReg();
}

void CKeyBlendshape::SetValue(unsigned index, float value, bool clamp,
                              const CBlendshapeController* controller) {
  if (clamp && controller) value = LimitValue(index, value, *controller);
  if (index >= _values.size()) _values.resize(index + 1, 0.f);
  _values[index] = value;
}

void CKeyBlendshape::SetValues(const std::vector<float>& values, bool clamp,
                               const CBlendshapeController* controller) {
  for (size_t i = 0; i < values.size(); ++i) SetValue(static_cast<unsigned>(i), values[i], clamp, controller);
}

void CKeyBlendshape::SetValueFromTrackType(unsigned trackType, float value,
                                           const CBlendshapeController* controller) {
  // Scans from the top bit down: 0x6000 has bits 14 and 13 set, the scan stops at 14, and 14 - 13
  // = 1 is the vertical value.
  int highest = -1;
  for (int bit = 31; bit >= 0; --bit)
    if (trackType & (1u << bit)) {
      highest = bit;
      break;
    }
  // Also catches -1, no bit set. Without this test the unsigned subtraction below would wrap to a
  // huge index.
  if (highest < static_cast<int>(HorizontalChannel)) return;
  SetValue(static_cast<unsigned>(highest) - HorizontalChannel, value, true, controller);
}

void CKeyBlendshape::CopyFrom(const CKeyBlendshape& other) {
  SetKeyId(other.GetKeyId());
  _values = other._values;
}

float CKeyBlendshape::LimitValue(unsigned index, float value, const CBlendshapeController& controller) {
  // A NaN compares false with everything and would pass through the max and min below unchanged.
  if (std::isnan(value)) return 0.f;
  float lower = 0.f;
  float upper = 0.f;
  controller.GetAxisRange(index, lower, upper);
  return std::min(std::max(value, lower), upper);
}
