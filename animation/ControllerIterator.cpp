#include "animation/ControllerIterator.h"

#include "animation/AnimStack.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Object3D.h"

CControllerIterator::CControllerIterator(const CReferenceArray<CObject3D>& controllers, CAnimStack* stack)
    : _controllers(controllers) {
  // While the layer's controller set is edited (the Mixer's hammer), objects without a track are
  // offered too, so that they can be added.
  if (stack && (stack->GetFlags() & CAnimStack::FlagControllerEditing) == 0)
    _trackList = stack->GetTrackList();
  SkipRejected();
}

CControllerIterator& CControllerIterator::operator++() {
  if (_index < _controllers.GetCount()) ++_index;
  SkipRejected();
  return *this;
}

CObject3D* CControllerIterator::operator*() const {
  return _controllers.GetAt(_index);
}

bool CControllerIterator::finished() const {
  return _index >= _controllers.GetCount();
}

bool CControllerIterator::IsAccepted(uint32_t index) const {
  if (_trackList && (index >= _trackList->size() || !(*_trackList)[index])) return false;
  const CObject3D* object = _controllers.GetAt(index);
  // An emptied slot (its object destroyed) offers nothing to act on.
  if (!object) return false;
  return (object->DataObjectRegVirtual()->GetFlags() & CDataObjectRegBase::FlagController) == 0;
}

void CControllerIterator::SkipRejected() {
  const uint32_t size = static_cast<uint32_t>(_controllers.GetCount());
  while (_index < size && !IsAccepted(_index)) ++_index;
}
