#pragma once

#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

class CObject3D;

// What a rig controller keeps of one of its chain's objects while its keys are mirrored or copied.
struct Controller3DInfo {
  CObject3D* object = nullptr;
  Mat4f matrix{1.f};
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
