#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// Every setting of weight painting, weight editing, pruning and automatic skin binding. The painter
// window edits the brush values, the workshop's settings page the others; the painter and the views
// read them at each step.
class CSkinWorkshopPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CSkinWorkshopPreferences)

 public:
  // Values of "PaintTool".
  enum PaintToolKind : uint8_t { PaintToolNone = 0, PaintToolWeights = 1, PaintToolZones = 2 };
  // Values of "PaintMode" and "PaintModeRigid".
  enum PaintModeKind : int32_t {
    PaintModeAdd = 0,
    PaintModeAim = 1,
    PaintModeSmooth = 2,
    PaintModeSelect = 3
  };

  static CMemberStructAtom<uint8_t> __PaintTool;
  static CMemberStructAtom<uint8_t> __BrushType;
  static CMemberStructAtom<int32_t> __PaintMode;
  static CMemberStructAtom<int32_t> __PaintModeRigid;
  static CMemberStructAtom<bool> __IsAltMode;
  static CMemberStructAtom<float> __RadiusFactor;
  static CMemberStructAtom<float> __BlendshapeRadiusFactor;
  static CMemberStructAtom<float> __Value;
  static CMemberStructAtom<float> __ValueModeAdd;
  static CMemberStructAtom<float> __ValueModeAim;
  static CMemberStructAtom<bool> __FrontBack;
  static CMemberStructAtom<bool> __FrontBackPaint;
  static CMemberStructAtom<bool> __FrontBackSelect;
  static CMemberStructAtom<bool> __Scanner;
  static CMemberStructAtom<float> __Strength;
  static CMemberStructAtom<bool> __ValueStepOn;
  static CMemberStructAtom<uint16_t> __ValueStep;
  static CMemberStructAtom<bool> __WeightStepOn;
  static CMemberStructAtom<float> __WeightStep;
  static CMemberStructAtom<bool> __StrengthStepOn;
  static CMemberStructAtom<float> __StrengthStep;
  static CMemberStructAtom<uint8_t> __NumPrecision;
  static CMemberStructAtom<float> __SpinnerStep;
  static CMemberStructAtom<float> __PruneLimit;
  static CMemberStructAtom<bool> __HideManipWhenPaint;
  static CMemberStructAtom<bool> __MirrorSkinOnDifferentMeshes;
  static CMemberStructAtom<int32_t> __RigidSkinningAlgorithm;
  static CMemberStructAtom<int32_t> __VoxelAccuracy;
  static CMemberStructAtom<int32_t> __NbMaxJoints;
  static CMemberStructAtom<float> __FaceIteration;
  static CMemberStructAtom<float> __BodyIteration;
  static CMemberStructAtom<float> __AutoSweepValue;
  static CMemberStructAtom<float> __SmoothFactorPostProcess;
  static CMemberStructAtom<float> __SameWeightDistanceCoef;

  // The largest face and body smoothing counts a file or the page may give.
  static constexpr float kMaxSmoothIterations = 1000.f;

  CSkinWorkshopPreferences();
  ~CSkinWorkshopPreferences() override;

  // The first skin workshop node of the preferences document (loaded on first use).
  static CSkinWorkshopPreferences* Find();

  uint8_t GetPaintTool() const { return _paintTool; }
  uint8_t GetBrushType() const { return _brushType; }
  int32_t GetPaintMode() const { return _paintMode; }
  int32_t GetPaintModeRigid() const { return _paintModeRigid; }
  bool GetIsAltMode() const { return _isAltMode; }
  float GetRadiusFactor() const { return _radiusFactor; }
  float GetBlendshapeRadiusFactor() const { return _blendshapeRadiusFactor; }
  float GetValue() const { return _value; }
  float GetValueModeAdd() const { return _valueModeAdd; }
  float GetValueModeAim() const { return _valueModeAim; }
  bool GetFrontBack() const { return _frontBack; }
  bool GetFrontBackPaint() const { return _frontBackPaint; }
  bool GetFrontBackSelect() const { return _frontBackSelect; }
  bool GetScanner() const { return _scanner; }
  float GetStrength() const { return _strength; }
  bool GetWeightStepOn() const { return _weightStepOn; }
  float GetWeightStep() const { return _weightStep; }
  bool GetStrengthStepOn() const { return _strengthStepOn; }
  float GetStrengthStep() const { return _strengthStep; }
  float GetSpinnerStep() const { return _spinnerStep; }
  float GetPruneLimit() const { return _pruneLimit; }
  bool GetHideManipWhenPaint() const { return _hideManipWhenPaint; }
  bool GetMirrorSkinOnDifferentMeshes() const { return _mirrorSkinOnDifferentMeshes; }
  int32_t GetRigidSkinningAlgorithm() const { return _rigidSkinningAlgorithm; }
  int32_t GetVoxelAccuracy() const { return _voxelAccuracy; }
  int32_t GetNbMaxJoints() const { return _nbMaxJoints; }
  float GetFaceIteration() const { return _faceIteration; }
  float GetBodyIteration() const { return _bodyIteration; }
  float GetAutoSweepValue() const { return _autoSweepValue; }

 protected:
  // Files of older versions kept one brush value for both modes and one front-and-back switch for
  // painting and selecting: both are spread over their successors. An influence count outside 1 to
  // 8 reads as 2, smoothing counts are kept between 0 and kMaxSmoothIterations.
  void OnObjectLoaded() override;

 private:
  uint8_t _paintTool = PaintToolNone;
  uint8_t _brushType = 1;
  int32_t _paintMode = PaintModeAdd;
  int32_t _paintModeRigid = PaintModeAdd;
  bool _isAltMode = false;
  float _radiusFactor = 0.6f;
  float _blendshapeRadiusFactor = 0.01f;
  float _value = 1.f;
  float _valueModeAdd = 1.f;
  float _valueModeAim = 1.f;
  bool _frontBack = false;
  bool _frontBackPaint = false;
  bool _frontBackSelect = true;
  bool _scanner = true;
  float _strength = 1.f;
  bool _valueStepOn = true;
  uint16_t _valueStep = 100;
  bool _weightStepOn = false;
  float _weightStep = 0.1f;
  bool _strengthStepOn = false;
  float _strengthStep = 0.1f;
  uint8_t _numPrecision = 0;
  float _spinnerStep = 0.1f;
  float _pruneLimit = 0.001f;
  bool _hideManipWhenPaint = false;
  bool _mirrorSkinOnDifferentMeshes = true;
  int32_t _rigidSkinningAlgorithm = 1;
  int32_t _voxelAccuracy = 1;
  int32_t _nbMaxJoints = 2;
  float _faceIteration = 0.5f;
  float _bodyIteration = 5.f;
  float _autoSweepValue = 0.01f;
  float _smoothFactorPostProcess = 0.f;
  float _sameWeightDistanceCoef = 0.f;
};
