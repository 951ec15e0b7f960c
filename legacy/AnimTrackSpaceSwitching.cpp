/*
 * Answers which space a switched object lives in at a given frame, from the keys of a legacy
 * space-switching track. SpaceFromSpaceSwitchingLayers picks the deciding layer and asks its
 * track; GetSpaceFromFrame turns the frame into an entry and looks it up in runs built once from
 * the key times and spaces. BuildFrameList and GetCache expand the same walk to one entry per
 * frame, without the fallback to the parent. Both caches depend on the keys and on the layer's
 * times and looping, so CleanCache has to follow a change of these.
 */
#include "legacy/AnimTrackSpaceSwitching.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/FrameList.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "legacy/KeySpaceSwitching.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Object3D.h"

#include <cstdint>

POM_DATA_OBJECT_CLASS(CAnimTrackSpaceSwitching, CAnimTrackBase, "TrackSpaceSwitching", 0, "");

CAnimTrackSpaceSwitching::CAnimTrackSpaceSwitching() = default;

CAnimTrackSpaceSwitching::~CAnimTrackSpaceSwitching() = default;

namespace {

// Looks at the direct parent only: a 3D object further up, behind a parent that is not 3D, gives
// null.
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

namespace {

void ReadSpaceInputs(const CAnimTrackSpaceSwitching& track, const std::vector<CAnimStackKey>& timeArray,
                     std::vector<int32_t>& times, std::vector<CObject3D*>& keySpaces) {
  times.resize(timeArray.size());
  for (size_t i = 0; i < timeArray.size(); ++i) times[i] = timeArray[i].Time;
  // One entry is appended per key, null included, so that index i stays key i; `keySpaces` must
  // therefore come in empty, while `times` is resized here.
  for (uint32_t i = 0; i < track.GetKeyCount(); ++i) {
    const CKeySpaceSwitchingAnim* key = track.GetKeySpaceSwitching(i);
    keySpaces.push_back(key ? key->GetSpace() : nullptr);
  }
}

}  // namespace

int CAnimTrackSpaceSwitching::FrameCount(const CAnimStack& stack) const {
  const uint32_t frames = GetNbFrames(&stack);
  // A count beyond INT32_MAX would not fit the int; 0 makes the layer count as one without frames,
  // which GetSpaceFromFrame answers with the fallback.
  return frames <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int>(frames) : 0;
}

std::unique_ptr<FrameList<CKeySpaceSwitchingFrame>> CAnimTrackSpaceSwitching::BuildFrameList(
    int nbFrames, const std::vector<CAnimStackKey>& timeArray, bool loop) const {
  std::vector<int32_t> times;
  std::vector<CObject3D*> keySpaces;
  ReadSpaceInputs(*this, timeArray, times, keySpaces);
  // The walk over the frames is the one of the move/rotate/scale keys' spaces.
  const std::vector<CObject3D*> spaces = CAnimTrackMRS::SpaceFrames(nbFrames, times, loop, keySpaces);
  // Sized by the walk's result rather than by `nbFrames`, so a negative count is not converted to
  // a huge size_t.
  auto list = std::make_unique<FrameList<CKeySpaceSwitchingFrame>>(spaces.size());
  for (size_t j = 0; j < spaces.size(); ++j) list->values[j].space = spaces[j];
  return list;
}

const FrameList<CKeySpaceSwitchingFrame>* CAnimTrackSpaceSwitching::GetCache() {
  if (_spaceCache) return _spaceCache.get();
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return nullptr;
  const int frames = FrameCount(*stack);
  // A layer that is too long gets an empty list, not a null one, so the next call returns it at
  // once instead of counting the frames again.
  _spaceCache = frames > CAnimTrackMRS::MaxCachedFrames
                    ? std::make_unique<FrameList<CKeySpaceSwitchingFrame>>(0)
                    : BuildFrameList(frames, stack->GetTimeArray(), stack->IsLooping());
  return _spaceCache.get();
}

CObject3D* CAnimTrackSpaceSwitching::GetSpaceFromFrame(unsigned frame) {
  CObject3D* fallback = Parent3D(GetTarget());
  const CAnimStack* stack = GetAnimStack();
  // Time(0) below needs at least one time entry.
  if (!stack || stack->GetTimeArraySize() == 0) return fallback;
  // The spaces by runs of frames, built from the keys: the same walk as the per-frame list, whose
  // length would follow the key times.
  if (!_spaceRuns) {
    // Kept with the runs, so that entries are wrapped or clamped against the length the runs were
    // built for.
    _spaceRunFrames = FrameCount(*stack);
    std::vector<int32_t> times;
    std::vector<CObject3D*> keySpaces;
    ReadSpaceInputs(*this, stack->GetTimeArray(), times, keySpaces);
    _spaceRuns = std::make_unique<std::vector<CAnimTrackMRS::SpaceRun>>(
        CAnimTrackMRS::SpaceRuns(_spaceRunFrames, times, stack->IsLooping(), keySpaces));
  }
  // A layer without frame answers the fallback everywhere.
  if (_spaceRunFrames <= 0) return fallback;
  // Entry j stands for frame Time(0) + j: with a first key at 10, frame 25 inside the layer is
  // entry 15. The cast restores negative times that the upgrade passes as unsigned: -5 arrives as
  // 4294967291 and becomes -5 again.
  const int64_t entry = FrameListEntryIndex(static_cast<int32_t>(frame), stack->Time(0),
                                            static_cast<size_t>(_spaceRunFrames), stack->IsLooping());
  CObject3D* space = CAnimTrackMRS::SpaceOfRuns(*_spaceRuns, entry);
  return space ? space : fallback;
}

void CAnimTrackSpaceSwitching::CleanCache() {
  CAnimTrackBase::CleanCache();
  _spaceCache.reset();
  // _spaceRunFrames may keep its old value: it is read only after the runs exist, and rebuilding
  // them sets it first.
  _spaceRuns.reset();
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
      // Also 0 when the track fell back to its target's parent: it tells that a layer decided, not
      // that a key named the space.
      isDefault = 0;
      return space;
    }
    break;
  }
  return Parent3D(&node);
}
