#pragma once

#include "animeditors/ObjectKeyDataElementIK.h"

// A reverse-foot track's clipboard element: the controller element (value, space, the lock at the
// copied frame) and the foot's four angles in radians.
class ObjectKeyDataElementReverseFoot : public ObjectKeyDataElementController {
 public:
  ObjectKeyDataElementReverseFoot() = default;
  ObjectKeyDataElementReverseFoot(const ObjectKeyDataElementReverseFoot&) = default;
  ObjectKeyDataElementReverseFoot& operator=(const ObjectKeyDataElementReverseFoot&) = default;
  ~ObjectKeyDataElementReverseFoot() override;

  float poleAngle = 0.f;
  float rollAngle = 0.f;
  float bankAngle = 0.f;
  float twistAngle = 0.f;
};
