#pragma once

#include "scene/Character.h"

// The class a character is written as in an animation exchange file, and the class of a character
// read back from one. It behaves exactly as a character; its class is hidden from the Tree window,
// so a character brought in from an exchange file only to drive a retargeting stays out of sight.
class CCharacterPOAN : public CCharacter {
  POM_DATA_OBJECT(CCharacterPOAN)

 public:
  CCharacterPOAN();
  ~CCharacterPOAN() override;
};
