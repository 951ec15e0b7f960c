#pragma once

#include "animation/StackKeyOperationsData.h"

#include <cstdint>

// A chain controller's clipboard element: the move/rotate/scale value and space, and the key's
// lock state.
class ObjectKeyDataElementController : public ObjectKeyDataElementMRS {
 public:
  ObjectKeyDataElementController() = default;
  ObjectKeyDataElementController(const ObjectKeyDataElementController&) = default;
  ObjectKeyDataElementController& operator=(const ObjectKeyDataElementController&) = default;
  ~ObjectKeyDataElementController() override;

  // 1 when the copied key was locked, else 0.
  uint8_t flag = 0;
};

// An IK track's clipboard element: the controller element and the key's pole angle (radians).
class ObjectKeyDataElementIK : public ObjectKeyDataElementController {
 public:
  ObjectKeyDataElementIK() = default;
  ObjectKeyDataElementIK(const ObjectKeyDataElementIK&) = default;
  ObjectKeyDataElementIK& operator=(const ObjectKeyDataElementIK&) = default;
  ~ObjectKeyDataElementIK() override;

  float poleAngle = 0.f;
};
