/*
 * Sets up the node attributes (skeleton, null, marker and camera) by registering their properties
 * and giving them defaults, and links an attribute back to the nodes that use it. Each constructor
 * runs the FbxNodeAttribute one first, so all of them carry a color. The camera adds picture
 * formats and the conversion between focal length and field of view, which depends on its aperture
 * mode and film size.
 */
#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

#include "Kestrune/fbxsdk/CameraMath.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxNodeAttribute, FbxObject)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSkeleton, FbxNodeAttribute)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxNull, FbxNodeAttribute)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxMarker, FbxNodeAttribute)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxCamera, FbxNodeAttribute)

FbxNodeAttribute::FbxNodeAttribute(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  Color = AddStaticProperty(FbxColorRGBDT, "Color");
  Color.Set(FbxDouble3(0.8, 0.8, 0.8));
}

// Nodes are the destinations of an attribute's connections, so one attribute can serve several
// nodes and this counts them.
int FbxNodeAttribute::GetNodeCount() const {
  return GetDstObjectCount<FbxNode>();
}

FbxNode* FbxNodeAttribute::GetNode(int index) const {
  return GetDstObject<FbxNode>(index);
}

FbxSkeleton::FbxSkeleton(FbxManager* manager, const char* name) : FbxNodeAttribute(manager, name) {
  Size = AddStaticProperty(FbxDoubleDT, "Size");
  Size.Set(100.0);
  LimbLength = AddStaticProperty(FbxDoubleDT, "LimbLength");
  LimbLength.ModifyFlag(FbxPropertyFlags::eHidden, true);
  LimbLength.Set(1.0);
}

FbxNull::FbxNull(FbxManager* manager, const char* name) : FbxNodeAttribute(manager, name) {
  Size = AddStaticProperty(FbxDoubleDT, "Size");
  Size.Set(100.0);
  Look = AddStaticEnumProperty("Look", 2);
  Look.Set(eCross);
}

FbxMarker::FbxMarker(FbxManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

FbxCamera::FbxCamera(FbxManager* manager, const char* name) : FbxNodeAttribute(manager, name) {
  Position = AddStaticProperty(FbxVectorDT, "Position", true);
  UpVector = AddStaticProperty(FbxVectorDT, "UpVector", true);
  UpVector.Set(FbxDouble3(0, 1, 0));
  InterestPosition = AddStaticProperty(FbxVectorDT, "InterestPosition", true);
  Roll = AddStaticProperty(FbxRollDT, "Roll", true);
  AspectWidth = AddStaticProperty(FbxDoubleDT, "AspectWidth");
  AspectWidth.Set(320.0);
  AspectHeight = AddStaticProperty(FbxDoubleDT, "AspectHeight");
  AspectHeight.Set(200.0);
  PixelAspectRatio = AddStaticProperty(FbxDoubleDT, "PixelAspectRatio");
  PixelAspectRatio.Set(1.0);
  FilmWidth = AddStaticProperty(FbxNumberDT, "FilmWidth");
  FilmWidth.Set(0.816);
  FilmHeight = AddStaticProperty(FbxNumberDT, "FilmHeight");
  FilmHeight.Set(0.612);
  FilmAspectRatio = AddStaticProperty(FbxDoubleDT, "FilmAspectRatio");
  // About 1.3333. It is stored as a number of its own, so later changes to FilmWidth or FilmHeight
  // do not update it.
  FilmAspectRatio.Set(0.816 / 0.612);
  ApertureMode = AddStaticEnumProperty("ApertureMode", 4);
  ApertureMode.Set(eVertical);
  FieldOfView = AddStaticProperty(FbxFieldOfViewDT, "FieldOfView", true);
  // Agrees with the default film height and focal length: 0.612 inches is 15.5448 mm, and twice
  // the arctangent of 15.5448 / (2 * 34.89327) is about 25.115 degrees. Change these defaults
  // together.
  FieldOfView.Set(25.114999);
  FieldOfViewX = AddStaticProperty(FbxFieldOfViewXDT, "FieldOfViewX", true);
  FieldOfViewX.Set(40.0);
  FieldOfViewY = AddStaticProperty(FbxFieldOfViewYDT, "FieldOfViewY", true);
  FieldOfViewY.Set(40.0);
  FocalLength = AddStaticProperty(FbxNumberDT, "FocalLength", true);
  FocalLength.Set(34.89327);
  NearPlane = AddStaticProperty(FbxDoubleDT, "NearPlane");
  NearPlane.Set(10.0);
  FarPlane = AddStaticProperty(FbxDoubleDT, "FarPlane");
  FarPlane.Set(4000.0);
  ProjectionType = AddStaticEnumProperty("CameraProjectionType", 2);
  OrthoZoom = AddStaticProperty(FbxDoubleDT, "OrthoZoom");
  OrthoZoom.Set(1.0);
  FocusSource = AddStaticEnumProperty("FocusSource", 2);
  FocusSource.Set(eFocusSpecificDistance);
  FocusDistance = AddStaticProperty(FbxDoubleDT, "FocusDistance");
  FocusDistance.Set(200.0);
}

// Writes the picture size and pixel ratio that belong to a format; the film size and aperture stay
// as they are. For ePAL the picture is 720 by 576 with pixels 1.0666667 wide, which shows as 720 *
// 1.0666667 / 576, about 4:3.
void FbxCamera::SetFormat(EFormat format) {
  struct Size {
    double width, height, ratio;
  };
  // Starts from the present values, so a format without a case below changes only mFormat and
  // writes the same size back.
  Size size{AspectWidth.Get(), AspectHeight.Get(), PixelAspectRatio.Get()};
  switch (format) {
    case eD1NTSC:
    case eNTSC:
      size = {720, 486, 0.9};
      break;
    case ePAL:
    case eD1PAL:
      size = {720, 576, 1.0666667};
      break;
    case eHD:
      size = {1920, 1080, 1.0};
      break;
    case e640x480:
      size = {640, 480, 1.0};
      break;
    case e320x200:
      size = {320, 200, 1.0};
      break;
    case e320x240:
      size = {320, 240, 1.0};
      break;
    case e128x128:
      size = {128, 128, 1.0};
      break;
    case eFullscreen:
      size = {1280, 1024, 1.0};
      break;
    default:
      break;
  }
  mFormat = format;
  AspectWidth.Set(size.width);
  AspectHeight.Set(size.height);
  PixelAspectRatio.Set(size.ratio);
}

// Vertical mode measures the angle over the film height; every other mode uses the width. The
// result is returned and FocalLength is not changed.
double FbxCamera::ComputeFocalLength(double angle) const {
  const double aperture = GetApertureMode() == eVertical ? FilmHeight.Get() : FilmWidth.Get();
  return FocalLengthFromAngle(aperture, angle);
}

double FbxCamera::ComputeFieldOfView(double focalLength) const {
  // Must pick the aperture the same way as ComputeFocalLength, or converting an angle to a focal
  // length and back would give a different angle.
  const double aperture = GetApertureMode() == eVertical ? FilmHeight.Get() : FilmWidth.Get();
  return AngleFromFocalLength(aperture, focalLength);
}

}  // namespace fbxsdk
