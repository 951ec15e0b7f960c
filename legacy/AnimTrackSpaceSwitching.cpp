#include "legacy/AnimTrackSpaceSwitching.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/FrameList.h"
#include "legacy/AnimStackSpaceSwitching.h"
#include "legacy/KeySpaceSwitching.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Object3D.h"

POM_DATA_OBJECT_CLASS(CAnimTrackSpaceSwitching, CAnimTrackBase, "TrackSpaceSwitching", 0, "");

CAnimTrackSpaceSwitching::CAnimTrackSpaceSwitching() = default;

CAnimTrackSpaceSwitching::~CAnimTrackSpaceSwitching() = default;

namespace {

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object ? object->GetParent() : nullptr;
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

}  // namespace

CKeySpaceSwitchingAnim* CAnimTrackSpaceSwitching::GetKeySpaceSwitching(uint32_t key) const {
  CKeyBase* base = GetKey(key);
  // No key class derives from it.
  if (!base || base->SmartStructRegVirtual() != CKeySpaceSwitchingAnim::SmartStructReg()) return nullptr;
  return static_cast<CKeySpaceSwitchingAnim*>(base);
}

std::unique_ptr<FrameList<CKeySpaceSwitchingFrame>> CAnimTrackSpaceSwitching::BuildFrameList(
    int nbFrames, const std::vector<CAnimStackKey>& timeArray, bool loop) const {
  std::vector<int32_t> times(timeArray.size());
  for (size_t i = 0; i < timeArray.size(); ++i) times[i] = timeArray[i].Time;
  std::vector<CObject3D*> keySpaces;
  for (uint32_t i = 0; i < GetKeyCount(); ++i) {
    const CKeySpaceSwitchingAnim* key = GetKeySpaceSwitching(i);
    keySpaces.push_back(key ? key->GetSpace() : nullptr);
  }
  // The walk over the frames is the one of the move/rotate/scale keys' spaces.
  const std::vector<CObject3D*> spaces = CAnimTrackMRS::SpaceFrames(nbFrames, times, loop, keySpaces);
  auto list = std::make_unique<FrameList<CKeySpaceSwitchingFrame>>(spaces.size());
  for (size_t j = 0; j < spaces.size(); ++j) list->values[j].space = spaces[j];
  return list;
}

const FrameList<CKeySpaceSwitchingFrame>* CAnimTrackSpaceSwitching::GetCache() {
  if (_spaceCache) return _spaceCache.get();
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return nullptr;
  _spaceCache =
      BuildFrameList(static_cast<int>(GetNbFrames(stack)), stack->GetTimeArray(), stack->IsLooping());
  return _spaceCache.get();
}

CObject3D* CAnimTrackSpaceSwitching::GetSpaceFromFrame(unsigned frame) {
  CObject3D* fallback = Parent3D(GetTarget());
  const CAnimStack* stack = GetAnimStack();
  const FrameList<CKeySpaceSwitchingFrame>* list = GetCache();
  // A layer without frame has an empty list, which is never indexed.
  if (!stack || !list || list->values.empty() || stack->GetTimeArraySize() == 0) return fallback;
  const int64_t entry = FrameListEntryIndex(static_cast<int32_t>(frame), stack->Time(0), list->values.size(),
                                            stack->IsLooping());
  if (entry < 0) return fallback;
  CObject3D* space = list->values[static_cast<size_t>(entry)].space;
  return space ? space : fallback;
}

void CAnimTrackSpaceSwitching::CleanCache() {
  CAnimTrackBase::CleanCache();
  _spaceCache.reset();
}

void CAnimTrackSpaceSwitching::CheckLoadedEntries() const {
  for (uint32_t i = 0; i < GetKeyCount(); ++i)
    if (!GetKeySpaceSwitching(i))
      ThrowDamaged(QStringLiteral("has no space-switching key at entry %1 of its \"KeyList\".").arg(i));
}

CObject3D* SpaceFromSpaceSwitchingLayers(const CObject3D& node,
                                         const std::vector<const CAnimStackSpaceSwitching*>& layers,
                                         unsigned frame, unsigned& isDefault) {
  isDefault = 1;
  for (const CAnimStackSpaceSwitching* layer : layers) {
    if (!layer || !layer->IsVisible()) continue;
    CAnimTrackBase* track = node.GetTrack(layer);
    if (!track || !track->IsKindOf(CAnimTrackSpaceSwitching::ClassReg())) continue;
    if (CObject3D* space = static_cast<CAnimTrackSpaceSwitching*>(track)->GetSpaceFromFrame(frame)) {
      isDefault = 0;
      return space;
    }
    break;
  }
  return Parent3D(&node);
}
