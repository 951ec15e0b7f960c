#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The Rig Atelier's preferences: the joint orientation axes (each also kept with its sign as the
// axis combos show it), the automatic orientation of new joints, the Spinner's axis snapping
// distance and the IK and reverse-foot sizes and angle limits.
//
// The node keeps its axis members consistent: "JointAimInt" is "JointAim" + 3 when "Flags" bit 0x1
// is set, "JointUpInt" is "JointUp" + 3 when bit 0x2 is set, and the aim and second axes are
// never the same axis (choosing one equal to the other swaps them).
class CSkeletonPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CSkeletonPreferences)

 public:
  // "Flags" bits.
  enum : uint8_t {
    FlagReverseAim = 0x1,
    FlagReverseUp = 0x2,
    FlagAutoOrientOnCreation = 0x4,
  };

  // Axis numbers: 0 X, 1 Y, 2 Z.
  static CMemberStructAtom<uint8_t> __JointAim;
  static CMemberStructAtom<uint8_t> __JointUp;
  // The same with their sign: 0 X, 1 Y, 2 Z, 3 -X, 4 -Y, 5 -Z.
  static CMemberStructAtom<int32_t> __JointAimInt;
  static CMemberStructAtom<int32_t> __JointUpInt;
  static CMemberStructAtom<uint8_t> __Flags;
  // Pixels.
  static CMemberStructAtom<uint16_t> __SnapAxisPixelThreshold;
  // Stored, migrated and edited only; a preferences file older than 19.4.6.9 takes them from its
  // IK node (CIKPreferences).
  static CMemberStructAtom<float> __TargetRenderSize;
  static CMemberStructAtom<float> __BankAngleMax;
  static CMemberStructAtom<float> __TwistAngleMax;
  static CMemberStructAtom<float> __RollAngleBackMax;
  static CMemberStructAtom<float> __RollAnglePreMax;
  static CMemberStructAtom<float> __RollAngleToesMax;
  static CMemberStructAtom<float> __RollAngleFullMax;
  static CMemberStructAtom<float> __SnapAngleThreshold;

  CSkeletonPreferences();
  ~CSkeletonPreferences() override;

  // The first skeleton node of the preferences document (loaded on first use), or null.
  static CSkeletonPreferences* Find();

  uint8_t GetJointAim() const { return _jointAim; }
  uint8_t GetJointUp() const { return _jointUp; }
  int32_t GetJointAimInt() const { return _jointAimInt; }
  int32_t GetJointUpInt() const { return _jointUpInt; }
  uint8_t GetFlags() const { return _flags; }
  uint16_t GetSnapAxisPixelThreshold() const { return _snapAxisPixelThreshold; }

  // Keeps the axis members consistent after one of them changed (through accessors).
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  // Signed axis members that disagree with the 8-bit ones and "Flags" are recomputed from them.
  // An 8-bit axis above 2 sets both axes back to their defaults (aim Z, second axis Y) first.
  void OnObjectLoaded() override;
  // A preferences file older than 19.4.6.9 kept the IK sizes and foot limits in its IK node: the
  // first such node of the document hands its eight values over to the members of the same names.
  void OnFileLoaded() override;

 private:
  void UpdateSignedAxes();

  uint8_t _jointAim = 2;
  uint8_t _jointUp = 1;
  int32_t _jointAimInt = 2;
  int32_t _jointUpInt = 1;
  uint8_t _flags = FlagAutoOrientOnCreation;
  uint16_t _snapAxisPixelThreshold = 10;
  float _targetRenderSize = 0.f;
  float _bankAngleMax = 0.f;
  float _twistAngleMax = 0.f;
  float _rollAngleBackMax = 0.f;
  float _rollAnglePreMax = 0.f;
  float _rollAngleToesMax = 0.f;
  float _rollAngleFullMax = 0.f;
  float _snapAngleThreshold = 0.f;
  // Set while the node writes its own axis members.
  bool _keepingAxes = false;
};
