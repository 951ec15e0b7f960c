// The stack's side of its tracks: the track list by controller index and the member hooks.

#include "animation/AnimStack.h"

#include "scene/Character.h"

#include <stdexcept>

std::vector<CAnimTrackBase*>* CAnimStack::GetTrackList() const {
  if (!_trackList) _trackList = std::make_unique<std::vector<CAnimTrackBase*>>();
  return _trackList.get();
}

void CAnimStack::CleanTrackList() {
  _trackList.reset();
}

void CAnimStack::AddTrack(CAnimTrackBase*) {}

void CAnimStack::RemoveTrack(CAnimTrackBase*) {}

void CAnimStack::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
}

void CAnimStack::OnMemberModified(const CAtom& name) {
  CDataObject::OnMemberModified(name);
}

void CAnimStack::OnObjectLoaded() {
  CDataObject::OnObjectLoaded();
  if (!_timeArray.empty()) return;
  throw std::runtime_error(QStringLiteral("The layer \"%1\" has no entry in its time array.")
                               .arg(GetName().GetName())
                               .toStdString());
}
