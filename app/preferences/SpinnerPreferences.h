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
    ModeBlendshapeFace = 5,
    ModeBlendshapeSight = 6,
    ModeBlendshapeSetup = 7,
    ModeBlendshapeGroup = 8,
    ModeCount = 9,
  };
  // "Flags" bits.
  enum : uint32_t { FlagShowAxisHints = 0x2, FlagRotateVariant = 0x4, FlagScaleVariant = 0x8 };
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
  // Stored only: the Spinner's axis snapping reads the skeleton preferences' threshold.
  static CMemberStructAtom<uint16_t> __SnapAxisPixelThreshold;
  static CMemberStructAtom<uint32_t> __PivotMask;
  // Rotate modes read as move outside the Spinner (see CSpinnerDialog::GetMRSMode).
  static CMemberStructAtom<bool> __ComboMoveRotateMode;
  // The move and rotate modes (0, 1, 3) share one frame.
  static CMemberStructAtom<bool> __SyncMoveRotateModes;
  // Stored only; nothing reads it.
  static CMemberStructAtom<float> __SnapAngleThreshold;
  // Pushed blendshape quadrants: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right.
  static CMemberStructAtom<uint32_t> __BlendShapesQuadrantSelection;
  static CMemberStructAtom<bool> __StickyAim;
  static CMemberStructAtom<bool> __StickySecondAxis;
  static CMemberStructAtom<bool> __StickySecondAxisKeepDirection;

  CSpinnerPreferences();
  ~CSpinnerPreferences() override;

  // The first Spinner node of the preferences document (loaded on first use), or null.
  static CSpinnerPreferences* Find();

  int32_t GetTransformMode() const { return _transformMode; }
  int32_t GetMode() const { return _mode; }
  // The options with the focus bit brought up to date with "Mode".
  const std::array<SpinnerModeOptions, ModeCount>& GetOptionsArray() const;
  float GetCompensatedScaleCoef() const { return _compensatedScaleCoef; }
  bool GetMoveDiscrete() const { return _moveDiscrete; }
  float GetMoveStep() const { return _moveStep; }
  bool GetRotateDiscrete() const { return _rotateDiscrete; }
  float GetRotateStep() const { return _rotateStep; }
  bool GetScaleDiscrete() const { return _scaleDiscrete; }
  float GetScaleStep() const { return _scaleStep; }
  uint32_t GetFlags() const { return _flags; }
  uint16_t GetSnapAxisPixelThreshold() const { return _snapAxisPixelThreshold; }
  uint32_t GetPivotMask() const { return _pivotMask; }
  bool GetComboMoveRotateMode() const { return _comboMoveRotateMode; }
  bool GetSyncMoveRotateModes() const { return _syncMoveRotateModes; }
  float GetSnapAngleThreshold() const { return _snapAngleThreshold; }
  uint32_t GetBlendShapesQuadrantSelection() const { return _blendShapesQuadrantSelection; }
  bool GetStickyAim() const { return _stickyAim; }
  bool GetStickySecondAxis() const { return _stickySecondAxis; }
  bool GetStickySecondAxisKeepDirection() const { return _stickySecondAxisKeepDirection; }

  // The frame code of `mode` (1 world, 2 screen, 0 local); 0 for a mode outside 0 to 8.
  unsigned GetOrientation(int32_t mode) const;
  // The frame code of an options word, and the word with its frame bits replaced by `frame`'s.
  static unsigned FrameOf(uint32_t flags);
  static uint32_t WithFrame(uint32_t flags, unsigned frame);

  // The move/rotate/scale mode used last: the first mode whose options carry the focus bit; 0 when
  // none does. The focus follows "Mode" while it is 0 to 4; the blendshape modes leave it.
  int WhoHadMRSFocus() const;

  // Frame cycle of one options word: the next frame (local, world, screen, local) after the frame
  // of `source`, or of the word itself when `source` is 0.
  static void ChangeFlagOfTreatedMode(uint32_t& flags, uint32_t source);
  // Gives the word the frame of `source`.
  static void SyncrhonizeAllTreatedModes(uint32_t& flags, uint32_t source);
  // The frame button: advances the current mode's frame, and with it the frames of the modes that
  // share it (0, 1 and 3 when "SyncMoveRotateModes" is on, else the two rotate modes together).
  // False, changing nothing, in the scale modes, whose frame is fixed.
  bool CycleFrame();
  // The frame actions: gives the current mode the frame `frame` (any mode, the scale modes too),
  // then shares it when "SyncMoveRotateModes" is on.
  void SetFrame(unsigned frame);
  // While "SyncMoveRotateModes" is on: copies the current mode's frame to the modes 0, 1 and 3.
  void SynchronizeMoveRotateFrames();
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
  // A change of "Mode" marks the focus bits out of date; switching the synchronisation on shares
  // the current mode's frame.
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;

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
  uint16_t _snapAxisPixelThreshold = 10;
  uint32_t _pivotMask = DefaultPivotMask;
  bool _comboMoveRotateMode = false;
  bool _syncMoveRotateModes = true;
  float _snapAngleThreshold = 0.f;
  uint32_t _blendShapesQuadrantSelection = 0;
  bool _stickyAim = false;
  bool _stickySecondAxis = false;
  bool _stickySecondAxisKeepDirection = false;
};
