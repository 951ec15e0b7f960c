#include "Kestrune/FBX_Import/CameraFieldOfView.h"

#include "Kestrune/fbxsdk/FbxCamera.h"

using namespace fbxsdk;

FbxAnimCurve* GetFOVAnimationCurve(FbxCamera* camera, FbxAnimLayer* layer) {
  if (!camera || !layer) return nullptr;
  switch (camera->GetApertureMode()) {
    case FbxCamera::eHorizAndVert:
      return camera->FieldOfViewY.GetCurve(layer, false);
    case FbxCamera::eHorizontal:
    case FbxCamera::eVertical:
      return camera->FieldOfView.GetCurve(layer, false);
    case FbxCamera::eFocalLength:
      return camera->FocalLength.GetCurve(layer, false);
  }
  return camera->FieldOfView.GetCurve(layer, false);
}

float ConvertToPomeliaFOV(FbxCamera* camera, float value) {
  if (!camera) return value;
  const FbxCamera::EApertureMode mode = camera->GetApertureMode();
  float focalLength = 0.0f;
  switch (mode) {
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
  camera->SetApertureMode(mode);
  return angle;
}
