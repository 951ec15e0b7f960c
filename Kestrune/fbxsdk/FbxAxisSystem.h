#pragma once

#include "Kestrune/fbxsdk/FbxAMatrix.h"

namespace fbxsdk {

class FbxScene;

// Which coordinate axis points up, which points to the front and which is left over, each with
// a sign. The front axis is chosen among the two axes other than up by its parity: even picks
// the first of them in X, Y, Z order, odd the second. The left-over axis ("coord") completes a
// right-handed system when coord x up = front, else a left-handed one.
class FbxAxisSystem {
 public:
  // Negative values point the axis the other way.
  enum EUpVector { eXAxis = 1, eYAxis = 2, eZAxis = 3 };
  enum EFrontVector { eParityEven = 1, eParityOdd = 2 };
  enum ECoordSystem { eRightHanded, eLeftHanded };

  FbxAxisSystem();  // Y up, odd parity, right-handed
  FbxAxisSystem(EUpVector up, EFrontVector front, ECoordSystem coord);
  // The six values of a file's settings: axis index 0 = X, 1 = Y, 2 = Z and signs +1 / -1. Axes
  // that do not form a basis give the default system and `valid` false.
  static FbxAxisSystem FromAxes(int upAxis, int upSign, int frontAxis, int frontSign, int coordAxis,
                                int coordSign, bool* valid = nullptr);

  static const FbxAxisSystem MayaYUp;  // Y up, right-handed (also OpenGL and MotionBuilder)
  static const FbxAxisSystem MayaZUp;  // Z up, front -Y, right-handed
  static const FbxAxisSystem Max;      // the same as MayaZUp
  static const FbxAxisSystem DirectX;  // Y up, left-handed

  EUpVector GetUpVector(int& sign) const;
  EFrontVector GetFrontVector(int& sign) const;
  ECoordSystem GetCoorSystem() const;
  // Axis index (0..2) and sign of each role.
  int UpAxis() const { return mUp; }
  int UpSign() const { return mUpSign; }
  int FrontAxis() const { return mFront; }
  int FrontSign() const { return mFrontSign; }
  int CoordAxis() const { return mCoord; }
  int CoordSign() const { return mCoordSign; }

  // The signed permutation that carries coordinates expressed in this system to `target`: the
  // up, front and coord directions of this system land on those of the target. It is a rotation
  // when both systems have the same handedness, else it includes a mirror.
  FbxAMatrix GetConversionMatrixTo(const FbxAxisSystem& target) const;

  // Converts the scene's content to this axis system and records it in the scene's settings.
  // The top-level nodes receive the turn (translations, pre-rotations, their translation curves
  // and bind matrices); a change of handedness first mirrors the whole scene along one axis,
  // geometry and animation included. Nothing happens when the scene is already in this system.
  void ConvertScene(FbxScene* scene) const;

  bool operator==(const FbxAxisSystem& o) const;
  bool operator!=(const FbxAxisSystem& o) const { return !(*this == o); }

 private:
  int mUp = 1, mUpSign = 1, mFront = 2, mFrontSign = 1, mCoord = 0, mCoordSign = 1;
};

// A length unit given as centimetres per unit (the file's UnitScaleFactor) times a multiplier.
class FbxSystemUnit {
 public:
  // What a scene conversion touches besides node translations, geometry and animation.
  struct ConversionOptions {
    bool mConvertRrsNodes = true;
    bool mConvertLimits = true;
    bool mConvertClusters = true;
    bool mConvertLightIntensity = true;
    bool mConvertPhotometricLProperties = true;
    bool mConvertCameraClipPlanes = true;
  };

  explicit FbxSystemUnit(double scaleFactor = 1.0, double multiplier = 1.0);

  static const FbxSystemUnit mm, dm, cm, m, km, Inch, Foot, Mile, Yard;
  static const ConversionOptions DefaultConversionOptions;

  double GetScaleFactor() const { return mScaleFactor; }
  double GetMultiplier() const { return mMultiplier; }
  // Factor that turns lengths in this unit into lengths in `target`.
  double GetConversionFactorTo(const FbxSystemUnit& target) const;
  double GetConversionFactorFrom(const FbxSystemUnit& source) const {
    return source.GetConversionFactorTo(*this);
  }

  // Rescales every length of the scene into this unit and records it in the scene's settings:
  // node translations, offsets and pivots, geometric translations, control points of meshes and
  // shapes, cluster and pose matrices, translation curves and (by option) camera clip planes.
  // Angles and scalings are unchanged. Nothing happens when the factor is 1.
  void ConvertScene(FbxScene* scene, const ConversionOptions& options = DefaultConversionOptions) const;

  bool operator==(const FbxSystemUnit& o) const;
  bool operator!=(const FbxSystemUnit& o) const { return !(*this == o); }

 private:
  double mScaleFactor;
  double mMultiplier;
};

}  // namespace fbxsdk
