// A character's audio object, which the audio scrub is told of at the end of a drag.

#include "scene/Character.h"

#include "audio/AudioObject.h"
#include "objectmodel/DataObjectRegistration.h"

// The binding of the character's reference to its audio object (registered in scene/Character.cpp).
template class CMemberRefStructAtom<CReference<CAudioObject>>;

CAudioObject* CCharacter::GetAudioObject() const {
  return _audioObject.Get();
}

void CCharacter::NotifyActionDropToAudioScrub() {
  if (CAudioObject* audio = _audioObject.Get()) audio->ActionDrop();
}
