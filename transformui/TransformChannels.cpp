/*
 * Finds which 3D objects are selected, which track of a layer drives an object, and which key
 * indices a command may write. The key functions build on each other: SelectionOf finds the
 * layer's selection child, SelectedKeyBytes turns it into bytes matching the time array, and
 * WritableKeys and HasSelectedKeyOrNoSelection read those bytes. The one state kept between calls
 * is the per-thread class lookup.
 */
#include "transformui/TransformChannels.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <unordered_map>

namespace transformchannels {

bool IsKindOfNamed(const CDataObject* object, const char* className) {
  if (!object) return false;
  // Classes are registered under their type atom, "class " and the class name. Callers pass string
  // literals, so each thread keeps the registrations it found by the name's address; a name not
  // registered (yet) is looked up again next time.
  thread_local std::unordered_map<const char*, const CDataObjectRegBase*> found;
  // A new name gets a null entry here; the reference lets the assignment below fill that entry in
  // place.
  const CDataObjectRegBase*& reg = found[className];
  if (!reg)
    reg = CDataObjectRegBase::GetDataObjectReg(CAtom(QStringLiteral("class ") + QLatin1String(className)));
  return reg && object->IsKindOf(reg);
}

std::vector<CObject3D*> SelectedObjects(CDataObject* scene) {
  std::vector<CObject3D*> objects;
  if (!scene || !scene->IsKindOf(CScene::ClassReg())) return objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(static_cast<CScene*>(scene))->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (object && object->IsKindOf(CObject3D::ClassReg())) objects.push_back(static_cast<CObject3D*>(object));
  }
  return objects;
}

CAnimTrackBase* TrackOf(const CAnimStack* stack, const CObject3D* object) {
  if (!stack || !object) return nullptr;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  const int32_t index = object->GetControllerIndex();
  if (!tracks || index < 0 || static_cast<size_t>(index) >= tracks->size()) return nullptr;
  CAnimTrackBase* track = (*tracks)[static_cast<size_t>(index)];
  // The index is just a position in this layer's list, so a track found there may target another
  // object; the comparison rejects it.
  return track && track->GetTarget() == object ? track : nullptr;
}

CAnimStackSelection* SelectionOf(const CAnimStack* stack) {
  if (!stack) return nullptr;
  for (CDataObject* child : stack->GetChildren())
    if (child->IsKindOf(CAnimStackSelection::ClassReg())) return static_cast<CAnimStackSelection*>(child);
  return nullptr;
}

std::vector<uint8_t> SelectedKeyBytes(const CAnimStack* stack) {
  if (!stack) return {};
  const CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return {1};
  std::vector<uint8_t> bytes = selection->GetSelectionArray();
  // Fits the stored bytes to the time array: 3 bytes for 5 entries gain two unselected ones,
  // surplus bytes are dropped.
  bytes.resize(stack->GetTimeArraySize(), 0);
  return bytes;
}

bool HasSelectedKeyOrNoSelection(const CAnimStack* stack) {
  // A null stack also ends here with true.
  if (!SelectionOf(stack)) return true;
  for (uint8_t byte : SelectedKeyBytes(stack))
    if (byte) return true;
  return false;
}

std::vector<unsigned> WritableKeys(const CAnimStack* stack) {
  std::vector<unsigned> keys;
  if (!stack || stack->GetTimeArraySize() == 0) return keys;
  const std::vector<uint8_t> bytes = SelectedKeyBytes(stack);
  // The empty case returned above, so this cannot wrap below zero. With 4 entries, last is 3 and
  // keys 0 to 2 can be written, even if byte 3 is set.
  const size_t last = stack->GetTimeArraySize() - 1;
  for (size_t k = 0; k < last && k < bytes.size(); ++k)
    if (bytes[k]) keys.push_back(static_cast<unsigned>(k));
  return keys;
}

}  // namespace transformchannels
