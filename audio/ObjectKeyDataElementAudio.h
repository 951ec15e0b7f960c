#pragma once

#include "animation/StackKeyOperationsData.h"
#include "audio/KeyAudio.h"

// The clipboard element of one copied audio key: a copy of the key (its file, volume and mute).
class ObjectKeyDataElementAudio : public ObjectKeyDataElementBase {
 public:
  ~ObjectKeyDataElementAudio() override;

  CKeyAudioAnim key;
};
