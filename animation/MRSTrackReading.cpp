#include "animation/MRSTrackReading.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "scene/Object3D.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>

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
// `fresh`: the entry holds nothing yet (no part of the inputs' counts).
void ReadInputEntry(const CAnimTrackMRS& track, const CAnimStack& stack, bool spaces, uint32_t entry,
                    MRSTangentInputs& inputs, bool fresh = false) {
  const uint32_t n = stack.GetTimeArraySize();
  const bool present = entry < track.GetKeyCount();
  const CKeyMRS* key = present ? track.GetKeyMRS(entry) : nullptr;
  if (!fresh) inputs.NoteEntry(entry, -1);
  inputs.times[entry] = stack.Time(entry);
  inputs.values[entry] = ValueOf(key);
  inputs.spaces[entry] = spaces && entry + 1 < n && key ? key->GetSpace() : nullptr;
  const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(entry) : nullptr;
  for (uint32_t c = 0; c < kChannels; ++c)
    inputs.modes[static_cast<size_t>(entry) * kChannels + c] = modes && c < modes->GetChannelCount()
                                                                   ? modes->TangentInfoChannels[c].TangentMode
                                                                   : CTangentInfo::DefaultMode;
  inputs.NoteEntry(entry, 1);
  inputs.changed[entry] = 0;
}

// Fetches the key and tangent list of a later entry than `entry` of `track`: a walk over the entries
// reads objects that lie apart in pooled storage, often not read since they were made, and would
// otherwise wait for each in turn.
void FetchEntryAhead(const CAnimTrackMRS& track, uint32_t entry) {
  constexpr uint32_t kAhead = 8;
  const CAnimTrackBase::KeyList& keyList = track.GetKeyList();
  const CAnimTrackBase::TangentInfoList& modeLists = track.GetTangentInfoArray();
  if (entry + 2 * kAhead < keyList.size()) {
    const char* key = reinterpret_cast<const char*>(keyList[entry + 2 * kAhead].Get());
    __builtin_prefetch(key);
    __builtin_prefetch(key + 64);
  }
  if (entry + 2 * kAhead < modeLists.size()) __builtin_prefetch(modeLists[entry + 2 * kAhead].Get());
  if (entry + kAhead < modeLists.size())
    if (const CTangentInfoListBase* ahead = modeLists[entry + kAhead].Get())
      __builtin_prefetch(ahead->TangentInfoChannels.data());
}

// MRSKeysOfMovedTimes(times, after), the last answer kept for the next call on the same times,
// `times` then holding the times of `after`: an edit of a layer's times brings each of its tracks
// here in turn, each with the same times of before (the layer's, as they were at the last
// computation) and after, so the layer's first track compares the gaps and the others only compare
// the times with the kept ones, and copy the kept times of after in one go.
std::vector<uint32_t> KeysOfMovedTimesForTheLayer(std::vector<int32_t>& times,
                                                  const std::vector<CAnimStackKey>& after) {
  struct Kept {
    std::vector<int32_t> before;
    std::vector<int32_t> after;
    std::vector<uint32_t> keys;
  };
  thread_local Kept kept;
  const size_t n = after.size();
  bool same = kept.before == times && kept.after.size() == n;
  if (same) {
    // Without stopping at the first difference: the comparison of one track after another mostly
    // finds none, and the loop runs without a branch per entry.
    int32_t differ = 0;
    for (size_t e = 0; e < n; ++e) differ |= kept.after[e] ^ after[e].Time;
    same = differ == 0;
  }
  if (!same) {
    kept.keys = MRSKeysOfMovedTimes(times, after);
    kept.before = times;
    kept.after.resize(n);
    for (size_t e = 0; e < n; ++e) kept.after[e] = after[e].Time;
  }
  times.assign(kept.after.begin(), kept.after.end());
  return kept.keys;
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
  // The keys beside a gap that changed, when the entries' contents are compared apart from their
  // times: keys whose neighbourhood only moved as a whole keep their tangents.
  std::vector<uint32_t> moved;
  if (fresh) {
    inputs = std::make_unique<MRSTangentInputs>();
    inputs->loop = stack.IsLooping();
    inputs->hooks = hooks != nullptr;
    // Room for a few more entries: the inputs follow the keys inserted into the layer, and a list
    // without room would be copied whole into a new allocation at the next insertion.
    const size_t room = size_t(n) + n / 16 + 4;
    inputs->times.reserve(room);
    inputs->values.reserve(room);
    inputs->spaces.reserve(room);
    inputs->changed.reserve(room);
    inputs->modes.reserve(room * kChannels);
    inputs->times.resize(n);
    inputs->values.resize(n);
    inputs->spaces.resize(n);
    inputs->changed.resize(n);
    inputs->modes.resize(static_cast<size_t>(n) * kChannels);
    for (uint32_t e = 0; e < n; ++e) {
      FetchEntryAhead(track, e);
      ReadInputEntry(track, stack, spaces, e, *inputs, true);
    }
  } else if (!inputs->rescan && spaces) {
    // Only the flagged entries are read again; the times, which lie together in the layer's array,
    // are taken as they are.
    const std::vector<CAnimStackKey>& times = stack.GetTimeArray();
    moved = KeysOfMovedTimesForTheLayer(inputs->times, times);
    for (uint32_t e = 0; e < n; ++e) differs[e] = inputs->changed[e] != 0 ? 1 : 0;
    // Mostly none or a few are flagged: whole words of flags are skipped.
    for (uint32_t e = 0; e < n;) {
      uint64_t word = 0;
      if (e + 8 <= n) std::memcpy(&word, differs.data() + e, sizeof word);
      if (e + 8 <= n && word == 0) {
        e += 8;
        continue;
      }
      if (differs[e]) ReadInputEntry(track, stack, spaces, e, *inputs);
      ++e;
    }
  } else {
    // Each entry is compared with the one kept, which a differing entry replaces. The keys and
    // their tangent lists lie apart in pooled storage: those of later entries are fetched ahead, so
    // that the walk is not one cache miss after another.
    moved = KeysOfMovedTimesForTheLayer(inputs->times, stack.GetTimeArray());
    for (uint32_t e = 0; e < n; ++e) {
      FetchEntryAhead(track, e);
      const bool flagged = inputs->changed[e] != 0;
      const int32_t time = stack.Time(e);
      const bool present = e < track.GetKeyCount();
      const CKeyMRS* key = present ? track.GetKeyMRS(e) : nullptr;
      const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(e) : nullptr;
      bool same = !flagged && (spaces && e + 1 < n && key ? key->GetSpace() : nullptr) == inputs->spaces[e];
      if (same) same = MRSSameBits(ValueOf(key), inputs->values[e]);
      for (uint32_t c = 0; c < kChannels && same; ++c)
        same = (modes && c < modes->GetChannelCount()
                    ? modes->TangentInfoChannels[c].TangentMode
                    : CTangentInfo::DefaultMode) == inputs->modes[static_cast<size_t>(e) * kChannels + c];
      differs[e] = !same;
      if (!same)
        ReadInputEntry(track, stack, spaces, e, *inputs);
      else
        inputs->times[e] = time;
    }
  }
  // Without a key per entry the spaces are all read as null: the next computation compares
  // everything again, as the spaces come back with the keys.
  inputs->rescan = !spaces;
  if (fresh) {
    // Every entry is new, so every key is listed (as MRSKeysOfChangedEntries lists them when all
    // differ), without gathering each key from three entries and sorting them: a new track of a
    // thousand keys would sort three thousand.
    keys.resize(n >= 2 ? n - 1 : 0);
    std::iota(keys.begin(), keys.end(), 0u);
  } else {
    keys = MRSKeysOfChangedEntries(*inputs, differs);
  }
  if (keys.empty()) {
    keys.swap(moved);
  } else if (!moved.empty()) {
    std::vector<uint32_t> both;
    both.reserve(keys.size() + moved.size());
    std::set_union(keys.begin(), keys.end(), moved.begin(), moved.end(), std::back_inserter(both));
    keys.swap(both);
  }
  // One more for the closing entry, which the caller appends.
  keys.reserve(keys.size() + 1);
  in.reserve(keys.size() + 1);
  out.reserve(keys.size() + 1);
  // The stored tangents are read only for keys with a Custom side, the one kind of side that keeps
  // them, or an automatic IK side, which the target may resolve to Custom: every other side is
  // written whole.
  auto keeps = [](uint32_t type) { return type == CTangentInfo::Custom || type == CTangentInfo::AutoIK; };
  // Most tracks have no such side at all: their keys are not searched.
  const bool anyKept = inputs->customWords != 0 || inputs->autoIKWords != 0;
  if (!anyKept) {
    in.assign(keys.size(), CMRSKey());
    out.assign(keys.size(), CMRSKey());
  } else {
    for (uint32_t k : keys) {
      bool custom = false;
      for (uint32_t c = 0; c < kChannels && !custom; ++c) {
        const uint32_t mode = inputs->modes[static_cast<size_t>(k) * kChannels + c];
        custom = keeps(mode & CTangentInfo::InMask) || keeps((mode & CTangentInfo::OutMask) >> 4);
      }
      const bool present = custom && k < track.GetKeyCount();
      in.push_back(present ? ValueOf(track.GetTInKey(k)) : CMRSKey());
      out.push_back(present ? ValueOf(track.GetTOutKey(k)) : CMRSKey());
    }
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

namespace {

// Below this many entries a frame is evaluated from every key.
constexpr uint32_t kLocalEvaluationEntries = 16;

// Evaluation inputs of n entries that hold the identity values, no space, the default modes and
// flat tangents everywhere but in the entries one evaluation filled (Fill), which it puts back
// (Clear): a frame read from a long track reads and recomputes only the keys around its segment.
struct LocalTrackData {
  MRSTrackData data;
  std::vector<uint32_t> filled;

  // Sizes the lists for `n` entries and `spaces` key spaces (none when 0), all at their defaults.
  void Prepare(uint32_t n, size_t spaces) {
    if (data.values.size() != n) {
      data.values.assign(n, CMRSKey());
      data.tangentsIn.assign(n, CMRSKey());
      data.tangentsOut.assign(n, CMRSKey());
      data.modes.assign(static_cast<size_t>(n) * kChannels, CTangentInfo::DefaultMode);
    }
    if (data.spaces.size() != spaces) data.spaces.assign(spaces, nullptr);
  }
  // Entry `entry` of `track` as ReadMRSTrackData reads it (the track has a key per entry).
  void Fill(const CAnimTrackMRS& track, uint32_t entry) {
    const CKeyMRS* key = track.GetKeyMRS(entry);
    data.values[entry] = ValueOf(key);
    data.tangentsIn[entry] = ValueOf(track.GetTInKey(entry));
    data.tangentsOut[entry] = ValueOf(track.GetTOutKey(entry));
    const CTangentInfoListBase* modes = track.GetTangentInfoList(entry);
    for (uint32_t c = 0; c < kChannels; ++c)
      data.modes[static_cast<size_t>(entry) * kChannels + c] = modes && c < modes->GetChannelCount()
                                                                   ? modes->TangentInfoChannels[c].TangentMode
                                                                   : CTangentInfo::DefaultMode;
    if (entry < data.spaces.size()) data.spaces[entry] = key ? key->GetSpace() : nullptr;
    filled.push_back(entry);
  }
  void Clear() {
    const uint32_t n = static_cast<uint32_t>(data.values.size());
    if (n > 0) filled.push_back(n - 1);  // the closing entry takes key 0's tangents
    for (uint32_t entry : filled) {
      data.values[entry] = CMRSKey();
      data.tangentsIn[entry] = CMRSKey();
      data.tangentsOut[entry] = CMRSKey();
      std::fill_n(data.modes.begin() + static_cast<std::ptrdiff_t>(entry) * kChannels, kChannels,
                  CTangentInfo::DefaultMode);
      if (entry < data.spaces.size()) data.spaces[entry] = nullptr;
    }
    filled.clear();
  }
};

// EvaluateMRSTrackEntry for a layer of at least kLocalEvaluationEntries entries and a track with a
// key per entry, reading only the keys around the entry's segment into `local`. The walk over the
// frames (EvaluateMRSFrameEntry) finds the segment from the times alone and reads the values,
// spaces, modes and tangents of the segment's two keys only; their tangents read their neighbours;
// a looping layer's segments across the loop read the first keys and the last ones.
CMRSKey EvaluateEntryLocally(const CAnimTrackMRS& track, const CAnimStack& stack, int frames, int64_t entry,
                             LocalTrackData& local) {
  const uint32_t n = stack.GetTimeArraySize();
  MRSTrackData& data = local.data;
  // The tracks of a layer read the same times one after the other: they are copied only when one
  // differs from those of the last call (the evaluation reads the entries' times alone).
  const std::vector<CAnimStackKey>& times = stack.GetTimeArray();
  bool sameTimes = data.times.size() == times.size();
  for (size_t e = 0; sameTimes && e < times.size(); ++e) sameTimes = data.times[e].Time == times[e].Time;
  if (!sameTimes) data.times = times;
  data.loop = stack.IsLooping();
  local.Prepare(n, track.GetKeyCount() - 1);
  // The key whose time is the last at or before the entry's frame.
  const int64_t frame = int64_t(data.times[0].Time) + entry;
  const auto after = std::upper_bound(data.times.begin(), data.times.end(), frame,
                                      [](int64_t time, const CAnimStackKey& key) { return time < key.Time; });
  const int64_t last = int64_t(n) - 2;
  const int64_t at = std::min<int64_t>(std::max<int64_t>((after - data.times.begin()) - 1, 0), last);
  // Keys at..at + 1 or their neighbours make the segment; their tangents read one more key on each
  // side; across the loop, keys 0 and 1 and n - 2 and its neighbours.
  std::vector<uint32_t> keys;
  for (int64_t k = at - 2; k <= at + 2; ++k)
    if (k >= 0 && k <= last) keys.push_back(static_cast<uint32_t>(k));
  for (int64_t k : {int64_t(0), int64_t(1), last - 1, last})
    if (k >= 0 && k <= last && (k < at - 2 || k > at + 2)) keys.push_back(static_cast<uint32_t>(k));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<uint8_t> read(n, 0);
  for (uint32_t k : keys)
    for (int64_t e = int64_t(k) - 1; e <= int64_t(k) + 1; ++e)
      if (e >= 0 && e < int64_t(n) && !read[static_cast<size_t>(e)]) {
        read[static_cast<size_t>(e)] = 1;
        local.Fill(track, static_cast<uint32_t>(e));
      }
  // The borders of the bordered key list: key n - 2 before key 0 in a looping layer.
  for (int64_t e : {int64_t(0), last})
    if (e >= 0 && !read[static_cast<size_t>(e)]) {
      read[static_cast<size_t>(e)] = 1;
      local.Fill(track, static_cast<uint32_t>(e));
    }
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangentsOfKeys(data, hooks.get(), keys);
  const CMRSKey value = EvaluateMRSFrameEntry(frames, data, hooks.get(), entry);
  local.Clear();
  return value;
}

}  // namespace

CMRSKey EvaluateMRSTrackEntry(const CAnimTrackMRS& track, const CAnimStack& stack, int frames,
                              int64_t entry) {
  // A frame copied into a key evaluates every track of a layer in turn, one entry each: the inputs
  // are read into buffers kept from one call to the next, since allocating and freeing inputs of a
  // thousand keys per track cost more than the evaluation. A call made while the buffers are in use
  // (through the hooks) reads into buffers of its own.
  thread_local MRSTrackData kept;
  thread_local LocalTrackData local;
  thread_local bool inUse = false;
  const uint32_t n = stack.GetTimeArraySize();
  if (!inUse && n >= kLocalEvaluationEntries && track.GetKeyCount() >= n && entry >= 0 && entry < frames) {
    inUse = true;
    const CMRSKey value = EvaluateEntryLocally(track, stack, frames, entry, local);
    inUse = false;
    return value;
  }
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
