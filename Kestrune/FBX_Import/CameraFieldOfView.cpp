#include "Kestrune/FBX_Import/CameraFieldOfView.h"

#include "Kestrune/fbxsdk/FbxCamera.h"

using namespace fbxsdk;

namespace {

// The aperture mode as its stored number: files may hold any value, which must not be read as
// the enumeration. -1 for a value outside the four modes.
int ApertureModeOf(const FbxCamera* camera) {
  const double mode = camera->ApertureMode.GetNumber(0);
  return mode >= 0.0 && mode <= 3.0 ? static_cast<int>(mode) : -1;
}

}  // namespace

FbxProperty GetFOVProperty(FbxCamera* camera) {
  switch (ApertureModeOf(camera)) {
    case FbxCamera::eHorizAndVert:
      return camera->FieldOfViewY;
    case FbxCamera::eFocalLength:
      return camera->FocalLength;
    default:
      return camera->FieldOfView;
  }
}

FbxAnimCurve* GetFOVAnimationCurve(FbxCamera* camera, FbxAnimLayer* layer) {
  if (!camera || !layer) return nullptr;
  return GetFOVProperty(camera).GetCurve(layer, false);
}

float ConvertToPomeliaFOV(FbxCamera* camera, float value) {
  if (!camera) return value;
  const double storedMode = camera->ApertureMode.GetNumber(0);
  float focalLength = 0.0f;
  switch (ApertureModeOf(camera)) {
    case FbxCamera::eHorizontal:
      focalLength = static_cast<float>(camera->ComputeFocalLength(value));
      break;
    case FbxCamera::eFocalLength:
      focalLength = value;
      break;
    default:
      return value;
  }
  camera->SetApertureMode(FbxCamera::eVertical);
  const float angle = static_cast<float>(camera->ComputeFieldOfView(focalLength));
  camera->ApertureMode.SetNumber(0, storedMode);
  return angle;
}
