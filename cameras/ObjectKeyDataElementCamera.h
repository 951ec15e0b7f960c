#pragma once

#include "animation/StackKeyOperationsData.h"

#include <cstdint>
#include <map>
#include <vector>

// An animated camera's clipboard element: the move/rotate/scale value and its space, the field of
// view and whether the camera's target was locked at the copied key.
class ObjectKeyDataElementCamera : public ObjectKeyDataElementMRS {
 public:
  ObjectKeyDataElementCamera() = default;
  ObjectKeyDataElementCamera(const ObjectKeyDataElementCamera&) = default;
  ObjectKeyDataElementCamera& operator=(const ObjectKeyDataElementCamera&) = default;
  ~ObjectKeyDataElementCamera() override;

  float fov = 30.f;
  // 1 when the target was locked, else 0.
  uint32_t locked = 0;
};

// What a camera track samples before its layer is baked: besides the move/rotate/scale samples, the
// FOV channel's value at each frame.
class BakeInfosCamera : public BakeInfosMRS {
 public:
  std::map<int, std::vector<float>> fov;
};
