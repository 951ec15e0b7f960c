#pragma once

#include "app/preferences/PreferenceNode.h"
#include "objectmodel/RegistrationDeclare.h"

#include <array>
#include <cstdint>

// The options of one Spinner mode: the frame in which its transforms are given.
struct SpinnerModeOptions {
  POM_SMART_STRUCT(SpinnerModeOptions)

  // "Flags" bits; neither frame bit means the object's own (local) frame.
  enum : uint32_t {
    FlagWorld = 0x1,
    // The move/rotate/scale mode used last.
    FlagMRSFocus = 0x2,
    FlagScreen = 0x4,
  };

  static CMemberStructAtom<uint32_t> __Flags;

  uint32_t Flags = 0;

  bool operator==(const SpinnerModeOptions& other) const { return Flags == other.Flags; }
  bool operator!=(const SpinnerModeOptions& other) const { return !(*this == other); }
};

// The Spinner's preferences: the current Spinner mode, the frame of each mode, the coefficient of
// the compensated scale, the pivot switch per transform mode and the sticky modes of joint moves.
class CSpinnerPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CSpinnerPreferences)

 public:
  // Spinner modes ("Mode"); 5 to 8 are the blendshape modes.
  enum : int32_t {
    ModeMove = 0,
    ModeRotate = 1,
    ModeScale = 2,
    ModeRotateKeepChildren = 3,
    ModeScaleCompensated = 4,
    ModeCount = 9,
  };
  // Frame codes handed to the transform commands.
  enum : unsigned { OrientationLocal = 0, OrientationWorld = 1, OrientationScreen = 2 };
  // "TransformMode" value of a selection that holds no object or only meshes that are not skinned:
  // scaling is then available in the rigging context.
  static constexpr int32_t TransformModeFree = 7;
  static constexpr uint32_t DefaultPivotMask = 10;

  static CMemberStructAtom<int32_t> __TransformMode;
  static CMemberStructAtom<int32_t> __Mode;
  static CMemberStructAtom<std::array<SpinnerModeOptions, ModeCount>> __OptionsArray;
  static CMemberStructAtom<float> __CompensatedScaleCoef;
  // Discrete drags of the gizmo: each switch rounds the amount of a drag of its kind to the nearest
  // multiple of its step (halves away from zero): a distance in scene units, an angle in degrees, a
  // scale factor.
  static CMemberStructAtom<bool> __MoveDiscrete;
  static CMemberStructAtom<float> __MoveStep;
  static CMemberStructAtom<bool> __RotateDiscrete;
  static CMemberStructAtom<float> __RotateStep;
  static CMemberStructAtom<bool> __ScaleDiscrete;
  static CMemberStructAtom<float> __ScaleStep;
  static CMemberStructAtom<uint32_t> __Flags;
  // Bit (m - 1) on: drags of objects in transform mode m edit the pivot.
  static CMemberStructAtom<uint32_t> __PivotMask;
  // Rotate modes read as move outside the Spinner (see CSpinnerDialog::GetMRSMode).
  static CMemberStructAtom<bool> __ComboMoveRotateMode;
  static CMemberStructAtom<bool> __StickyAim;
  static CMemberStructAtom<bool> __StickySecondAxis;
  static CMemberStructAtom<bool> __StickySecondAxisKeepDirection;

  CSpinnerPreferences();
  ~CSpinnerPreferences() override;

  // The first Spinner node of the preferences document (loaded on first use), or null.
  static CSpinnerPreferences* Find();

  int32_t GetTransformMode() const { return _transformMode; }
  int32_t GetMode() const { return _mode; }
  const std::array<SpinnerModeOptions, ModeCount>& GetOptionsArray() const { return _optionsArray; }
  float GetCompensatedScaleCoef() const { return _compensatedScaleCoef; }
  bool GetMoveDiscrete() const { return _moveDiscrete; }
  float GetMoveStep() const { return _moveStep; }
  bool GetRotateDiscrete() const { return _rotateDiscrete; }
  float GetRotateStep() const { return _rotateStep; }
  bool GetScaleDiscrete() const { return _scaleDiscrete; }
  float GetScaleStep() const { return _scaleStep; }
  uint32_t GetFlags() const { return _flags; }
  uint32_t GetPivotMask() const { return _pivotMask; }
  bool GetComboMoveRotateMode() const { return _comboMoveRotateMode; }
  bool GetStickyAim() const { return _stickyAim; }
  bool GetStickySecondAxis() const { return _stickySecondAxis; }
  bool GetStickySecondAxisKeepDirection() const { return _stickySecondAxisKeepDirection; }

  // The frame code of `mode` (1 world, 2 screen, 0 local); 0 for a mode outside 0 to 8.
  unsigned GetOrientation(int32_t mode) const;
  // The transform flags byte of a drag: 1 pivot edition (IsPivotOn), 2 sticky aim, 4 sticky second
  // axis, 8 keep the second axis's direction.
  unsigned char GetTransformFlags() const;

  // Bit (transformMode - 1) of "PivotMask"; false for a mode outside 1 to 32.
  bool GetPivotValue(int transformMode) const;
  // Sets or clears that bit through an accessor.
  void SetPivotValue(int transformMode, bool on);
  // Whether drags edit the pivot: the "PivotMask" bit of the current character's transform mode;
  // false without a current character (or before the program installs the hook that names it).
  bool IsPivotOn() const;

  // After a preferences file is read the pivot switches start from their default again and the
  // scale modes never start in the world frame.
  void OnFileLoaded() override;

 private:
  int32_t _transformMode = 1;
  int32_t _mode = ModeMove;
  std::array<SpinnerModeOptions, ModeCount> _optionsArray{};
  float _compensatedScaleCoef = 0.5f;
  bool _moveDiscrete = false;
  float _moveStep = 0.1f;
  bool _rotateDiscrete = false;
  float _rotateStep = 45.f;
  bool _scaleDiscrete = false;
  float _scaleStep = 0.5f;
  uint32_t _flags = 0;
  uint32_t _pivotMask = DefaultPivotMask;
  bool _comboMoveRotateMode = false;
  bool _stickyAim = false;
  bool _stickySecondAxis = false;
  bool _stickySecondAxisKeepDirection = false;
};
