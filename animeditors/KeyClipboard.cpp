// The clipboard's operations: key copy and paste over the dialog manager's current layer (or the
// current pose without one), paste after the selected keys, and the copy and paste of one vertex's
// skin weights. Each object kind fills and reads its own records (CopyClipboardKeyData,
// PasteKeyCurrentStack, PasteKeyDataAfter); the clipboard decides which objects are visited, in
// which order, and which record goes where.

#include "scene/Clipboard.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/ClipboardData.h"
#include "animation/SpaceSwitchingDialog.h"
#include "animation/StackKeyOperationsData.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/SingletonDestruction.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/TransformDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <memory>

CClipboard* CClipboard::_Instance = nullptr;

namespace {

SingletonDestructor<CClipboard> s_destructor;

// The gap of a copied key 0, which has no key before it.
constexpr uint32_t kFirstKeyGap = 10;
// The space-switching channel: with it, keys are copied as stored, with their spaces.
constexpr uint32_t kSpaceSwitchingChannel = 0x10000;
// The record kind of audio objects, whose masks are not channels.
constexpr uint32_t kAudioRecordKind = 7;

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

CAnimStackSelection* StackSelectionOf(const CAnimStack* stack) {
  return stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
               : nullptr;
}

// The stack selection bytes, one per "TimeArray" entry; [1, 0] (key 0) without a selection child.
std::vector<uint8_t> SelectionBytes(const CAnimStack* stack) {
  const CAnimStackSelection* selection = StackSelectionOf(stack);
  return selection ? selection->GetSelectionArray() : std::vector<uint8_t>{1, 0};
}

// The track `tracks` holds at the object's controller index, or null.
CAnimTrackBase* TrackAt(const std::vector<CAnimTrackBase*>& tracks, const CObject3D* object) {
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return nullptr;
  return tracks[static_cast<size_t>(index)];
}

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// The object of the scene's last selection and its character; false when there is none, it is no
// 3D object or it has no character.
bool LastSelectedCharacter(CScene* scene, CCharacter*& character) {
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsObject3D()) return false;
  character = static_cast<CObject3D*>(object)->FindCharacter_Tmp();
  return character != nullptr;
}

// Re-expresses the copied values of `record` that were stored in another space than the object's
// hierarchy parent in that parent, keeping the object's global transform at each key. Works on
// the copies: the layer's keys are left as they are. Only plain move/rotate/scale elements carry
// their key's value as stored (rig controllers copy values of their own), and only when there is
// one element per selected key.
void ConvertCopiedValuesToParentSpace(CClipboard::ObjectKeyData& record, CObject3D* object, CAnimStack* stack,
                                      const std::vector<uint32_t>& keys) {
  if (record.GetElementCount() != keys.size()) return;
  CObject3D* parent = Parent3D(object);
  for (uint32_t i = 0; i < record.GetElementCount(); ++i) {
    auto* element = dynamic_cast<ObjectKeyDataElementMRS*>(record.GetElement(i));
    if (!element || dynamic_cast<ObjectKeyDataElementController*>(element)) continue;
    if (!element->space || element->space == parent) {
      element->space = nullptr;
      continue;
    }
    CAnimation::ConvertKeyToNewSpace(element->value, object, stack, static_cast<int>(keys[i]), parent,
                                     element->space);
    element->space = nullptr;
  }
}

}  // namespace

CClipboard::CClipboard() = default;

CClipboard::~CClipboard() = default;

CClipboard* CClipboard::Get() {
  if (!_Instance) _Instance = new CClipboard;
  return _Instance;
}

void CClipboard::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CClipboard::DeleteKeyDataInternalPointers() {
  _records.clear();
}

void CClipboard::GetObjectsToCopy(std::set<CObject3D*, RFCmpStruct>& out,
                                  const std::vector<CAnimTrackBase*>& tracks,
                                  const CReferenceArray<CObject3D>& controllers) const {
  std::set<CObject3D*> gathered;
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* controller = controllers.GetAt(i);
    if (!controller || !controller->IsSelected()) continue;
    CAnimTrackBase* track = TrackAt(tracks, controller);
    if (!track) continue;
    controller->GetObjectsToClipboardCopy(gathered, track->GetAnimStack());
  }
  out.insert(gathered.begin(), gathered.end());
}

void CClipboard::CopyKeyData() {
  CScene* scene = CurrentScene();
  CAnimStack* stack = CurrentStack();
  const uint32_t mask = CTransformDialog::GetChannelSelectionOrAll();
  DeleteKeyDataInternalPointers();
  _keyData.gaps.clear();

  if (!stack) {
    _keyData.gaps.push_back(kFirstKeyGap);
    CCharacter* character = nullptr;
    if (!LastSelectedCharacter(scene, character)) return;
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      CObject3D* controller = controllers.GetAt(i);
      if (!controller || !controller->IsSelected()) continue;
      auto record = std::make_unique<ObjectKeyData>();
      record->channelMask = mask;
      record->matrix = controller->GetCurrentLTK().Compose();
      record->name = controller->GetName();
      _records.push_back(std::move(record));
    }
    return;
  }

  const int frame = scene ? scene->GetCurrentTimeOnTimeLine() : 0;
  const std::vector<uint8_t> bytes = SelectionBytes(stack);
  std::vector<uint32_t> selectedKeys;
  for (size_t k = 0; k + 1 < bytes.size() && k < stack->GetTimeArraySize(); ++k) {
    if (!bytes[k]) continue;
    selectedKeys.push_back(static_cast<uint32_t>(k));
    const uint32_t key = static_cast<uint32_t>(k);
    _keyData.gaps.push_back(k == 0 ? kFirstKeyGap
                                   : static_cast<uint32_t>(int64_t(stack->Time(key)) - stack->Time(key - 1)));
  }

  CCharacter* character = CCharacter::FindCharacter(stack);
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!character || !tracks) return;
  std::set<CObject3D*, RFCmpStruct> objects;
  GetObjectsToCopy(objects, *tracks, character->GetControllers());
  // Without the space-switching channel keys are copied as values relative to the hierarchy
  // parent; with it, as stored, with their spaces.
  const bool toParent = !(mask & kSpaceSwitchingChannel) && bytes.size() > 1;
  for (CObject3D* object : objects) {
    CAnimTrackBase* track = TrackAt(*tracks, object);
    if (!track) continue;
    auto record = std::make_unique<ObjectKeyData>();
    record->channelMask = track->GetChannelMask() & mask;
    record->name = object->GetName();
    object->CopyClipboardKeyData(*record, _keyData, bytes, track, stack, frame);
    if (toParent && !_keyData.gaps.empty())
      ConvertCopiedValuesToParentSpace(*record, object, stack, selectedKeys);
    _records.push_back(std::move(record));
  }
}

bool CClipboard::ComputeSourceToTargetControllerIndicesIfNamesAreMatching(
    const CReferenceArray<CObject3D>& controllers, std::vector<CObject3D*>& objects,
    std::vector<unsigned>& indices) const {
  CAnimStack* stack = CurrentStack();
  const std::vector<CAnimTrackBase*>* tracks = stack ? stack->GetTrackList() : nullptr;
  if (!tracks) return false;
  std::set<CObject3D*, RFCmpStruct> visited;
  GetObjectsToCopy(visited, *tracks, controllers);
  objects.assign(visited.begin(), visited.end());
  if (objects.size() != _records.size()) return false;
  indices.assign(_records.size(), 0xFFFFFFFFu);
  for (size_t i = 0; i < objects.size(); ++i) {
    bool matched = false;
    for (size_t r = 0; r < _records.size(); ++r) {
      if (_records[r]->name != objects[i]->GetName()) continue;
      indices[r] = static_cast<unsigned>(i);
      matched = true;
      break;
    }
    if (!matched) return false;
  }
  for (unsigned index : indices)
    if (index == 0xFFFFFFFFu) return false;
  return true;
}

void CClipboard::PasteKeyData() const {
  CScene* scene = CurrentScene();
  CAnimStack* stack = CurrentStack();
  if (!stack) {
    CCharacter* character = nullptr;
    if (_records.empty() || !LastSelectedCharacter(scene, character)) return;
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    size_t cursor = 0;
    for (size_t i = 0; i < controllers.GetCount() && cursor < _records.size(); ++i) {
      CObject3D* controller = controllers.GetAt(i);
      if (!controller || !controller->IsSelected()) continue;
      PasteKey_NoCurrentStack(*_records[cursor], controller);
      if (_records.size() != 1) ++cursor;
    }
    return;
  }

  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  CCharacter* character = CCharacter::FindCharacter(stack);
  if (!tracks || !character || _records.empty()) return;
  const std::vector<uint8_t> bytes = SelectionBytes(stack);
  std::vector<CObject3D*> objects;
  std::vector<unsigned> indices;
  if (ComputeSourceToTargetControllerIndicesIfNamesAreMatching(character->GetControllers(), objects,
                                                               indices)) {
    for (size_t r = 0; r < _records.size(); ++r) {
      CObject3D* target = objects[indices[r]];
      if (CAnimTrackBase* track = TrackAt(*tracks, target))
        track->PasteKeyCurrentStack(*_records[r], target, bytes);
    }
    return;
  }
  std::set<CObject3D*, RFCmpStruct> visited;
  GetObjectsToCopy(visited, *tracks, character->GetControllers());
  size_t cursor = 0;
  for (CObject3D* object : visited) {
    CAnimTrackBase* track = TrackAt(*tracks, object);
    if (!track) continue;
    track->PasteKeyCurrentStack(*_records[cursor], object, bytes);
    cursor = (cursor + 1) % _records.size();
  }
}

void CClipboard::PasteKey_NoCurrentStack(const ObjectKeyData& record, CObject3D* object) const {
  if (!object) return;
  std::unique_ptr<TransformMatrixAccessBase> access(object->GetEditMatrixAccess());
  // An object without an editable matrix in its transform mode takes nothing.
  if (!access) return;
  const CMRSKey useful = object->GetUsefulLTK();
  const CMRSKey current = object->GetCurrentLTK();
  CMRSKey pasted;
  const auto* element = record.GetElementCount() > 0
                            ? dynamic_cast<const ObjectKeyDataElementMRS*>(record.GetElement(0))
                            : nullptr;
  if (element)
    pasted = useful.ComputeValue(element->value, record.channelMask);
  else
    pasted = CMRSKey::Decompose(record.matrix);
  std::vector<float> values;
  std::vector<float> pastedValues;
  current.ConvertToChannelValues(values);
  pasted.ConvertToChannelValues(pastedValues);
  for (size_t i = 0; i < values.size() && i < pastedValues.size() && i < 32; ++i)
    if (record.channelMask & (1u << i)) values[i] = pastedValues[i];
  access->SetMatrix(CMRSKey::BuildFromChannelValues(values).Compose());
}

void CClipboard::PasteKeyDataAfter() const {
  CAnimStack* stack = CurrentStack();
  CScene* scene = CurrentScene();
  const CAnimStackSelection* selection = StackSelectionOf(stack);
  if (_keyData.gaps.empty() || !stack || !selection) return;
  const std::vector<uint8_t> bytes = selection->GetSelectionArray();
  if (bytes.size() < 2) return;
  int64_t last = -1;
  for (size_t k = 0; k + 1 < bytes.size() && k < stack->GetTimeArraySize(); ++k)
    if (bytes[k]) last = static_cast<int64_t>(k);
  if (last < 0) return;

  const uint32_t d = static_cast<uint32_t>(last);
  const uint32_t n = static_cast<uint32_t>(_keyData.gaps.size());
  int64_t time = stack->Time(d);
  int64_t sum = 0;
  for (uint32_t gap : _keyData.gaps) sum += gap;
  const uint32_t h = stack->TimeArrayAddKey(d + 1, n);
  for (uint32_t j = 0; j < n; ++j) {
    time += _keyData.gaps[j];
    stack->TimeArraySetKeyTimeVirtual(h + j, static_cast<int32_t>(time));
  }
  for (uint32_t k = h + n; k < stack->GetTimeArraySize(); ++k)
    stack->TimeArraySetKeyTimeVirtual(k, static_cast<int32_t>(int64_t(stack->Time(k)) + sum));
  if (scene) scene->SetCurrentTimeOnTimeLine(stack->Time(h));

  CCharacter* character = CCharacter::FindCharacter(stack);
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!character || !tracks || _records.empty()) return;
  std::vector<CObject3D*> matched;
  std::vector<unsigned> indices;
  const bool byName =
      ComputeSourceToTargetControllerIndicesIfNamesAreMatching(character->GetControllers(), matched, indices);
  std::vector<unsigned> pastedKeys;
  // Pastes `record` onto `target` when their channels meet (audio records carry no channels);
  // whether it was pasted.
  auto paste = [&](const ObjectKeyData& record, CObject3D* walked, CObject3D* target) {
    CAnimTrackBase* track = TrackAt(*tracks, target);
    if (!track) return false;
    const uint32_t mask = record.channelMask & track->GetChannelMask();
    if (mask == 0 && record.kind != kAudioRecordKind) return false;
    track->PasteKeyDataAfter(walked, stack, target, pastedKeys, record, mask, h, n);
    return true;
  };
  if (byName) {
    // Every record goes onto the object carrying its name; one that cannot be pasted there is
    // left out rather than handed to another object.
    for (size_t r = 0; r < _records.size(); ++r) {
      CObject3D* target = matched[indices[r]];
      paste(*_records[r], target, target);
    }
    return;
  }
  std::set<CObject3D*, RFCmpStruct> visited;
  GetObjectsToCopy(visited, *tracks, character->GetControllers());
  size_t cursor = 0;
  for (CObject3D* walked : visited) {
    if (cursor >= _records.size()) break;
    // A record that is not pasted stays at the cursor for the next object; with one record the
    // cursor stays, so it goes onto every object.
    if (paste(*_records[cursor], walked, walked) && _records.size() != 1) ++cursor;
  }
}

void CClipboard::CopyWeightData() {
  CScene* scene = CurrentScene();
  CSelection* selection = scene ? CSelectionManager::Get(scene)->GetLastElementSelection() : nullptr;
  auto* mesh = selection ? dynamic_cast<CMesh*>(selection->GetParent()) : nullptr;
  if (!mesh || !mesh->IsSkinned()) return;
  CCharacter* character = mesh->FindCharacter_Tmp();
  if (!character || character->GetJointArray().GetCount() == 0) return;
  _weights.clear();
  const uint32_t vertex = selection->GetLastElementIndex();
  const std::vector<CVertexWeightArray>& weights =
      mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
  if (vertex >= weights.size()) return;
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  for (const CVertexWeight& influence : weights[vertex].WeightArray) {
    // An influence naming no joint of the character has no name to carry: it is left out.
    if (influence.BoneIndex >= joints.GetCount()) continue;
    CJoint* joint = joints.GetAt(influence.BoneIndex);
    if (!joint) continue;
    _weights.emplace_back(joint->GetName(), influence.Weight);
  }
}

namespace {

// The first joint named `name` in the character's hierarchy, depth first from the character.
CJoint* FindJointByName(CDataObject* object, const CAtom& name) {
  if (auto* joint = dynamic_cast<CJoint*>(object); joint && joint->GetName() == name) return joint;
  for (CDataObject* child : object->GetChildren())
    if (CJoint* found = FindJointByName(child, name)) return found;
  return nullptr;
}

}  // namespace

void CClipboard::PasteWeightData() const {
  CScene* scene = CurrentScene();
  if (_weights.empty() || !scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, &CMesh::__VertexArray);
  for (CSelection* selection : selections) {
    auto* mesh = dynamic_cast<CMesh*>(selection->GetParent());
    if (!mesh || !mesh->IsSkinned()) continue;
    CCharacter* character = mesh->FindCharacter_Tmp();
    if (!character) continue;
    std::vector<CVertexWeight> resolved;
    bool complete = true;
    for (const WeightPair& pair : _weights) {
      CJoint* joint = FindJointByName(character, pair.first);
      uint32_t index = 0;
      if (!joint || !character->GetJointIndex(joint, index)) {
        complete = false;
        break;
      }
      resolved.emplace_back(index, pair.second);
    }
    if (!complete) continue;
    CArrayAccessor<CVertexWeightArray> accessor(mesh, mesh->GetActiveWeightsMember());
    std::vector<CVertexWeightArray>& weights = accessor.Array();
    const std::vector<uint32_t>& selected = selection->GetSelectionArray();
    for (size_t v = 0; v < selected.size() && v < weights.size(); ++v)
      if (selected[v]) weights[v].WeightArray = resolved;
  }
}
