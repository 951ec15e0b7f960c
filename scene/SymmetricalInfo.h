#pragma once

#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

class CObject3D;

// One chain object's reference transform as a rig controller's key holds it (local translation
// with w, rotation, scale), carried by the mirroring command from one controller to its
// symmetrical one.
struct ControllerRefRecord {
  Vec4f translation{0.f, 0.f, 0.f, 0.f};
  Quatf rotation{1.f, 0.f, 0.f, 0.f};
  Vec3f scale{1.f, 1.f, 1.f};
};

// What a rig controller keeps of one key position while its keys are mirrored or copied: the lock
// state, the mirrored pole angle, the reverse foot's roll, bank and twist angles and the mirrored
// reference arrays of its chain.
struct Controller3DInfo {
  CObject3D* object = nullptr;
  Mat4f matrix{1.f};
  uint8_t lock = 0;
  float poleAngle = 0.f;
  float angles[3] = {0.f, 0.f, 0.f};
  std::vector<std::vector<ControllerRefRecord>> refArrays;
};

// One mirrored object of the symmetrical-keys command: read from `source`, written onto `target`
// (its symmetrical object, or the source itself). The per-key vectors hold one entry per selected
// key, in the order of the command's key indices.
struct SymmetricalInfo {
  CObject3D* source = nullptr;
  // The source's space at each key.
  std::vector<CObject3D*> ownSpaces;
  CObject3D* target = nullptr;
  // The symmetrical counterpart of each own space; null when it has none.
  std::vector<CObject3D*> mirroredSpaces;
  // The move/rotate/scale channels both tracks have.
  uint32_t channelMask = 0;
  // Nine channel values per key (translation, Euler angles in degrees, scale) of the key's
  // mirrored change from the reference pose, in character space.
  std::vector<std::vector<float>> channelValues;
  Mat4f matrix{1.f};
  // 1 for an IK controller, 3 for a reverse foot: the entry carries controller information.
  uint32_t controllerFlag = 0;
  std::vector<Controller3DInfo> controllerInfos;
  // Per key: the target is another object and mirroring is on.
  std::vector<bool> crossing;
  // Per key: the own space has a counterpart other than itself.
  std::vector<bool> spaceMirrored;
  // Per key: the source's parent, or its parent's parent, is the character.
  std::vector<bool> parentNearCharacter;
  std::vector<bool> ownSpaceIsParent;
  std::vector<bool> targetSpaceIsParent;
};
