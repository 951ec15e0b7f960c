// Where a 3D node lives at a frame over the space-switching layers of older documents, which keep
// the spaces in tracks of their own; the upgrade of those documents asks these when it moves the
// spaces into the keys.

#include "scene/Object3D.h"

#include "animation/AnimStackSpaceSwitching.h"
#include "animation/Animation.h"
#include "legacy/AnimTrackSpaceSwitching.h"

#include <algorithm>

CObject3D* CObject3D::GetSpaceFromFrameFromSpaceSwitchingStackList(
    const std::vector<const CAnimStackSpaceSwitching*>& stacks, unsigned frame, unsigned& isDefault) const {
  return SpaceFromSpaceSwitchingLayers(*this, stacks, frame, isDefault);
}

CObject3D* CObject3D::GetSpaceFromFrameFromSpaceSwitchingStack(CAnimation* animation, unsigned frame,
                                                               CAnimStack* excluded) const {
  if (!animation) {
    // The parent when it is a 3D object: the space of a node no layer switches.
    CDataObject* parent = GetParent();
    return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
  }
  std::vector<const CAnimStackSpaceSwitching*> stacks;
  animation->GetSpaceSwitchingStackList(stacks);
  if (excluded) {
    const auto it = std::find(stacks.begin(), stacks.end(), excluded);
    if (it != stacks.end()) stacks.erase(it);
  }
  unsigned isDefault = 1;
  return GetSpaceFromFrameFromSpaceSwitchingStackList(stacks, frame, isDefault);
}
