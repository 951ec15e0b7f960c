#include "audio/AnimStackAudio.h"

#include "app/text/LocalString.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CAnimStackAudio, CAnimStack, "AnimStackAudio", 0, "");

CAnimStackAudio::CAnimStackAudio() = default;

CAnimStackAudio::~CAnimStackAudio() = default;

QString CAnimStackAudio::GetKeyTimingToolTipText() const {
  return CLocalString(691);
}

QString CAnimStackAudio::GetKeyListToolTipText() const {
  return CLocalString(693);
}

void CAnimStackAudio::TimeArraySetKeyTimeVirtual(uint32_t index, int32_t time) {
  TimeArraySetKeyTime(index, time);
}
