/*
 * Converts the keys of chain controllers between spaces, prepares imported tracks and serves the
 * Mixer. A Compute function turns a controller's place into a value relative to its parent space
 * or chain root, and its Deduce partner turns such a value back into a key, so a change to one
 * needs the matching change in the other. The import code finds keys with equal channel values and
 * hands them to the new track. For the Mixer, one function collects copied elements layer by layer
 * and another rewrites an extracted track's keys against a reference object.
 */
#include "rig/Controller3D_IK_RF.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/StackKeyOperationsData.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/AnimTrackController3D_IK_RF.h"
#include "scene/Character.h"
#include "scene/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <numeric>

POM_DATA_OBJECT_CLASS(CController3D_IK_RF, CController3D, "Controller3D", 0, "Dummy");

CController3D_IK_RF::CController3D_IK_RF() = default;

CController3D_IK_RF::~CController3D_IK_RF() = default;

// ---- Key information ----

CMRSKey CController3D_IK_RF::ComputeKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(
    const CMRSKey& key) const {
  // With translations only, a useful local key of 3 and a key of 2 give 5; the Deduce function
  // below takes the 3 out again.
  CMRSKey result;
  result.Compose(GetUsefulLTK(), key);
  return result;
}

CMRSKey CController3D_IK_RF::DeduceKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(
    const CMRSKey& value) const {
  CMRSKey result;
  CMRSKey::ComputeKey(result, value, GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  return result;
}

bool CController3D_IK_RF::ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(
    CMRSKey& key, CAnimStack* stack, unsigned keyIndex) {
  CObject3D* root = GetChainRootObject();
  if (!root) return false;
  const Mat4f rootMatrix = root->GetStackCTT(stack, keyIndex).matrix;
  const Mat4f own = GetStackCTT(stack, keyIndex).matrix;
  // The root's matrix is taken out on the left. With translations only, a root at 10 and a
  // controller at 12 give 2, which stays the same when both move together.
  key = CMRSKey::Decompose(glm::inverse(rootMatrix) * own);
  return true;
}

bool CController3D_IK_RF::DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(
    CMRSKey& key, CAnimStack* stack, unsigned keyIndex) {
  CObject3D* root = GetChainRootObject();
  if (!root) return false;
  const Mat4f rootMatrix = root->GetStackCTT(stack, keyIndex).matrix;
  // The value is first placed under the root as it stands in this stack at this key, which may
  // differ from where it was copied: 2 under a root at 30 gives 32.
  key = CMRSKey::Decompose(rootMatrix * key.Compose());
  // The useful local key is then taken out, leaving the controller's own key: 32 becomes 29 for a
  // local key of 3. The input is passed as a temporary copy because the result is written to the
  // same variable.
  CMRSKey::ComputeKey(key, CMRSKey(key), GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  return true;
}

bool CController3D_IK_RF::
    ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain_Interpol(CMRSKey& key,
                                                                                          CAnimStack* stack,
                                                                                          int frame) {
  CObject3D* root = GetChainRootObject();
  if (!root) return false;
  const Mat4f rootMatrix = root->GetStackCTTInterpol(stack, frame).matrix;
  const Mat4f own = GetStackCTTInterpol(stack, frame).matrix;
  key = CMRSKey::Decompose(glm::inverse(rootMatrix) * own);
  return true;
}

bool CController3D_IK_RF::
    DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain_Interpol(CMRSKey& key,
                                                                                         CAnimStack* stack,
                                                                                         int frame) {
  CObject3D* root = GetChainRootObject();
  if (!root) return false;
  const Mat4f rootMatrix = root->GetStackCTTInterpol(stack, frame).matrix;
  key = CMRSKey::Decompose(rootMatrix * key.Compose());
  // As in the keyed version, the copy keeps the input apart from the output.
  CMRSKey::ComputeKey(key, CMRSKey(key), GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  return true;
}

// ---- Animation exchange import ----

bool CController3D_IK_RF::POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                                       CAnimTrackBase* /*sourceTrack*/) {
  CAnimStack* stack = newTrack ? dynamic_cast<CAnimStack*>(newTrack->GetParent()) : nullptr;
  // A track without a stack is no failure here: nothing is created and the result is still true.
  if (!stack) return true;
  std::vector<CObject3D*> group;
  GetFunctionalObjectsGroup(0, group);
  for (CObject3D* object : group)
    if (object && !object->GetTrack(stack)) object->CreateTrack(stack);
  return true;
}

namespace {

// Union-find over the (channel, key) nodes of an import, by rank with path compression.
class DisjointSets {
 public:
  uint32_t Add() {
    _parent.push_back(static_cast<uint32_t>(_parent.size()));
    _rank.push_back(0);
    return _parent.back();
  }
  uint32_t Find(uint32_t x) {
    while (_parent[x] != x) {
      _parent[x] = _parent[_parent[x]];
      x = _parent[x];
    }
    return x;
  }
  void Union(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (_rank[a] < _rank[b]) std::swap(a, b);
    _parent[b] = a;
    if (_rank[a] == _rank[b]) ++_rank[a];
  }

 private:
  std::vector<uint32_t> _parent;
  std::vector<uint32_t> _rank;
};

// Two values of a channel count as equal when they differ by less than 0.001.
bool SameImportedValue(float a, float b) {
  const float d = 0.01f * (a - b);
  return d > -0.00001f && d < 0.00001f;
}

}  // namespace

void CController3D_IK_RF::POAN_ImportNotification(CAnimTrackBase* newTrack, CObject3D* /*sourceObject*/,
                                                  CAnimTrackBase* sourceTrack) {
  CAnimTrackController3D_IK_RF::EqualValueGroups groups;
  const uint32_t keyCount = sourceTrack ? sourceTrack->GetKeyCount() : 0;
  std::vector<std::vector<float>> values(keyCount);
  size_t channels = 0;
  for (uint32_t i = 0; i < keyCount; ++i) {
    sourceTrack->ConvertKeyToChannelValues(static_cast<int>(i), values[i]);
    if (channels == 0) channels = values[i].size();
  }
  struct Node {
    uint32_t channel;
    uint32_t key;
  };
  std::vector<Node> nodes;
  DisjointSets sets;
  for (uint32_t i = 0; i < keyCount; ++i) {
    for (uint32_t j = 0; j < channels && j < values[i].size(); ++j) {
      // Add and push_back run in step, so a set's id is also the index of its node.
      const uint32_t id = sets.Add();
      nodes.push_back({j, i});
      // Equality carries over through the unions: 0, 0.0008 and 0.0016 in one channel end up in
      // one class, though the outer two differ by more than 0.001.
      for (uint32_t other = 0; other <= id; ++other) {
        const Node& n = nodes[other];
        if (n.channel == j && SameImportedValue(values[i][j], values[n.key][j])) sets.Union(id, other);
      }
    }
  }
  std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> classes;
  for (uint32_t id = 0; id < nodes.size(); ++id)
    classes[sets.Find(id)].push_back({nodes[id].channel, nodes[id].key});
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> ordered;
  // A value that occurs once holds no equality to restore. For one channel with the key values 1,
  // 5, 1.0005 and 7, only the class of keys 0 and 2 stays.
  for (auto& entry : classes)
    if (entry.second.size() >= 2) ordered.push_back(std::move(entry.second));
  // The map is ordered by set root, which depends on how the unions went; sorting orders the
  // classes by channel and then by key instead.
  std::sort(ordered.begin(), ordered.end());
  for (const auto& members : ordered) {
    std::vector<uint32_t> keys;
    for (const auto& member : members) keys.push_back(member.second);
    groups[members.front().first].insert(std::move(keys));
  }
  if (auto* track = dynamic_cast<CAnimTrackController3D_IK_RF*>(newTrack))
    track->SetPOANEqualValueGroups(std::move(groups));
}

// ---- Mixer ----

void CController3D_IK_RF::ComputeObjectKeyDataElementBaseAndOpacity_MixerDialog(MixerElementMap& elements,
                                                                                CAnimStack* stack, int key,
                                                                                int mergedKey) {
  CAnimTrackBase* track = GetTrack(stack);
  if (!track || key < 0 || static_cast<uint32_t>(key) >= stack->GetTimeArraySize()) return;
  ObjectKeyDataElementBase* element = nullptr;
  bool created = false;
  track->CopyObjectKeyDataElementBase(stack->Time(static_cast<uint32_t>(key)), element, created);
  // Returns before the map is touched, so no empty entry appears. Further layers append to the
  // same entry.
  if (!created) return;
  elements[{this, static_cast<unsigned>(mergedKey)}].push_back({element, stack->GetOpacity()});
}

namespace {

// The object the controller's chain hangs from in `stack` at `frame`: the chain root's space, up
// through spaces that are themselves animated by `tracks`, until a character.
CObject3D* ReferenceObject(CObject3D* root, const std::vector<CAnimTrackBase*>& tracks, CAnimation* animation,
                           unsigned frame) {
  // If the root's space A is animated by one of the tracks and A's space B is not, B is returned;
  // if A's space is the character, A is. A non-null root thus gives a non-null result. The guard
  // ends the walk should the spaces form a loop.
  CObject3D* object = root;
  for (size_t guard = 0; object && guard < 1024; ++guard) {
    CObject3D* space = object->GetSpaceFromFrame(animation, frame, nullptr);
    if (!space || space->IsKindOf(CCharacter::ClassReg())) return object;
    const bool animated = std::any_of(tracks.begin(), tracks.end(), [&](const CAnimTrackBase* track) {
      return track && track->GetTarget() == space;
    });
    if (!animated) return space;
    object = space;
  }
  return object;
}

}  // namespace

void CController3D_IK_RF::ComputeCorrectAnimTrackRenders_MixerDialog(
    const std::vector<CAnimTrackBase*>& tracks, CAnimTrackMRS* track, CAnimStack* stack,
    CAnimStack* newStack) {
  CObject3D* root = GetChainRootObject();
  if (!track || !stack || !newStack || !root) return;
  CAnimation* animation = stack->GetAnimation();
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
  const uint32_t count = track->GetKeyCount();
  for (uint32_t i = 0; i < count; ++i) {
    CKeyMRS* key = track->GetKeyMRS(i);
    // Key i is paired with time i of the source stack, so keys beyond its time array stay
    // unchanged.
    if (!key || i >= stack->GetTimeArraySize()) continue;
    CObject3D* reference = ReferenceObject(root, tracks, animation, static_cast<unsigned>(stack->Time(i)));
    accessor.MarkElement(i);
    CMRSKey composed;
    composed.Compose(GetUsefulLTK(), key->GetMRS());
    // The reference object's place in the source layer, taken out of its place in the new one.
    const Mat4f correction =
        reference->GetStackCTT(stack, i).matrix * glm::inverse(reference->GetStackCTT(newStack, i).matrix);
    // With translations only, a reference at 5 in the source layer and at 0 in the new one gives a
    // correction of 5, so a composed value of 2 becomes 7.
    const CMRSKey corrected = CMRSKey::Decompose(correction * composed.Compose());
    CMRSKey value = key->GetMRS();
    CMRSKey::ComputeKey(value, corrected, GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
    key->SetMRS(value);
  }
}
