// The stack's side of its tracks: the track list by controller index, the passes over every track
// and the member hooks that tell the tracks and the character of a change of the layer.

#include "animation/AnimStack.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimTrackBase.h"
#include "animation/Animation.h"
#include "animation/KeyIndexRules.h"
#include "scene/Character.h"
#include "scene/Object3D.h"

#include <stdexcept>

std::vector<CAnimTrackBase*>* CAnimStack::GetTrackList() const {
  if (_trackList) return _trackList.get();
  _trackList = std::make_unique<std::vector<CAnimTrackBase*>>();
  const CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return _trackList.get();
  std::vector<CAnimTrackBase*>& list = *_trackList;
  list.assign(character->GetControllers().GetCount(), nullptr);
  for (CDataObject* child : GetChildren()) {
    if (!child->IsKindOf(CAnimTrackBase::ClassReg())) continue;
    auto* track = static_cast<CAnimTrackBase*>(child);
    const CObject3D* target = track->GetTarget();
    if (!target) continue;
    const int32_t index = target->GetControllerIndex();
    if (index >= 0 && static_cast<size_t>(index) < list.size()) list[static_cast<size_t>(index)] = track;
  }
  return _trackList.get();
}

void CAnimStack::CleanTrackList() {
  _trackList.reset();
}

void CAnimStack::AddTrack(CAnimTrackBase* track) {
  if (!_trackList || !track) return;
  const CObject3D* target = track->GetTarget();
  const int32_t index = target ? target->GetControllerIndex() : -1;
  if (index >= 0 && static_cast<size_t>(index) < _trackList->size())
    (*_trackList)[static_cast<size_t>(index)] = track;
}

void CAnimStack::RemoveTrack(CAnimTrackBase* track) {
  if (!_trackList || !track) return;
  // The slot is found by the track itself: its target may already have lost its index.
  for (CAnimTrackBase*& slot : *_trackList)
    if (slot == track) slot = nullptr;
}

uint32_t CAnimStack::GetChannelMask(const CObject3D* object) const {
  if (!object) return 0;
  const std::vector<CAnimTrackBase*>& list = *GetTrackList();
  const int32_t index = object->GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= list.size() || !list[static_cast<size_t>(index)]) return 0;
  return list[static_cast<size_t>(index)]->GetChannelMask();
}

void CAnimStack::SetBindPose(uint32_t key) {
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CAnimTrackBase::ClassReg()))
      static_cast<CAnimTrackBase*>(child)->SetBindPose(key, 0x1FF);
}

void CAnimStack::ForceFKOnTargets() {
  for (CAnimTrackBase* track : *GetTrackList())
    if (track) track->ForceFKOnTargets();
}

void CAnimStack::TellTracksOfChange(bool modified, bool keysModified) {
  // A copy: a notice may rebuild the track list.
  const std::vector<CAnimTrackBase*> tracks = *GetTrackList();
  for (CAnimTrackBase* track : tracks) {
    if (!track) continue;
    if (!modified) {
      track->CleanCache();
      continue;
    }
    track->InvalidateAllTangentMembers();
    if (!keysModified) continue;
    if (CObject3D* target = track->GetTarget()) target->OnKeyModified(track);
  }
}

void CAnimStack::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // The opacity weighs the layer in every mix: its undo must reach the cache of mixed transforms
  // as its change does.
  if (name != __TimeArray && name != __Flags && name != __Tweenage && name != __Opacity) return;
  TellTracksOfChange(false);
  CAnimCacheManager::NotifyAnimChanged(GetAnimation());
}

void CAnimStack::OnMemberModified(const CAtom& name) {
  CDataObject::OnMemberModified(name);
  const bool all = name == CAtom::NullAtom;
  if (all || name == __TimeArray || name == __Flags || name == __Opacity || name == __Tweenage) {
    // New key times or a new loop flag move every key: the tracks' targets hear of it as of a key
    // change (the chain controllers bring their chains back in step).
    TellTracksOfChange(true, name == __TimeArray || name == __Flags);
    CAnimCacheManager::NotifyAnimChanged(GetAnimation());
  }
  if (!all && name != __TimeArray) return;
  if (CCharacter* character = FindCharacter()) character->NotifySpaceKeyChanged();
  if (CAnimation* animation = GetAnimation()) {
    animation->InvalidateWarningFrameLists();
    const auto& stacks = animation->GetStackList();
    for (size_t i = 0; i < stacks.GetCount(); ++i)
      if (CAnimStack* stack = stacks.GetAt(i)) stack->OnStackListOrTimeChanged();
  }
}

QString CAnimStack::DescribeUnheldKeyTime() const {
  std::vector<int32_t> times;
  times.reserve(_timeArray.size());
  for (const CAnimStackKey& key : _timeArray) times.push_back(key.Time);
  int64_t previous = 0;
  const int64_t key = FindUnheldKeyTime(times.data(), times.size(), previous);
  if (key < 0) return QString();
  const int32_t time = times[static_cast<size_t>(key)];
  const int32_t previousTime = times[static_cast<size_t>(previous)];
  if (time < previousTime)
    return QStringLiteral(
               "has its key %1 at frame %2, earlier than key %3 at frame %4: the keys are out of order.")
        .arg(key)
        .arg(time)
        .arg(previous)
        .arg(previousTime);
  return QStringLiteral(
             "has its key %1 at frame %2, %3 frames after key %4 at frame %5: no frame range holds them.")
      .arg(key)
      .arg(time)
      .arg(static_cast<int64_t>(time) - previousTime)
      .arg(previous)
      .arg(previousTime);
}

void CAnimStack::OnChildrenLoaded() {
  CDataObject::OnChildrenLoaded();
  const QString problem = DescribeUnheldKeyTime();
  if (problem.isEmpty()) return;
  throw std::runtime_error(
      QStringLiteral("The layer \"%1\" %2").arg(GetName().GetName(), problem).toStdString());
}

void CAnimStack::OnObjectLoaded() {
  CDataObject::OnObjectLoaded();
  if (!_timeArray.empty()) return;
  throw std::runtime_error(QStringLiteral("The layer \"%1\" has no entry in its time array.")
                               .arg(GetName().GetName())
                               .toStdString());
}
