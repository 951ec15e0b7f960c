// The passes of an animation over every track of its layers.

#include "animation/Animation.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/KeyBase.h"
#include "objectmodel/ArrayAccessor.h"

// Ids run on across layers and tracks: two tracks of 3 and 2 keys get 0 to 2, then 3 and 4.
// Calling it again renumbers from 0.
void CAnimation::SetAllKeyId() {
  int32_t next = 0;
  for (size_t s = 0; s < _stackList.GetCount(); ++s) {
    CAnimStack* stack = _stackList.GetAt(s);
    if (!stack) continue;
    for (CAnimTrackBase* track : *stack->GetTrackList()) {
      if (!track || track->GetKeyCount() == 0) continue;
      CArrayAccessor<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
      for (CSmartPointer<CKeyBase>& key : accessor.Array()) {
        if (key) key->SetKeyId(next);
        // An empty key pointer uses up an id too, so ids follow list positions rather than the
        // number of live keys.
        ++next;
      }
    }
  }
}

void CAnimation::HandleGlobalIKFromMixerModification(bool recordAllKeys) {
  for (size_t s = 0; s < _stackList.GetCount(); ++s) {
    CAnimStack* stack = _stackList.GetAt(s);
    if (!stack) continue;
    for (CAnimTrackBase* track : *stack->GetTrackList()) {
      if (!track) continue;
      track->OnMixerModification();
      // The accessor lives for this statement only and no key is changed through it; it spans the
      // track's whole key list.
      if (recordAllKeys && track->GetKeyCount() > 0)
        CArrayAccessor<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    }
  }
}

void CAnimation::ForceFKOnTargets() {
  for (size_t s = 0; s < _stackList.GetCount(); ++s)
    if (CAnimStack* stack = _stackList.GetAt(s)) stack->ForceFKOnTargets();
}
