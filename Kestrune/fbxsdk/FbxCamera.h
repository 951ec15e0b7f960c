#pragma once

#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

namespace fbxsdk {

// A camera. In its node's space it looks down +X with +Y up. Its field of view is described by
// the aperture mode: both angles (FieldOfViewX and FieldOfViewY), the horizontal angle
// (FieldOfView), the vertical angle (FieldOfView), or the focal length (FocalLength) over the
// film (aperture) given in inches.
class FbxCamera : public FbxNodeAttribute {
  FBXSDK_LAYER_OBJECT(FbxCamera)
 public:
  enum EApertureMode { eHorizAndVert, eHorizontal, eVertical, eFocalLength };
  enum EProjectionType { ePerspective, eOrthogonal };
  enum EFocusDistanceSource { eFocusSrcCameraInterest, eFocusSpecificDistance };
  enum EFormat {
    eCustomFormat,
    eD1NTSC,
    eNTSC,
    ePAL,
    eD1PAL,
    eHD,
    e640x480,
    e320x200,
    e320x240,
    e128x128,
    eFullscreen
  };

  EType GetAttributeType() const override { return eCamera; }

  void SetApertureMode(EApertureMode mode) { ApertureMode.Set(mode); }
  EApertureMode GetApertureMode() const { return ApertureMode.Get(); }
  void SetNearPlane(double distance) { NearPlane.Set(distance); }
  double GetNearPlane() const { return NearPlane.Get(); }
  void SetFarPlane(double distance) { FarPlane.Set(distance); }
  double GetFarPlane() const { return FarPlane.Get(); }
  // Sets the picture size and pixel ratio of a standard format (NTSC: 720 x 486, ratio 0.9).
  void SetFormat(EFormat format);
  EFormat GetFormat() const { return mFormat; }
  void SetApertureWidth(double inches) { FilmWidth.Set(inches); }
  double GetApertureWidth() const { return FilmWidth.Get(); }
  void SetApertureHeight(double inches) { FilmHeight.Set(inches); }
  double GetApertureHeight() const { return FilmHeight.Get(); }

  // Focal length (mm) at which the film spans `angle` degrees. The film side follows the aperture
  // mode: the height in the vertical mode, the width in every other mode.
  double ComputeFocalLength(double angle) const;
  // Angle (degrees) that the film spans at `focalLength`, over the same film side.
  double ComputeFieldOfView(double focalLength) const;

  FbxPropertyT<FbxDouble3> Position;
  FbxPropertyT<FbxDouble3> UpVector;
  FbxPropertyT<FbxDouble3> InterestPosition;
  FbxPropertyT<FbxDouble> Roll;
  FbxPropertyT<FbxDouble> AspectWidth;
  FbxPropertyT<FbxDouble> AspectHeight;
  FbxPropertyT<FbxDouble> PixelAspectRatio;
  FbxPropertyT<FbxDouble> FilmWidth;   // inches
  FbxPropertyT<FbxDouble> FilmHeight;  // inches
  FbxPropertyT<FbxDouble> FilmAspectRatio;
  FbxPropertyT<EApertureMode> ApertureMode;
  FbxPropertyT<FbxDouble> FieldOfView;   // degrees
  FbxPropertyT<FbxDouble> FieldOfViewX;  // degrees
  FbxPropertyT<FbxDouble> FieldOfViewY;  // degrees
  FbxPropertyT<FbxDouble> FocalLength;   // mm
  FbxPropertyT<FbxDouble> NearPlane;
  FbxPropertyT<FbxDouble> FarPlane;
  FbxPropertyT<EProjectionType> ProjectionType;
  FbxPropertyT<FbxDouble> OrthoZoom;
  FbxPropertyT<EFocusDistanceSource> FocusSource;
  FbxPropertyT<FbxDouble> FocusDistance;

 protected:
  FbxCamera(FbxManager* manager, const char* name);

 private:
  EFormat mFormat = eCustomFormat;
};

}  // namespace fbxsdk
