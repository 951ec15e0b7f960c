#include "animation/MRSTrackReading.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "scene/Object3D.h"

#include <memory>

namespace {

constexpr uint32_t kChannels = 9;

CMRSKey ValueOf(const CKeyMRS* key) {
  return key ? key->GetMRS() : CMRSKey();
}

}  // namespace

void TrackTargetHooks::ConvertKeyToNewSpace(CMRSKey& key, int keyIndex, CObject3D* newSpace,
                                            CObject3D* oldSpace) const {
  // The conversion reads the layer and writes only `key`.
  CAnimation::ConvertKeyToNewSpace(key, _track.GetTarget(), const_cast<CAnimStack*>(&_stack), keyIndex,
                                   newSpace, oldSpace);
}

uint32_t TrackTargetHooks::GetAutoIKTangentType(int key) const {
  const int type = _track.GetTarget()->GetTangentType(const_cast<CAnimTrackMRS*>(&_track),
                                                      static_cast<unsigned>(key), CTangentInfo::AutoIK);
  return type == CTangentInfo::AutoIK ? CTangentInfo::Spline : static_cast<uint32_t>(type);
}

namespace {

// ReadMRSTrackData into `data`, whose buffers are reused.
void ReadMRSTrackDataInto(const CAnimTrackMRS& track, const CAnimStack& stack, MRSTrackData& data) {
  data.times = stack.GetTimeArray();
  data.loop = stack.IsLooping();
  data.values.clear();
  data.spaces.clear();
  data.modes.clear();
  data.tangentsIn.clear();
  data.tangentsOut.clear();
  const uint32_t n = static_cast<uint32_t>(data.times.size());
  data.values.reserve(n);
  data.tangentsIn.reserve(n);
  data.tangentsOut.reserve(n);
  data.modes.reserve(static_cast<size_t>(n) * kChannels);
  for (uint32_t k = 0; k < n; ++k) {
    const bool present = k < track.GetKeyCount();
    data.values.push_back(present ? ValueOf(track.GetKeyMRS(k)) : CMRSKey());
    data.tangentsIn.push_back(present ? ValueOf(track.GetTInKey(k)) : CMRSKey());
    data.tangentsOut.push_back(present ? ValueOf(track.GetTOutKey(k)) : CMRSKey());
    const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(k) : nullptr;
    for (uint32_t c = 0; c < kChannels; ++c)
      data.modes.push_back(modes && c < modes->GetChannelCount() ? modes->TangentInfoChannels[c].TangentMode
                                                                 : CTangentInfo::DefaultMode);
  }
  if (n > 0 && track.GetKeyCount() >= n) track.GetSpaceByKeyIndexArray(data.spaces);
}

}  // namespace

MRSTrackData ReadMRSTrackData(const CAnimTrackMRS& track, const CAnimStack& stack) {
  MRSTrackData data;
  ReadMRSTrackDataInto(track, stack, data);
  return data;
}

namespace {

std::unique_ptr<TrackTargetHooks> HooksFor(const CAnimTrackMRS& track, const CAnimStack& stack) {
  if (!track.GetTarget() || !dynamic_cast<const CAnimation*>(stack.GetParent())) return nullptr;
  return std::make_unique<TrackTargetHooks>(track, stack);
}

}  // namespace

MRSTrackData ReadMRSTrackDataWithTangents(const CAnimTrackMRS& track, const CAnimStack& stack) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangents(data, hooks.get());
  return data;
}

namespace {

// Entry `entry` of the inputs of `track` in `stack` as ReadMRSTrackData reads them, into entry
// `entry` of `inputs` (whose vectors hold n entries): time, value, space (of keys 0 to n - 2, when
// the track has a key per entry) and mode words.
void ReadInputEntry(const CAnimTrackMRS& track, const CAnimStack& stack, bool spaces, uint32_t entry,
                    MRSTangentInputs& inputs) {
  const uint32_t n = stack.GetTimeArraySize();
  const bool present = entry < track.GetKeyCount();
  const CKeyMRS* key = present ? track.GetKeyMRS(entry) : nullptr;
  inputs.times[entry] = stack.Time(entry);
  inputs.values[entry] = ValueOf(key);
  inputs.spaces[entry] = spaces && entry + 1 < n && key ? key->GetSpace() : nullptr;
  const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(entry) : nullptr;
  for (uint32_t c = 0; c < kChannels; ++c)
    inputs.modes[static_cast<size_t>(entry) * kChannels + c] = modes && c < modes->GetChannelCount()
                                                                   ? modes->TangentInfoChannels[c].TangentMode
                                                                   : CTangentInfo::DefaultMode;
  inputs.changed[entry] = 0;
}

}  // namespace

void RecomputeMRSTrackTangents(const CAnimTrackMRS& track, const CAnimStack& stack,
                               std::unique_ptr<MRSTangentInputs>& inputs, std::vector<uint32_t>& keys,
                               std::vector<CMRSKey>& in, std::vector<CMRSKey>& out) {
  keys.clear();
  in.clear();
  out.clear();
  const uint32_t n = stack.GetTimeArraySize();
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  const bool spaces = n > 0 && track.GetKeyCount() >= n;
  const bool fresh = !inputs || inputs->times.size() != n || inputs->values.size() != n ||
                     inputs->spaces.size() != n || inputs->changed.size() != n ||
                     inputs->modes.size() != static_cast<size_t>(n) * kChannels ||
                     inputs->loop != stack.IsLooping() || inputs->hooks != (hooks != nullptr);
  std::vector<uint8_t> differs(n, 1);
  if (fresh) {
    inputs = std::make_unique<MRSTangentInputs>();
    inputs->loop = stack.IsLooping();
    inputs->hooks = hooks != nullptr;
    inputs->times.resize(n);
    inputs->values.resize(n);
    inputs->spaces.resize(n);
    inputs->changed.resize(n);
    inputs->modes.resize(static_cast<size_t>(n) * kChannels);
    for (uint32_t e = 0; e < n; ++e) ReadInputEntry(track, stack, spaces, e, *inputs);
  } else {
    // Each entry is compared with the one kept, which a differing entry replaces. The keys and
    // their tangent lists lie apart in pooled storage: those of later entries are fetched ahead, so
    // that the walk is not one cache miss after another.
    const CAnimTrackBase::KeyList& keyList = track.GetKeyList();
    const CAnimTrackBase::TangentInfoList& modeLists = track.GetTangentInfoArray();
    constexpr uint32_t kAhead = 8;
    for (uint32_t e = 0; e < n; ++e) {
      if (e + 2 * kAhead < keyList.size()) {
        const char* key = reinterpret_cast<const char*>(keyList[e + 2 * kAhead].Get());
        __builtin_prefetch(key);
        __builtin_prefetch(key + 64);
      }
      if (e + 2 * kAhead < modeLists.size()) __builtin_prefetch(modeLists[e + 2 * kAhead].Get());
      if (e + kAhead < modeLists.size())
        if (const CTangentInfoListBase* ahead = modeLists[e + kAhead].Get())
          __builtin_prefetch(ahead->TangentInfoChannels.data());
      const bool flagged = inputs->changed[e] != 0;
      const int32_t time = stack.Time(e);
      const bool present = e < track.GetKeyCount();
      const CKeyMRS* key = present ? track.GetKeyMRS(e) : nullptr;
      const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(e) : nullptr;
      bool same = !flagged && time == inputs->times[e] &&
                  (spaces && e + 1 < n && key ? key->GetSpace() : nullptr) == inputs->spaces[e];
      if (same) same = MRSSameBits(ValueOf(key), inputs->values[e]);
      for (uint32_t c = 0; c < kChannels && same; ++c)
        same = (modes && c < modes->GetChannelCount()
                    ? modes->TangentInfoChannels[c].TangentMode
                    : CTangentInfo::DefaultMode) == inputs->modes[static_cast<size_t>(e) * kChannels + c];
      differs[e] = !same;
      if (!same) ReadInputEntry(track, stack, spaces, e, *inputs);
    }
  }
  keys = MRSKeysOfChangedEntries(*inputs, differs);
  for (uint32_t k : keys) {
    const bool present = k < track.GetKeyCount();
    in.push_back(present ? ValueOf(track.GetTInKey(k)) : CMRSKey());
    out.push_back(present ? ValueOf(track.GetTOutKey(k)) : CMRSKey());
  }
  ComputeMRSTangentsFromInputs(*inputs, stack.GetTimeArray(), hooks.get(), keys, in, out);
}

std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameList(const CAnimTrackMRS& track,
                                                           const CAnimStack& stack, int frames) {
  const MRSTrackData data = ReadMRSTrackDataWithTangents(track, stack);
  return BuildMRSFrameList(frames, data, HooksFor(track, stack).get());
}

std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameWindow(const CAnimTrackMRS& track,
                                                             const CAnimStack& stack,
                                                             const MRSTrackData& data, int frames,
                                                             int64_t first, int count) {
  return BuildMRSFrameWindow(frames, data, HooksFor(track, stack).get(), first, count);
}

CMRSKey EvaluateMRSTrackAt(const CAnimTrackMRS& track, const CAnimStack& stack, int frame) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  if (data.values.empty()) return CMRSKey();
  const int frames = MRSFrameCount(data.times, data.loop);
  if (frames <= 0) return data.values[0];
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangents(data, hooks.get());
  return EvaluateMRSFrameEntry(
      frames, data, hooks.get(),
      FrameListEntryIndex(frame, data.times[0].Time, static_cast<size_t>(frames), data.loop));
}

CMRSKey EvaluateMRSTrackEntry(const CAnimTrackMRS& track, const CAnimStack& stack, int frames,
                              int64_t entry) {
  // A frame copied into a key evaluates every track of a layer in turn, one entry each: the inputs
  // are read into buffers kept from one call to the next, since allocating and freeing inputs of a
  // thousand keys per track cost more than the evaluation. A call made while the buffers are in use
  // (through the hooks) reads into buffers of its own.
  thread_local MRSTrackData kept;
  thread_local bool inUse = false;
  MRSTrackData own;
  MRSTrackData& data = inUse ? own : kept;
  const bool first = !inUse;
  inUse = true;
  ReadMRSTrackDataInto(track, stack, data);
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangents(data, hooks.get());
  const CMRSKey value = EvaluateMRSFrameEntry(frames, data, hooks.get(), entry);
  if (first) inUse = false;
  return value;
}
