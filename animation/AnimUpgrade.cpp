#include "animation/AnimUpgrade.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "legacy/AnimStackSpaceSwitching.h"
#include "legacy/AnimTrackSpaceSwitching.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"

#include <vector>

namespace {

// The animations convert their legacy layers before the document's own controller and track
// conversions run, as they did when each animation upgraded itself while the file was read.
const bool s_spaceSwitchingRegistered =
    CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderObjects, &UpgradeSpaceSwitchingLayers);

}  // namespace

void CreateSpaceSwitchingStacksAndFillThem(CAnimation& animation) {
  std::vector<CAnimStackSpaceSwitching*> switching;
  for (size_t i = 0; i < animation.GetStackList().GetCount(); ++i) {
    CAnimStack* stack = animation.GetStackList().GetAt(i);
    if (stack && stack->IsSpaceSwitchingStack())
      switching.push_back(static_cast<CAnimStackSpaceSwitching*>(stack));
  }
  const std::vector<const CAnimStackSpaceSwitching*> layers(switching.begin(), switching.end());
  std::vector<CAnimStack*> keyed;
  animation.GetMRSStackList(keyed);
  for (CAnimStack* stack : keyed) {
    const uint32_t entries = stack->GetTimeArraySize();
    // The track list is built once per layer: the key writes below change no slot.
    const std::vector<CAnimTrackBase*> tracks = *stack->GetTrackList();
    for (uint32_t i = 0; i < entries; ++i) {
      const int32_t time = stack->Time(i);
      for (CAnimTrackBase* base : tracks) {
        if (!base || !base->IsKindOf(CAnimTrackMRS::ClassReg())) continue;
        auto* track = static_cast<CAnimTrackMRS*>(base);
        CKeyMRS* key = track->GetKeyMRS(i);
        if (!key) continue;
        CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
        accessor.MarkElement(i);
        key->SetTrackMRS(track);
        if (i + 1 >= entries) continue;
        const CObject3D* target = track->GetTarget();
        unsigned isDefault = 1;
        // Frames are unsigned here, as the layers of those documents counted them.
        key->SetSpace(
            target ? SpaceFromSpaceSwitchingLayers(*target, layers, static_cast<unsigned>(time), isDefault)
                   : nullptr);
        track->CleanCache();
      }
    }
    SetMemberValue(stack, CAnimStack::__SpaceSwitchingStack, nullptr);
  }
  for (CAnimStackSpaceSwitching* stack : switching) stack->Erase();
  SetMemberValue(&animation, CAnimation::__CurrentStack, keyed.empty() ? nullptr : keyed.front());
}

void UpgradeSpaceSwitchingLayers(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(20, 3, 11, 3)) return;
  std::vector<CAnimation*> animations;
  document.GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations) CreateSpaceSwitchingStacksAndFillThem(*animation);
}
