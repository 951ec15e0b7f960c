#pragma once
// The camera operations that navigation hands to the camera classes, and the undoable camera move
// of animated cameras. One place for them, so that the navigation and gesture code reads as calls
// on the camera.

#include "views/CameraBase.h"

#if __has_include("views/ActionCameraMove.h")
#include "views/ActionCameraMove.h"
#define POM_CAMERA_OPERATIONS 1
#else
#define POM_CAMERA_OPERATIONS 0
#endif

namespace cameracalls {

#if POM_CAMERA_OPERATIONS
inline void Zoom(CCameraBase& camera, long step, bool aroundSelection) {
  camera.OnZoom(step, aroundSelection);
}
inline void Tilt(CCameraBase& camera, long step) {
  camera.OnTilt(step);
}
inline void Pan(CCameraBase& camera, long dx, long dy, bool aroundSelection) {
  camera.OnPan(dx, dy, aroundSelection);
}
inline bool LocksOrbit(const CCameraBase& camera) {
  return camera.LocksOrbit();
}
inline bool IsAnimated(const CCameraBase& camera) {
  return camera.IsAnimatedCamera();
}
inline bool AllowsWheelZoom(const CCameraBase& camera) {
  return camera.AllowsWheelZoom();
}
inline void BeginMove() {
  CActionCameraMove::BeginAction();
}
inline void EndMove() {
  CActionCameraMove::EndAction();
}
#else
// The camera classes do not answer these operations yet: pan, zoom and tilt leave the camera as it
// is, every camera orbits and takes the wheel, and no camera move is recorded.
inline void Zoom(CCameraBase&, long, bool) {}
inline void Tilt(CCameraBase&, long) {}
inline void Pan(CCameraBase&, long, long, bool) {}
inline bool LocksOrbit(const CCameraBase&) {
  return false;
}
inline bool IsAnimated(const CCameraBase&) {
  return false;
}
inline bool AllowsWheelZoom(const CCameraBase&) {
  return true;
}
inline void BeginMove() {}
inline void EndMove() {}
#endif

}  // namespace cameracalls
