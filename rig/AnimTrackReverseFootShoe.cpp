// What a reverse-foot track does with its controller's shoe: the per-frame keys of the seven shoe
// locators in locked intervals, the leg solved to them at every such frame, the leg and the
// controller for a wanted place of the controller, and the reset of the shoe with the keys.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "animation/KeyIndexRules.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

constexpr unsigned kLocatorCount = 7;
constexpr int kStepped = 5;
constexpr uint32_t kAnglesAndControllerFromLeg = 0x50;

// The key a layer's keys of `object` are relative to.
CMRSKey StackBaseKey(const CObject3D& object, const CAnimStack* stack) {
  return object.GetUsefulLTKFromStack(object.DeduceBindOrRefPoseFromStack(stack));
}

// The usable key a key position of `stack` stands for, and its time (positions past either end of a
// looping layer lie whole loop lengths away).
int LayerKeyIndex(const CAnimStack& stack, int position) {
  return static_cast<int>(
      ConvertPotentialOutsideToInsideArrayKeyIndex(position, stack.GetTimeArraySize(), stack.IsLooping()));
}

int LayerKeyTime(const CAnimStack& stack, int position) {
  const int n = static_cast<int>(stack.GetTimeArraySize());
  if (n == 0) return 0;
  if (n < 2) return stack.Time(0);
  if (!stack.IsLooping()) return stack.Time(static_cast<uint32_t>(LayerKeyIndex(stack, position)));
  const int keys = n - 1;
  const int length = stack.Time(static_cast<uint32_t>(n - 1)) - stack.Time(0);
  const int loops = position >= 0 ? position / keys : -((keys - 1 - position) / keys);
  return stack.Time(static_cast<uint32_t>(position - loops * keys)) + loops * length;
}

}  // namespace

CControllerReverseFoot* CAnimTrackReverseFoot_VK::GetTargetRFC() const {
  return dynamic_cast<CControllerReverseFoot*>(GetTarget());
}

// ---- Reset ----

bool CAnimTrackReverseFoot_VK::ResetChannel(unsigned /*channel*/, CAnimTrackBase* source, unsigned value,
                                            const std::vector<uint8_t>& keyMask) {
  CAnimTrackBase* track = source ? source : this;
  CAnimStack* stack = track->GetAnimStack();
  auto* controller = dynamic_cast<CControllerReverseFoot*>(track->GetTarget());
  {
    KeyElementsAccessor accessor(this, __KeyList);
    for (uint32_t i = 0; i < keyMask.size() && i < GetKeyCount(); ++i) {
      if (!keyMask[i]) continue;
      CKeyReverseFoot* key = GetKeyReverseFoot(i);
      if (!key) continue;
      accessor.MarkElement(i);
      key->Flags = 0;
      key->PoleAngle = 0.f;
      key->RefPoleAngle = 0.f;
      // The driving reference is the controller's own bookkeeping: it stays.
      key->RollAngle = key->TwistAngle = key->BankAngle = 0.f;
      key->SetSpace(nullptr);
      SetKeyUpdateRequest(i, kAnglesAndControllerFromLeg);
    }
  }
  if (!stack || !controller) return true;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!tracks) return true;
  for (unsigned i = 0; i < kLocatorCount; ++i)
    if (const CObject3D* locator = controller->GetLocator(i))
      ResetConcernedObject(*locator, *tracks, value, keyMask);
  ResetConcernedObjectsReferenceArray(controller->GetJointsString(), *tracks, value, keyMask);
  return true;
}

// ---- Shoe cache ----

CAnimTrackReverseFoot_VK::ShoeCache* CAnimTrackReverseFoot_VK::GetInterpolationCacheShoe(size_t frames) {
  if (_shoeCache && _shoeCache->size() == frames) return _shoeCache.get();
  // The keys first: bringing them up to date may solve keys, which drops the caches.
  DoUpdateMemberValue(__KeyList);
  if (_shoeCache && _shoeCache->size() == frames) return _shoeCache.get();
  // A cache kept for another frame count would not match the caller's frames: it is rebuilt.
  auto cache = std::make_unique<ShoeCache>(frames);
  CAnimStack* stack = GetAnimStack();
  CControllerReverseFoot* controller = GetTargetRFC();
  const int n = stack ? static_cast<int>(stack->GetTimeArraySize()) : 0;
  if (!stack || !controller || n < 2 || frames == 0 || static_cast<int>(GetKeyCount()) != n) {
    _shoeCache = std::move(cache);
    return _shoeCache.get();
  }
  // Copies: reading one angle cache may rebuild the others.
  const std::vector<float>* rollCache = GetInterpolationCacheAngle(TrackTypeIndexIK_RF::RollAngle);
  const std::vector<float> roll = rollCache ? *rollCache : std::vector<float>();
  const std::vector<float>* twistCache = GetInterpolationCacheAngle(TrackTypeIndexIK_RF::TwistAngle);
  const std::vector<float> twist = twistCache ? *twistCache : std::vector<float>();
  const std::vector<float>* bankCache = GetInterpolationCacheAngle(TrackTypeIndexIK_RF::BankAngle);
  const std::vector<float> bank = bankCache ? *bankCache : std::vector<float>();
  const auto at = [](const std::vector<float>& values, size_t b) {
    return b < values.size() ? values[b] : 0.f;
  };

  std::vector<CMRSKey> bases(kLocatorCount);
  for (unsigned i = 0; i < kLocatorCount; ++i)
    if (const CObject3D* locator = controller->GetLocator(i)) bases[i] = StackBaseKey(*locator, stack);

  const bool loop = stack->IsLooping();
  const int first = stack->Time(0);
  int j = 0;
  int to = stack->Time(1);
  for (size_t b = 0; b < frames; ++b) {
    const int f = first + static_cast<int>(b);
    // The first frame is key 0's own: the locators keep their keys there.
    if (j == 0 && f == first) continue;
    while (f > to) {
      if (!loop && j >= n - 2) break;
      ++j;
      to = LayerKeyTime(*stack, j + 1);
    }
    const int interval = loop ? LayerKeyIndex(*stack, j) : std::min(j, n - 2);
    if (!OverrideInterpolate(interval)) continue;
    std::vector<CMRSKey>& entry = (*cache)[b];
    controller->AnglesToControllerChain(entry, at(roll, b), at(twist, b), at(bank, b));
    for (unsigned i = 0; i < kLocatorCount && i < entry.size(); ++i) {
      CMRSKey relative;
      CMRSKey::ComputeKey(relative, entry[i], bases[i], TrackTypeMRS::AllTracksMRS);
      entry[i] = relative;
    }
  }
  _shoeCache = std::move(cache);
  return _shoeCache.get();
}

void CAnimTrackReverseFoot_VK::ComputeShoeOverride(unsigned locatorIndex, std::vector<CMRSKey>& values) {
  const ShoeCache* cache = GetInterpolationCacheShoe(values.size());
  if (!cache) return;
  for (size_t i = 0; i < values.size() && i < cache->size(); ++i) {
    const std::vector<CMRSKey>& entry = (*cache)[i];
    if (locatorIndex < entry.size()) values[i] = entry[locatorIndex];
  }
}

// ---- The leg in locked intervals ----

void CAnimTrackReverseFoot_VK::PerformOverrideInterpolation(float s, int frame, int firstFrame, int j,
                                                            const CKeyIK& from, const CKeyIK& to,
                                                            const std::vector<CKeyIK>& inTangents,
                                                            const std::vector<CKeyIK>& outTangents) {
  StringCache* cache = StringCacheBeingFilled();
  CAnimStack* stack = GetAnimStack();
  CControllerReverseFoot* controller = GetTargetRFC();
  const std::vector<CObject3D*> chain = ChainObjects();
  const int64_t entry = int64_t(frame) - firstFrame;
  if (!cache || !stack || !controller || chain.empty() || entry < 0 ||
      entry >= static_cast<int64_t>(cache->size()))
    return;
  CObject3D* ankleLocator = controller->GetLocator(6);
  CObject3D* plantLocator = controller->GetLocator(5);
  CObject3D* tipLocator = controller->GetLocator(4);
  if (!ankleLocator || !plantLocator || !tipLocator) return;

  // The key's reference records interpolated over the interval (held on a stepped key).
  const bool step = GetTangentOutType(j, 0) == kStepped;
  const size_t m = inTangents.size();
  const CKeyIK* outgoing =
      j >= 0 && static_cast<size_t>(j) < outTangents.size() ? &outTangents[static_cast<size_t>(j)] : nullptr;
  const CKeyIK* incoming = m ? &inTangents[static_cast<size_t>(j + 1) % m] : nullptr;
  CKeyReverseFoot temporary;
  temporary.RefArray.resize(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i >= from.RefArray.size() || i >= to.RefArray.size()) continue;
    const bool hermite =
        !step && outgoing && incoming && i < outgoing->RefArray.size() && i < incoming->RefArray.size();
    if (hermite)
      temporary.RefArray[i].HermiteInterpolate(from.RefArray[i], to.RefArray[i], outgoing->RefArray[i],
                                               incoming->RefArray[i], s);
    else
      temporary.RefArray[i] = from.RefArray[i];
  }

  Transform parent;
  if (auto* parentObject = dynamic_cast<CObject3D*>(chain[0]->GetParent()))
    parent = parentObject->GetPartiallyMixedCTT(stack, frame);
  std::vector<Mat4f> matrices;
  // The interpolated records and the shoe already carry the pose: no pole twist on top.
  controller->Solve(matrices, temporary, parent, ankleLocator->GetPartiallyMixedCTT(stack, frame).matrix,
                    plantLocator->GetPartiallyMixedCTT(stack, frame).matrix,
                    tipLocator->GetPartiallyMixedCTT(stack, frame).matrix);
  std::vector<CMRSKey>& keys = (*cache)[static_cast<size_t>(entry)];
  keys.assign(chain.size(), CMRSKey());
  for (size_t i = 0; i < chain.size() && i < matrices.size(); ++i)
    CMRSKey::ComputeKey(keys[i], matrices[i], StackBaseKey(*chain[i], stack), TrackTypeMRS::AllTracksMRS);
}

// ---- Solving against the mixed animation ----

void CAnimTrackReverseFoot_VK::SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey,
                                                 const Mat4f& target, unsigned key,
                                                 const std::vector<bool>& /*chainMask*/) {
  out.clear();
  CAnimStack* stack = GetAnimStack();
  CControllerReverseFoot* controller = GetTargetRFC();
  const CKeyReverseFoot* own = GetKeyReverseFoot(key);
  if (!stack || !controller || !own || key >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(key);
  CAnimation* animation = stack->GetAnimation();

  CKeyReverseFoot copy(*own);
  const std::vector<CObject3D*> chain = ChainObjects();
  if (copy.RefArray.size() < chain.size()) copy.RefArray.resize(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    CObject3D* object = chain[i];
    auto* parent = dynamic_cast<CObject3D*>(object->GetParent());
    const Transform parentCTT = parent ? parent->GetAnimCTT(animation, t) : Transform();
    CMRSKey local;
    object->ComputeLTKfromGTTs_GTT(local, parentCTT, object->GetAnimCTT(animation, t));
    copy.RefArray[i] = IKBaseRefInfo::FromKey(local);
  }

  // The locators' character-space matrices with the controller at `target`.
  const CCharacter* character = controller->FindCharacter_Tmp();
  Mat4f running = glm::inverse(character ? character->GetNoPoseGTT().matrix : Mat4f(1.f)) * target;
  std::vector<Mat4f> locators(kLocatorCount, Mat4f(1.f));
  for (unsigned i = 0; i < kLocatorCount; ++i) {
    CObject3D* locator = controller->GetLocator(i);
    if (locator) running = running * locator->GetLTK(animation, t).Compose();
    locators[i] = running;
  }
  const Transform parent(parentKey.Compose(), parentKey.GetScale());
  std::vector<Mat4f> matrices;
  controller->Solve(matrices, copy, parent, locators[6], locators[5], locators[4]);
  out.reserve(matrices.size());
  for (const Mat4f& matrix : matrices) out.push_back(CMRSKey::Decompose(matrix));
}

void CAnimTrackReverseFoot_VK::LeafToController(Mat4f& matrix, unsigned key) {
  CAnimStack* stack = GetAnimStack();
  CControllerReverseFoot* controller = GetTargetRFC();
  CObject3D* end = controller ? controller->GetChainEndObject() : nullptr;
  if (!stack || !end || !GetKeyReverseFoot(key) || key >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(key);
  // The global matrix of the ball joint's parent, the ankle.
  matrix = matrix * glm::inverse(end->GetLTK(stack->GetAnimation(), t).Compose());

  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(key);
  CKeyReverseFoot* foot = GetKeyReverseFoot(key);
  std::vector<CMRSKey> shoe;
  controller->AnglesToControllerChain(shoe, foot->RollAngle, foot->TwistAngle, foot->BankAngle);
  Mat4f plant(1.f);
  for (unsigned i = 0; i < 6 && i < shoe.size(); ++i) plant = plant * shoe[i].Compose();
  const Mat4f ankle = shoe.size() > 6 ? plant * shoe[6].Compose() : plant;

  // Record N holds the controller relative to the ball joint; with the ball marker on the ball
  // joint that is the controller seen from the ball marker. A key with too few records gets the
  // defaults first.
  const size_t n = controller->GetJointsString().GetCount();
  if (foot->RefArray.size() < n + 1) foot->SetRefArrayDefaultValues();
  const CMRSKey offset = CMRSKey::Decompose(glm::inverse(plant));
  foot->RefArray[n].Translation = Vec4f(offset.GetTranslation(), 1.f);
  foot->RefArray[n].Rotation = offset.rotation;

  // The controller, with the ankle marker on the ankle.
  matrix = matrix * glm::inverse(ankle);
}
