// How an IK track turns its keys into per-frame values and back: the chain solved at every frame of
// its locked intervals (the string cache), the pole angle at every frame (the angle cache) with its
// tangents, the controller key that puts the controller at a wanted place, the curve editor's
// values and the bake of the angles.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/QuatMath.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// Angles are kept in radians on the keys and in the angle cache; this factor is applied where the
// curve editor's values are written.
constexpr float kRadToDeg = 57.29578f;
// Key times are whole frames turned into floats, so a span below this limit means that the two
// times are the same.
constexpr float kTimeEpsilon = 1e-5f;
// Tangent types as the tracks answer them (CTangentInfo::ETangentType).
constexpr int kSpline = 0;
constexpr int kLinear = 1;
constexpr int kClamped = 3;
constexpr int kAutoIK = 4;
constexpr int kStepped = 5;
constexpr int kCustom = 15;
const Quatf kIdentityRotation(1.f, 0.f, 0.f, 0.f);

// Starts from zero, so a channel for which GetAngle writes nothing reads as 0.
float AngleOf(const CKeyIK& key, unsigned channel) {
  float value = 0.f;
  key.GetAngle(channel, value);
  return value;
}

// The key a layer's keys of `object` are relative to.
CMRSKey StackBaseKey(const CObject3D& object, const CAnimStack* stack) {
  return object.GetUsefulLTKFromStack(object.DeduceBindOrRefPoseFromStack(stack));
}

// The character-space matrix of the controller's space at `time`; the identity without one (or
// when the space is the character itself, the origin of character space).
Mat4f TargetSpaceCTM(CControllerIK& controller, CAnimStack* stack, int time) {
  // The space is looked up at the given time, because a controller can have different spaces at
  // different frames.
  CObject3D* space =
      controller.GetSpaceFromFrame(stack->GetAnimation(), static_cast<unsigned>(time), nullptr);
  if (!space || space->IsKindOf(CCharacter::ClassReg())) return Mat4f(1.f);
  return space->GetPartiallyMixedCTT(stack, time).matrix;
}

// The open undo step's record of single elements of the stale list `member`, to which recomputed
// entries are reported (the accessors record nothing for a stale member); null where nothing is to
// be reported that way.
CArrayElementsRecord* StaleElementsRecord(CAnimTrackIK_VK& track, const CMemberAtomBase& member) {
  // A null answer tells the caller to skip this report. That is the case for a member that is not
  // stale, for a track outside a document, while loading or with undo suspended, and for an object
  // added in the open step or being destroyed.
  if (!track.IsMemberInvalid(member) || !track.IsInDocument() || track.IsDocumentLoading() ||
      track.IsDocumentUndoSuspended() ||
      (track.GetObjectFlags() &
       (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
    return nullptr;
  return CUndoRedoManager::Get()->OnObjectElementsChange(&track, member,
                                                         CArrayElementOpsT<CSmartPointer<CKeyBase>>::Get());
}

}  // namespace

// ---- String cache ----

CAnimTrackIK_VK::StringCache* CAnimTrackIK_VK::GetInterpolationCacheString(size_t frames) {
  // The returned pointer belongs to the track and lasts until the cache is dropped or rebuilt, so
  // callers should not keep it across edits.
  if (_stringCache && _stringCache->size() == frames) return _stringCache.get();
  // The keys first: bringing them up to date may solve keys, which drops the caches.
  DoUpdateMemberValue(__KeyList);
  if (_stringCache && _stringCache->size() == frames) return _stringCache.get();
  // A cache kept for another frame count is rebuilt: its entries would not match the caller's frames.
  _stringCache.reset();
  // Entries start as empty vectors. An entry that stays empty means that the chain is not
  // overridden at that frame, and ComputeStringOverride then leaves the frame as it was.
  auto cache = std::make_unique<StringCache>(frames);
  CAnimStack* stack = GetAnimStack();
  const std::vector<CObject3D*> chain = ChainObjects();
  const int n = stack ? static_cast<int>(stack->GetTimeArraySize()) : 0;
  // With nothing to solve, the empty cache is still stored at the requested size, so the next call
  // with the same frame count returns at once.
  if (!stack || chain.empty() || n < 2 || frames == 0 || static_cast<int>(GetKeyCount()) != n) {
    _stringCache = std::move(cache);
    return _stringCache.get();
  }
  const bool loop = stack->IsLooping();

  // The chain at every key, as its objects' tracks hold it (an object without a track in the layer
  // gives its rig key).
  std::vector<CKeyIK> snapshots(static_cast<size_t>(n));
  // The snapshots are taken from the chain objects' own keys and not from the reference records on
  // the IK keys, so the interpolation starts and ends on the poses the joints hold.
  for (int i = 0; i < n; ++i) {
    CKeyIK& snapshot = snapshots[static_cast<size_t>(i)];
    if (const CKeyIK* key = GetKeyIK(static_cast<uint32_t>(i))) snapshot.Flags = key->Flags;
    snapshot.RefArray.reserve(chain.size());
    for (CObject3D* object : chain)
      snapshot.RefArray.push_back(IKBaseRefInfo::FromKey(object->GetLTK(stack, static_cast<unsigned>(i))));
  }

  std::vector<CKeyIK> outTangents(static_cast<size_t>(n));
  std::vector<CKeyIK> inTangents(static_cast<size_t>(n));
  // Tangents are computed for the whole layer before any frame is solved, because an interval
  // needs the outgoing tangent of its first key and the incoming tangent of its second. KeyIndex
  // and KeyTime supply the neighbours at both ends of the list.
  for (int i = 0; i < n; ++i) {
    const CKeyIK& previous = snapshots[static_cast<size_t>(KeyIndex(i - 1))];
    const CKeyIK& current = snapshots[static_cast<size_t>(KeyIndex(i))];
    const CKeyIK& next = snapshots[static_cast<size_t>(KeyIndex(i + 1))];
    if (previous.RefArray.empty() || current.RefArray.empty() || next.RefArray.empty()) continue;
    outTangents[static_cast<size_t>(i)].RefArray.resize(chain.size());
    inTangents[static_cast<size_t>(i)].RefArray.resize(chain.size());
    ComputeStringTangent(outTangents[static_cast<size_t>(i)], inTangents[static_cast<size_t>(i)], chain, i,
                         stack, static_cast<float>(KeyTime(i - 1)), previous, static_cast<float>(KeyTime(i)),
                         current, static_cast<float>(KeyTime(i + 1)), next);
  }

  // The unfinished cache is handed to PerformOverrideInterpolation through this member, since
  // _stringCache stays empty until the fill is done. It must be cleared again before the cache
  // changes owner.
  _fillingCache = cache.get();
  const int first = stack->Time(0);
  int j = 0;
  int from = stack->Time(0);
  int to = stack->Time(1);
  for (size_t b = 0; b < frames; ++b) {
    const int f = first + static_cast<int>(b);
    // The first frame is key 0's own: the joints keep their keys there.
    if (j == 0 && f == stack->Time(0)) continue;
    // Moves on to the interval that holds frame f; a frame lying on a key belongs to the interval
    // before it. With keys at 0, 10 and 20, frame 10 is still in interval 0 with s = 1, while
    // frame 11 is in interval 1 with s = 0.1.
    while (f > to) {
      // Past the last key of a layer that does not loop every interval has no length: the walk stays
      // on the last key and holds its solution.
      if (!loop && j >= n - 2) break;
      ++j;
      from = to;
      to = KeyTime(j + 1);
    }
    // On a loop the interval number wraps to a real key. Otherwise it is held at n - 2, the last
    // interval that has a key on both sides.
    const int interval = loop ? KeyIndex(j) : std::min(j, n - 2);
    // Intervals without an override keep their empty entries, so the joints' own interpolation
    // stands there.
    if (!OverrideInterpolate(interval)) continue;
    // The limit of 1 holds the final pose for frames past the last key, and an interval without
    // length gives 0 instead of dividing by zero.
    const float s =
        to > from ? std::min(1.f, static_cast<float>(f - from) / static_cast<float>(to - from)) : 0.f;
    PerformOverrideInterpolation(s, f, first, interval, snapshots[static_cast<size_t>(KeyIndex(interval))],
                                 snapshots[static_cast<size_t>(KeyIndex(interval + 1))], inTangents,
                                 outTangents);
  }
  _fillingCache = nullptr;
  _stringCache = std::move(cache);
  return _stringCache.get();
}

// Replaces one joint's per-frame keys with the solved ones. The length of `frames` decides the
// size of the cache, so joints asking with the same length share a single solve of the chain.
void CAnimTrackIK_VK::ComputeStringOverride(unsigned jointIndex, std::vector<CMRSKey>& frames) {
  const StringCache* cache = GetInterpolationCacheString(frames.size());
  if (!cache) return;
  for (size_t i = 0; i < frames.size() && i < cache->size(); ++i) {
    const std::vector<CMRSKey>& entry = (*cache)[i];
    if (jointIndex < entry.size()) frames[i] = entry[jointIndex];
  }
}

// Solves the chain for one frame and stores it in that frame's cache entry. The joints' records
// are interpolated between the two keys, the solver bends them towards the controller's place at
// this frame, and the results are turned into keys as the layer holds them.
void CAnimTrackIK_VK::PerformOverrideInterpolation(float s, int frame, int firstFrame, int j,
                                                   const CKeyIK& from, const CKeyIK& to,
                                                   const std::vector<CKeyIK>& inTangents,
                                                   const std::vector<CKeyIK>& outTangents) {
  // During a fill the unfinished cache takes precedence; outside one, the entry of the stored
  // cache is rewritten.
  StringCache* cache = _fillingCache ? _fillingCache : _stringCache.get();
  CAnimStack* stack = GetAnimStack();
  CControllerIK* controller = GetControllerIK();
  const std::vector<CObject3D*> chain = ChainObjects();
  // The subtraction is done in 64 bits so that distant frame numbers cannot overflow. A frame
  // before the first gives a negative entry and is refused below.
  const int64_t entry = int64_t(frame) - firstFrame;
  if (!cache || !stack || !controller || chain.empty() || entry < 0 ||
      entry >= static_cast<int64_t>(cache->size()))
    return;

  CMRSKey parentKey;
  if (auto* parent = dynamic_cast<CObject3D*>(chain[0]->GetParent()))
    parentKey = CMRSKey::Decompose(parent->GetPartiallyMixedCTT(stack, frame).matrix);
  // The target is the controller's place at this very frame, not at a key, so the chain end
  // follows the controller between keys too.
  const CMRSKey target = CMRSKey::Decompose(controller->GetPartiallyMixedCTT(stack, frame).matrix);

  const size_t m = inTangents.size();
  const CKeyIK* outgoing =
      j >= 0 && static_cast<size_t>(j) < outTangents.size() ? &outTangents[static_cast<size_t>(j)] : nullptr;
  // The index wraps, so the closing interval of a loop ends on key 0's tangent: with 4 keys,
  // interval 3 uses incoming tangent 0.
  const CKeyIK* incoming = m ? &inTangents[static_cast<size_t>(j + 1) % m] : nullptr;
  std::vector<IKBaseRefInfo> references(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    // A joint missing from either key keeps a default record, so the references still match the
    // chain in number and order.
    if (i >= from.RefArray.size() || i >= to.RefArray.size()) continue;
    // A stepped interval, or one lacking tangents for this joint, holds the first key's record for
    // its whole length.
    const bool hermite = !StepInterpolationNeeded(j, chain[i], stack) && outgoing && incoming &&
                         i < outgoing->RefArray.size() && i < incoming->RefArray.size();
    if (hermite)
      references[i].HermiteInterpolate(from.RefArray[i], to.RefArray[i], outgoing->RefArray[i],
                                       incoming->RefArray[i], s);
    else
      references[i] = from.RefArray[i];
  }

  std::vector<CMRSKey>& keys = (*cache)[static_cast<size_t>(entry)];
  Quatf endRotation = kIdentityRotation;
  // The interpolated records already carry the twist: no pole angle on top.
  controller->FabrikSolve(parentKey, references, 0.f, target, keys, endRotation, 0, kIdentityRotation,
                          ChainMask(), -1);
  // The solver gives complete local keys, whereas a layer holds its keys relative to the object's
  // bind or reference key. The conversion lets ComputeStringOverride hand the entries out
  // unchanged.
  for (size_t i = 0; i < keys.size() && i < chain.size(); ++i) {
    CMRSKey relative;
    CMRSKey::ComputeKey(relative, keys[i], StackBaseKey(*chain[i], stack), TrackTypeMRS::AllTracksMRS);
    keys[i] = relative;
  }
}

// The outgoing tangent type of channel 0 at the interval's first key decides for the whole chain;
// the object and the layer play no part.
bool CAnimTrackIK_VK::StepInterpolationNeeded(int j, CObject3D* /*object*/, CAnimStack* /*stack*/) const {
  return GetTangentOutType(j, 0) == kStepped;
}

void CAnimTrackIK_VK::ComputeStringTangent(CKeyIK& outTangent, CKeyIK& inTangent,
                                           const std::vector<CObject3D*>& /*chain*/, int /*key*/,
                                           CAnimStack* /*stack*/, float t0, const CKeyIK& k0, float t1,
                                           const CKeyIK& k1, float t2, const CKeyIK& k2) {
  const size_t count = std::min({k0.RefArray.size(), k1.RefArray.size(), k2.RefArray.size(),
                                 outTangent.RefArray.size(), inTangent.RefArray.size()});
  const float span = t2 - t0;
  // Neighbours at the same time leave no span to move over, so translation and scale get zero
  // tangents. The rotations take the times as arguments instead.
  const bool degenerate = span > -kTimeEpsilon && span < kTimeEpsilon;
  for (size_t i = 0; i < count; ++i) {
    const IKBaseRefInfo& p0 = k0.RefArray[i];
    const IKBaseRefInfo& p1 = k1.RefArray[i];
    const IKBaseRefInfo& p2 = k2.RefArray[i];
    IKBaseRefInfo& out = outTangent.RefArray[i];
    IKBaseRefInfo& in = inTangent.RefArray[i];
    // Tension 0, continuity -1, bias 0: the tangents are the differences to the neighbours.
    out.Rotation = ComputeQuatTangentOut(p0.Rotation, t0, t1, t2, p1.Rotation, p2.Rotation, 0.f, -1.f, 0.f);
    in.Rotation = ComputeQuatTangentIn(p0.Rotation, t0, t1, t2, p1.Rotation, p2.Rotation, 0.f, -1.f, 0.f);
    if (degenerate) {
      out.Translation = in.Translation = Vec4f(0.f);
      out.Scale = in.Scale = Vec3f(0.f);
    } else {
      // Differences to the next and previous key, not divided by time. For positions 0, 4 and 10
      // the middle key gets 4 incoming and 6 outgoing. Both ends of an interval thus carry the
      // same difference, which a cubic Hermite curve turns into even motion along a straight line.
      out.Translation = p2.Translation - p1.Translation;
      in.Translation = p1.Translation - p0.Translation;
      out.Scale = p2.Scale - p1.Scale;
      in.Scale = p1.Scale - p0.Scale;
    }
  }
}

// `cleaned` is read as well as written: a caller that passes true has the constrained tracks
// cleaned even if this track held no cache.
void CAnimTrackIK_VK::CleanInterpolateCache(bool& cleaned) {
  if (_stringCache) {
    _stringCache.reset();
    cleaned = true;
  }
  if (_angleCache) {
    _angleCache.reset();
    cleaned = true;
  }
  if (!cleaned) return;
  // The chain objects' per-frame values were read from the string cache.
  if (CControllerIK* controller = GetControllerIK()) controller->CleanAllConstrainedTracks(GetAnimStack());
}

// ---- Angle cache ----

const std::vector<float>* CAnimTrackIK_VK::GetInterpolationCacheAngle(unsigned channel) {
  // GetAngleInfos answers false for channels without a cache, so null means an unsupported channel
  // here, while a supported one gets a vector that may hold zeros.
  std::vector<float>* cache = nullptr;
  if (!GetAngleInfos(cache, channel)) return nullptr;
  CAnimStack* stack = GetAnimStack();
  const int n = stack ? static_cast<int>(stack->GetTimeArraySize()) : 0;
  // From three keys on there is one entry per frame, both ends included: times from 0 to 20 give
  // 21 entries. Two keys give a single entry, fewer give none.
  size_t size = 0;
  if (n >= 3)
    size = static_cast<size_t>(
        int64_t(stack->Time(static_cast<uint32_t>(stack->GetNbKeysConsideringLoop() - 1))) - stack->Time(0) +
        1);
  else if (n == 2)
    size = 1;
  if (cache && cache->size() == size) return cache;
  // The keys and tangents first: bringing them up to date may drop the caches.
  DoUpdateMemberValue(__KeyList);
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // The pointer is fetched again because the updates above may have destroyed the vector it
  // pointed to.
  GetAngleInfos(cache, channel);
  if (cache && cache->size() == size) return cache;
  // Kept for another frame count (the layer's times changed under it): rebuilt.
  AllocateInterpolationCacheAngle(cache, channel, size);
  // While the key list does not match the layer's times the zeros from the allocation are
  // returned, since keys and times could not be paired.
  if (!cache || static_cast<int>(GetKeyCount()) != n) return cache;
  if (n == 2) {
    if (const CKeyIK* key = GetKeyIK(0)) (*cache)[0] = AngleOf(*key, channel);
    return cache;
  }
  if (n < 3) return cache;

  const auto keyAt = [&](int position) { return GetKeyIK(static_cast<uint32_t>(KeyIndex(position))); };
  const auto tangentAngle = [&](const CKeyMRS* tangent) {
    const auto* ik = dynamic_cast<const CKeyIK*>(tangent);
    return ik ? AngleOf(*ik, channel) : 0.f;
  };
  int j = 0;
  int from = stack->Time(0);
  int to = stack->Time(1);
  for (size_t b = 0; b < size; ++b) {
    const int f = stack->Time(0) + static_cast<int>(b);
    // The walk stops at the last interval, so the j + 1 used below never goes past the final key.
    while (f > to && j + 2 < n) {
      ++j;
      from = to;
      to = KeyTime(j + 1);
    }
    const CKeyIK* a = keyAt(j);
    const CKeyIK* bKey = keyAt(j + 1);
    const float valA = a ? AngleOf(*a, channel) : 0.f;
    // The stepped test comes before the second value and the tangents are read, as a held interval
    // needs neither.
    if (GetTangentOutType(j, 0) == kStepped) {
      (*cache)[b] = valA;
      continue;
    }
    const float valB = bKey ? AngleOf(*bKey, channel) : 0.f;
    const float tanA = tangentAngle(GetTOutKey(static_cast<uint32_t>(j)));
    const float tanB = tangentAngle(GetTInKey(static_cast<uint32_t>(j + 1)));
    // Tangents are used as stored, not scaled by the interval's length.
    const float s = to > from ? static_cast<float>(f - from) / static_cast<float>(to - from) : 0.f;
    // Cubic Hermite weights: s = 0 gives valA and s = 1 gives valB, whatever the tangents are.
    // With values 0 and 1 and zero tangents, s = 0.25 gives 0.15625 and s = 0.5 gives 0.5.
    const float s2 = s * s;
    const float s3 = s2 * s;
    (*cache)[b] = (2.f * s3 - 3.f * s2 + 1.f) * valA + (s3 - 2.f * s2 + s) * tanA +
                  (3.f * s2 - 2.f * s3) * valB + (s3 - s2) * tanB;
  }
  return cache;
}

// Replaces the vector held so far, which makes pointers handed out earlier invalid. The channel is
// ignored because the pole angle is the one channel with a cache.
void CAnimTrackIK_VK::AllocateInterpolationCacheAngle(std::vector<float>*& cache, unsigned /*channel*/,
                                                      size_t size) {
  _angleCache = std::make_unique<std::vector<float>>(size, 0.f);
  cache = _angleCache.get();
}

// The result tells whether the channel has a cache slot, not whether it is filled: true can come
// with a null `cache`.
bool CAnimTrackIK_VK::GetAngleInfos(std::vector<float>*& cache, unsigned channel) const {
  if (channel != TrackTypeIndexIK_RF::PoleAngle) return false;
  cache = _angleCache.get();
  return true;
}

// `index` counts cache entries from the first key's time and is not a frame number. The channel is
// checked against 32 first, because shifting a 32-bit value that far is undefined.
float CAnimTrackIK_VK::GetInterpolAngle(int index, unsigned channel) {
  if (channel >= 32 || !(TrackTypeIK_RF::AllTracksAngle & (1u << channel))) return 0.f;
  const std::vector<float>* cache = GetInterpolationCacheAngle(channel);
  if (!cache || index < 0 || static_cast<size_t>(index) >= cache->size()) return 0.f;
  return (*cache)[static_cast<size_t>(index)];
}

// ---- Angle tangents ----

void CAnimTrackIK_VK::UpdateMemberValueAnglesTangent(bool incoming) {
  const std::vector<unsigned> channels = AngleChannels();
  const int n = static_cast<int>(GetKeyCount());
  if (channels.empty() || n == 0 || !GetAnimStack()) return;
  const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>& member = incoming ? __TInList : __TOutList;
  KeyListAccessor accessor(this, member);
  // Taken before the writes, so that changes to a stale list still reach the open undo step;
  // `write` reports to it next to the accessor's own mark.
  CArrayElementsRecord* stale = StaleElementsRecord(*this, member);
  std::vector<CSmartPointer<CKeyBase>>& list = accessor.Array();
  const auto tangentAt = [&](int index) -> CKeyIK* {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    CKeyBase* key = list[static_cast<size_t>(index)].Get();
    // The kind test comes first because the static_cast does not check anything itself.
    return IsKeyOfKind(key, CKeyIK::SmartStructReg()) ? static_cast<CKeyIK*>(key) : nullptr;
  };
  // Writes only the angles that change, each announced to the undo step.
  const auto write = [&](int index, unsigned channel, float value) {
    CKeyIK* tangent = tangentAt(index);
    // Unchanged angles are neither marked nor written, so a recomputation with the same result
    // adds nothing to the undo step here.
    if (!tangent || AngleOf(*tangent, channel) == value) return;
    if (stale) stale->OnWrite(&list, static_cast<uint32_t>(index));
    accessor.MarkElement(static_cast<uint32_t>(index));
    tangent->SetAngle(channel, value);
  };
  if (n > 1) {
    // The last entry is left out, as it is filled from key 0 afterwards. That copy has to come
    // second, once tangent 0 holds its new value.
    for (int h = 0; h <= n - 2; ++h) {
      const CKeyIK* previous = GetKeyIK(static_cast<uint32_t>(KeyIndex(h - 1)));
      const CKeyIK* current = GetKeyIK(static_cast<uint32_t>(h));
      const CKeyIK* next = GetKeyIK(static_cast<uint32_t>(KeyIndex(h + 1)));
      if (!previous || !current || !next || !tangentAt(h)) continue;
      for (unsigned channel : channels) {
        CKeyIK computed;
        UpdateMemberValueAngleTangentChannel(
            channel, h, *previous, *current, *next, computed, static_cast<float>(KeyTime(h - 1)),
            static_cast<float>(KeyTime(h)), static_cast<float>(KeyTime(h + 1)), incoming);
        write(h, channel, AngleOf(computed, channel));
      }
    }
  }
  // The closing entry repeats key 0's tangent.
  if (const CKeyIK* first = tangentAt(0))
    for (unsigned channel : channels) write(n - 1, channel, AngleOf(*first, channel));
}

void CAnimTrackIK_VK::UpdateMemberValueAngleTangentChannel(unsigned channel, int key, const CKeyIK& prev,
                                                           const CKeyIK& cur, const CKeyIK& next,
                                                           CKeyIK& tangentKey, float tPrev, float tCur,
                                                           float tNext, bool incoming) {
  const CControllerIK* controller = GetControllerIK();
  // The controller's default applies where a key has no tangent type of its own; a track without a
  // controller falls back to clamped.
  const int fallback = controller ? controller->GetDefaultAngleTangentType() : kClamped;
  const auto resolve = [&](int type) {
    // The order of the two steps matters: the default may itself be the automatic type, which then
    // still has to be resolved by the controller.
    if (type == NoTangentType) type = fallback;
    if (type == kAutoIK)
      type = controller ? controller->GetTangentType(this, static_cast<unsigned>(key), kAutoIK) : kSpline;
    return type;
  };
  const int inType = resolve(GetTangentInType(key, channel));
  const int outType = resolve(GetTangentOutType(key, channel));
  const int type = incoming ? inType : outType;
  const int otherSide = incoming ? outType : inType;
  if (type == kCustom) return;
  const float vPrev = AngleOf(prev, channel);
  const float vCur = AngleOf(cur, channel);
  const float vNext = AngleOf(next, channel);

  // Weighs the differences to both neighbours, with c shifting the balance between them. For times
  // 0, 10, 30 and values 0, 1, 4, c = 0 gives 10/30 * 4 = 1.33 incoming and 20/30 * 4 = 2.67
  // outgoing. With c = -1 just the difference on the tangent's own side remains: 1 incoming, 3
  // outgoing.
  const auto slope = [&](float c) {
    const float w = std::fabs(c);
    const float span = tNext - tPrev;
    if (span > -kTimeEpsilon && span < kTimeEpsilon) return 0.f;
    if (incoming)
      return (0.5f * w + (1.f - w) * (tCur - tPrev) / span) *
             ((1.f - c) * (vCur - vPrev) + (1.f + c) * (vNext - vCur));
    return (0.5f * w + (1.f - w) * (tNext - tCur) / span) *
           ((1.f + c) * (vCur - vPrev) + (1.f - c) * (vNext - vCur));
  };
  float tangent = 0.f;
  if (type == kClamped) {
    const float own = incoming ? vPrev : vNext;
    const float other = incoming ? vNext : vPrev;
    const float tOther = incoming ? tNext : tPrev;
    // A clamped tangent goes flat when the value hardly differs, by less than 0.1 radian, from the
    // neighbour on its own side. The far neighbour counts just as much, but only if the other side
    // is clamped too and that neighbour lies at another time. A step from 1.0 to 1.05 is therefore
    // flat.
    const bool flat = std::fabs(vCur - own) < 0.1f ||
                      (std::fabs(vCur - other) < 0.1f && tOther != tCur && otherSide == kClamped);
    tangent = flat ? 0.f : slope(0.f);
  } else {
    // Linear uses the one-sided difference; the remaining types share the smooth slope. For a
    // stepped key the value is computed as well, but the angle cache does not read it.
    tangent = slope(type == kLinear ? -1.f : 0.f);
  }
  tangentKey.SetAngle(channel, tangent);
}

// ---- Solving against the mixed animation ----

void CAnimTrackIK_VK::SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey,
                                        const Mat4f& target, unsigned key,
                                        const std::vector<bool>& chainMask) {
  // Cleared before the checks, so an empty result tells the caller that nothing was solved.
  out.clear();
  CAnimStack* stack = GetAnimStack();
  CControllerIK* controller = GetControllerIK();
  const CKeyIK* ik = GetKeyIK(key);
  if (!stack || !controller || !ik || key >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(key);
  CAnimation* animation = stack->GetAnimation();
  const std::vector<CObject3D*> chain = ChainObjects();
  std::vector<IKBaseRefInfo> references;
  references.reserve(chain.size());
  // The references are the poses the chain has in the whole animation at the key's time, brought
  // back to local keys through each parent, not the records stored on the IK key.
  for (CObject3D* object : chain) {
    auto* parent = dynamic_cast<CObject3D*>(object->GetParent());
    const Transform parentCTT = parent ? parent->GetAnimCTT(animation, t) : Transform();
    CMRSKey local;
    object->ComputeLTKfromGTTs_GTT(local, parentCTT, object->GetAnimCTT(animation, t));
    references.push_back(IKBaseRefInfo::FromKey(local));
  }
  // The target is global: into character space.
  const CCharacter* character = controller->FindCharacter_Tmp();
  const Mat4f characterMatrix = character ? character->GetNoPoseGTT().matrix : Mat4f(1.f);
  const CMRSKey targetKey = CMRSKey::Decompose(glm::inverse(characterMatrix) * target);
  Quatf endRotation = kIdentityRotation;
  // The pole turn is passed as the difference from the reference's own pole angle: with PoleAngle
  // 0.5 and RefPoleAngle 0.2 the solver turns by 0.3.
  controller->FabrikSolve(parentKey, references, ik->PoleAngle - ik->RefPoleAngle, targetKey, out,
                          endRotation, 0, kIdentityRotation, chainMask, -1);
}

// Finds the controller key that brings the controller to the global place `gtt`. The chain is
// solved towards that place, passed through what the layer's tracks can hold, and the controller
// is put at the chain end that results. This is no mere query: the key at or before `frame` is
// written and the controller updated. When the preconditions fail, `wanted` comes back unchanged.
CMRSKey CAnimTrackIK_VK::ResolveStackMRS(const CMRSKey& wanted, const Transform& gtt, int frame) {
  CAnimStack* stack = GetAnimStack();
  CControllerIK* controller = GetControllerIK();
  const std::vector<CObject3D*> chain = ChainObjects();
  if (!stack || !controller || chain.empty() || stack->GetTimeArraySize() == 0) return wanted;
  uint32_t k = 0;
  uint32_t upper = 0;
  bool outside = false;
  stack->FrameToKeyIndex(frame, k, upper, outside);
  if (!GetKeyIK(k)) return wanted;
  // From here poses are read at the time of key k, even when `frame` lies between two keys;
  // `frame` itself is passed on to the chain tracks.
  const int t = stack->Time(k);
  CAnimation* animation = stack->GetAnimation();

  CMRSKey parentKey;
  // Carries the global place of the last object handled. The chain must be walked from root to
  // leaf, since each object is placed on the result of the one before it.
  Transform running;
  if (auto* parent = dynamic_cast<CObject3D*>(chain[0]->GetParent())) {
    parentKey = CMRSKey::Decompose(parent->GetAnimCTT(animation, t).matrix);
    running = parent->GetPartiallyMixedCTT(stack, t);
  }
  std::vector<CMRSKey> solved;
  SolvedMixedString(solved, parentKey, gtt.matrix, k, ChainMask());

  // The solved chain as this layer can hold it: each object's key resolved through the layers and
  // spaces of its own track, and the chain's end where those keys put it.
  std::vector<CMRSKey> newLTK(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    CObject3D* object = chain[i];
    auto* track = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
    if (track && i < solved.size()) {
      const CMRSKey base = StackBaseKey(*object, stack);
      CMRSKey relative;
      CMRSKey::ComputeKey(relative, solved[i], base, TrackTypeMRS::AllTracksMRS);
      // The solved key is made relative to the base, resolved by the object's own track, and
      // composed with the base again, which gives the local key that the layer will really
      // produce.
      newLTK[i].Compose(base, track->ResolveStackMRS(relative, Transform(), frame));
    } else {
      // Without a track in this layer the object stays where the layer has it.
      newLTK[i] = object->GetLTK(stack, k);
    }
    Transform next;
    object->ComputeGTTfromGTTs_LTK(next, running, newLTK[i]);
    running = next;
  }
  Mat4f matrix = running.matrix;
  LeafToController(matrix, k);
  CMRSKey result;
  // The global matrix is first brought into the controller's space at time t and then made
  // relative to the controller's base key, the form in which the layer's keys are held.
  CMRSKey::ComputeKey(result, glm::inverse(TargetSpaceCTM(*controller, stack, t)) * matrix,
                      StackBaseKey(*controller, stack), TrackTypeMRS::AllTracksMRS);
  {
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(k);
    GetKeyIK(k)->SetMRS(result);
  }
  // The new key has to take effect before `reached` looks at where the controller is rendered.
  controller->SubUpdate(this, true);

  // Adds up the joint offsets from the second object on; the first object's offset places the
  // chain on its parent and is no part of its reach.
  float length = 0.f;
  for (size_t i = 1; i < chain.size(); ++i) length += glm::length(chain[i]->GetUsefulLTK().GetTranslation());
  const auto reached = [&]() {
    const Transform render = controller->GetAnimTransformRender(animation, t);
    // The distance is judged against the chain length, so the test does not depend on the
    // character's size. The factors amount to one hundredth of the length: a chain of length 50
    // accepts a miss of less than 0.5.
    const float ratio = 0.001f * glm::length(render.matrix[3] - gtt.matrix[3]) / length;
    return ratio > -1e-5f && ratio < 1e-5f;
  };
  if (reached()) return result;

  // The controller could not get there from the key's reference: the reference is re-posed on the
  // solved chain, and kept only when the controller then gets there.
  CKeyIK before(*GetKeyIK(k));
  {
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(k);
    CKeyIK* key = GetKeyIK(k);
    // The new reference is a chain that already contains the pole turn. Making both angles equal
    // brings their difference to zero, so the turn is not applied twice.
    key->RefPoleAngle = key->PoleAngle;
    if (key->RefArray.size() < chain.size()) key->RefArray.resize(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      IKBaseRefInfo record = IKBaseRefInfo::FromKey(newLTK[i]);
      // Rotation and translation come from the resolved chain, while the scale stays the one the
      // layer holds for the object.
      record.Scale = chain[i]->GetLTK(stack, k).GetScale();
      key->RefArray[i] = record;
    }
    key->SetMRS(result);
  }
  controller->SubUpdate(this, true);
  if (reached()) {
    SetKeyUpdateRequest(k, 0x100);
    return result;
  }
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(k);
  CKeyIK* key = GetKeyIK(k);
  // Just the reference goes back to its earlier state; the controller key written above stays, and
  // it is what the method returns in either case.
  key->RefArray = before.RefArray;
  for (IKBaseRefInfo& record : key->RefArray) record.Translation.w = 1.f;
  key->RefPoleAngle = before.RefPoleAngle;
  return result;
}

// ---- Curve editor ----

void CAnimTrackIK_VK::ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask,
                                                       std::vector<float>& curve,
                                                       std::vector<float>& inTangents,
                                                       std::vector<float>& outTangents) {
  // The number of channels asked for is also the width of a row in the three output arrays.
  const size_t nc = std::bitset<32>(channelMask).count();
  const unsigned mrsMask = channelMask & TrackTypeMRS::AllTracksMRS;
  std::vector<unsigned> angles;
  for (unsigned channel : AngleChannels())
    if (channelMask & (1u << channel)) angles.push_back(channel);
  // The outputs are emptied before the early return, so a missing layer or an empty mask gives
  // empty arrays rather than old values.
  curve.clear();
  inTangents.clear();
  outTangents.clear();
  if (!stack || nc == 0) return;
  const FrameList<CMRSKey>* cache = GetCache(stack);
  const size_t frames = cache ? cache->values.size() : 0;
  // One row per frame, the move, rotate and scale values first and the angles after them. With
  // three such channels and the pole angle a row has 4 floats, so frame 2 starts at index 8 and
  // its angle is at 11.
  curve.assign(nc * frames, 0.f);
  for (size_t i = 0; i < frames; ++i) {
    float* p = curve.data() + i * nc;
    // The angles are written at p right after this call, so the layout relies on the call moving p
    // past the values it wrote.
    cache->values[i].ConvertToChannelValues(mrsMask, p);
    for (unsigned channel : angles) *p++ = GetInterpolAngle(static_cast<int>(i), channel) * kRadToDeg;
  }
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  const size_t keys = static_cast<size_t>(std::max(0, stack->GetNbKeysConsideringLoop()));
  inTangents.assign(nc * keys, 0.f);
  outTangents.assign(nc * keys, 0.f);
  // Both tangent lists are brought up to date once, ahead of the loop that reads them.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  for (size_t i = 0; i < keys; ++i) {
    for (bool incoming : {false, true}) {
      const CKeyMRS* tangent =
          incoming ? GetTInKey(static_cast<uint32_t>(i)) : GetTOutKey(static_cast<uint32_t>(i));
      // A key without a tangent keeps the zeros of its row, so the rows still line up with the
      // keys.
      if (!tangent) continue;
      float* p = (incoming ? inTangents : outTangents).data() + i * nc;
      tangent->GetMRS().ConvertToChannelValues(mrsMask, p);
      const auto* ik = dynamic_cast<const CKeyIK*>(tangent);
      for (unsigned channel : angles) *p++ = (ik ? AngleOf(*ik, channel) : 0.f) * kRadToDeg;
    }
  }
}

// ---- Bake ----

void CAnimTrackIK_VK::StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first,
                                          unsigned count, bool& created) {
  if (!created) {
    // The container is made here, with room for angles, before the base class runs; `created`
    // tells the base that it exists. The caller receives the raw pointer through `infos`.
    infos = new BakeInfosIK;
    created = true;
  }
  CAnimTrackController3D_IK_RF::StoreInfoBeforeBake(stack, infos, first, count, created);
  auto* samples = dynamic_cast<BakeInfosIK*>(infos);
  // A container of another kind, made by someone else, still gets the base class's samples but no
  // angles.
  if (!samples) return;
  const int start = static_cast<int>(first);
  for (unsigned i = 0; i < count; ++i) {
    // The sum is formed in 64 bits because adding an unsigned counter to a negative int would
    // otherwise be done in unsigned arithmetic.
    const int frame = static_cast<int>(int64_t(start) + i);
    GetAnglesValuesInterpol(frame, samples->angles[frame]);
  }
}

// Gives one value per angle channel, in the order of AngleChannels; SetAnglesValues expects that
// same order when the bake writes the samples back. Channels without cached values stay 0.
void CAnimTrackIK_VK::GetAnglesValuesInterpol(int frame, std::vector<float>& values) {
  const std::vector<unsigned> channels = AngleChannels();
  values.assign(channels.size(), 0.f);
  const CAnimStack* stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) return;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (!(TrackTypeIK_RF::AllTracksAngle & (1u << channels[i]))) continue;
    const std::vector<float>* cache = GetInterpolationCacheAngle(channels[i]);
    if (!cache || cache->empty()) continue;
    // Turns the frame into a cache entry with the looping of the layer taken into account. The
    // check for an empty cache above has to come first, as there would be no entry to point at.
    const int64_t entry = FrameListEntryIndex(frame, stack->Time(0), cache->size(), stack->IsLooping());
    values[i] = (*cache)[static_cast<size_t>(entry)];
  }
}

void CAnimTrackIK_VK::Bake(const BakeInfos* infos, unsigned first, unsigned count,
                           const std::vector<CAnimStackKey>& times) {
  if (const auto* samples = dynamic_cast<const BakeInfosIK*>(infos)) {
    for (unsigned i = 0; i < count && i < times.size(); ++i) {
      // Samples are stored by frame, while baked keys are counted from 0, so key i is matched
      // through its time: a key at frame 12 takes the sample of frame 12. A key without a sample
      // keeps its angle.
      const auto found = samples->angles.find(times[i].Time);
      if (found != samples->angles.end()) SetAnglesValues(static_cast<int>(i), found->second);
    }
  }
  CAnimTrackController3D_IK_RF::Bake(infos, first, count, times);
}

void CAnimTrackIK_VK::SetAnglesValues(int key, const std::vector<float>& values) {
  const std::vector<unsigned> channels = AngleChannels();
  for (size_t i = 0; i < channels.size() && i < values.size(); ++i)
    SetAngleValue(channels[i], key, values[i]);
}
