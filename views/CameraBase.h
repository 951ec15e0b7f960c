#pragma once

#include "scene/Object3D.h"

// The base of the cameras that the scene lists in "CameraList" and shows in its views.
class CCameraBase : public CObject3D {
  POM_DATA_OBJECT(CCameraBase)

 public:
  CCameraBase();
  ~CCameraBase() override;

  bool IsCharacterController() const override { return true; }
};
