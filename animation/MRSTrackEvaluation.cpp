#include "animation/MRSTrackEvaluation.h"

#include "animation/AnimStackKey.h"
#include "animation/KeyIndexRules.h"
#include "animation/KeyReader.h"
#include "animation/TangentInfo.h"
#include "scene/KeyAdapterBase.h"
#include "scene/MRSKeyTangents.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kChannels = 9;
// The channel groups of a key: translation x, y, z, the rotation, scale x, y, z.
constexpr size_t kGroups = 7;
// Below this distance a Clamped key counts as level with its neighbour.
constexpr float kClampedDistance = 0.1f;

// The index of the first channel of each adapter, in CMRSKey::AdaptersList order. Counted again
// only when the list differs from the one last counted on this thread: every track's tangent
// recompute and frame read asks for it.
const std::vector<uint32_t>& FirstChannels() {
  thread_local std::vector<CKeyAdapterBase*> counted;
  thread_local std::vector<uint32_t> first;
  if (counted == CMRSKey::AdaptersList) return first;
  counted = CMRSKey::AdaptersList;
  first.clear();
  uint32_t c = 0;
  for (const CKeyAdapterBase* adapter : counted) {
    first.push_back(c);
    c += static_cast<uint32_t>(std::bitset<32>(adapter->GetMask()).count());
  }
  return first;
}

uint32_t ResolveAutoIK(uint32_t type, int key, const MRSTrackHooks* hooks) {
  if (type != CTangentInfo::AutoIK) return type;
  return hooks ? hooks->GetAutoIKTangentType(key) : CTangentInfo::Spline;
}

float Continuity(uint32_t type) {
  return type == CTangentInfo::Linear ? -1.f : 0.f;
}

CObject3D* SpaceOf(const MRSTrackData& data, uint32_t key) {
  return key < data.spaces.size() ? data.spaces[key] : nullptr;
}

}  // namespace

uint32_t MRSTangentOutType(const MRSTrackData& data, uint32_t key, uint32_t channel) {
  const size_t at = static_cast<size_t>(key) * kChannels + channel;
  return at < data.modes.size() ? (data.modes[at] & CTangentInfo::OutMask) >> 4 : 0;
}

int MRSFrameCount(const std::vector<CAnimStackKey>& times, bool loop) {
  const size_t n = times.size();
  if (n < 3) return n == 2 ? 1 : 0;
  const int64_t frames = static_cast<int64_t>(times[n - 2 + (loop ? 1 : 0)].Time) - times[0].Time + 1;
  return frames > 0 ? static_cast<int>(std::min<int64_t>(frames, INT32_MAX)) : 0;
}

namespace {

// What a walk over a track's keys carries from one key to the next: the rotation's last segment
// logarithm, and the sides of the last key whose sides depend on its mode words alone (no Clamped
// nor automatic IK type), which the next key with the same words takes as they are.
struct KeyWalkMemo {
  CQuatSegmentLogMemo log;
  bool sidesKept = false;
  uint32_t words[kGroups] = {};
  CMRSTangentSide in[kGroups];
  CMRSTangentSide out[kGroups];
};

bool DependsOnMoreThanItsWord(uint32_t mode) {
  const uint32_t in = mode & CTangentInfo::InMask;
  const uint32_t out = (mode & CTangentInfo::OutMask) >> 4;
  return in == CTangentInfo::Clamped || in == CTangentInfo::AutoIK || out == CTangentInfo::Clamped ||
         out == CTangentInfo::AutoIK;
}

// The tangents of key k (0 to n - 2) whose neighbours p at tp and x at tn lie in the key's own space
// (c at tc), so that both sides read the same neighbours and times, from the mode words (9 per
// entry): `in` and `out` hold the stored tangents (kept on Custom sides) and take the result. Both
// tangents are computed in one call, the rotation's segment logarithms shared between them and,
// through `memo`, with the key before.
void ComputeKeyTangentsInOneSpace(int tp, int tc, int tn, const CMRSKey& p, const CMRSKey& c, const CMRSKey& x,
                                  const std::vector<uint32_t>& modes, const std::vector<uint32_t>& first, int k,
                                  const MRSTrackHooks* hooks, CMRSKey& in, CMRSKey& out, KeyWalkMemo& memo) {
  uint32_t words[kGroups];
  bool same = memo.sidesKept;
  for (size_t a = 0; a < kGroups; ++a) {
    const size_t at = static_cast<size_t>(k) * kChannels + first[a];
    words[a] = at < modes.size() ? modes[at] : CTangentInfo::DefaultMode;
    same = same && words[a] == memo.words[a];
  }
  if (!same) {
    bool kept = true;
    for (size_t a = 0; a < kGroups; ++a) {
      const CKeyAdapterBase& adapter = *CMRSKey::AdaptersList[a];
      const uint32_t mode = words[a];
      kept = kept && !DependsOnMoreThanItsWord(mode);
      const uint32_t outType = ResolveAutoIK((mode & CTangentInfo::OutMask) >> 4, k, hooks);
      const uint32_t inType = ResolveAutoIK(mode & CTangentInfo::InMask, k, hooks);
      if (outType == CTangentInfo::Custom) {
        memo.out[a].kind = CMRSTangentSide::Keep;
      } else {
        const bool flat =
            outType == CTangentInfo::Clamped &&
            (adapter.Distance(c, x) < kClampedDistance ||
             (inType == CTangentInfo::Clamped && tc != tp && adapter.Distance(c, p) < kClampedDistance));
        memo.out[a].kind = flat ? CMRSTangentSide::Flat : CMRSTangentSide::Compute;
        memo.out[a].continuity = Continuity(outType);
      }
      if (inType == CTangentInfo::Custom) {
        memo.in[a].kind = CMRSTangentSide::Keep;
      } else {
        const bool flat =
            inType == CTangentInfo::Clamped &&
            (adapter.Distance(p, c) < kClampedDistance ||
             (outType == CTangentInfo::Clamped && tc != tn && adapter.Distance(c, x) < kClampedDistance));
        memo.in[a].kind = flat ? CMRSTangentSide::Flat : CMRSTangentSide::Compute;
        memo.in[a].continuity = Continuity(inType);
      }
    }
    memo.sidesKept = kept;
    std::copy(words, words + kGroups, memo.words);
  }
  ComputeMRSKeyTangentsBothSides(p, c, x, static_cast<float>(tp), static_cast<float>(tc), static_cast<float>(tn),
                                 memo.in, memo.out, in, out, &memo.log);
}

// Whether ComputeKeyTangentsInOneSpace serves the keys (the adapters are the seven channel groups).
bool OneCallPerKey() {
  return CMRSKey::AdaptersReady && CMRSKey::AdaptersList.size() == kGroups;
}

// The tangents of key k (0 to n - 2) from the reader over the keys with borders and the mode words
// (9 per entry): `in` and `out` hold the stored tangents (kept on Custom sides) and take the result.
// Where the key and both neighbours lie in one space, ComputeKeyTangentsInOneSpace computes them.
void ComputeKeyTangents(const KeyMRSReaderConsideringSpaces& reader, const std::vector<uint32_t>& modes,
                        const std::vector<uint32_t>& first, int k, const MRSTrackHooks* hooks, CMRSKey& in,
                        CMRSKey& out, KeyWalkMemo& memo) {
  {
    int tp, tc, tn;
    const CMRSKey *p, *c, *x;
    if (OneCallPerKey() && reader.TimesAndValuesInOneSpace(k, tp, tc, tn, p, c, x)) {
      ComputeKeyTangentsInOneSpace(tp, tc, tn, *p, *c, *x, modes, first, k, hooks, in, out, memo);
      return;
    }
  }
  int tp, tc, tn, tpOut, tcOut, tnOut;
  CMRSKey p, c, x, pOut, cOut, xOut;
  reader.TimesAndValues(k, true, tp, tc, tn, p, c, x);
  reader.TimesAndValues(k, false, tpOut, tcOut, tnOut, pOut, cOut, xOut);
  for (size_t a = 0; a < CMRSKey::AdaptersList.size(); ++a) {
    const CKeyAdapterBase& adapter = *CMRSKey::AdaptersList[a];
    const size_t at = static_cast<size_t>(k) * kChannels + first[a];
    const uint32_t mode = at < modes.size() ? modes[at] : CTangentInfo::DefaultMode;
    const uint32_t outType = ResolveAutoIK((mode & CTangentInfo::OutMask) >> 4, k, hooks);
    const uint32_t inType = ResolveAutoIK(mode & CTangentInfo::InMask, k, hooks);
    if (outType != CTangentInfo::Custom) {
      const bool flat =
          outType == CTangentInfo::Clamped && (adapter.Distance(cOut, xOut) < kClampedDistance ||
                                               (inType == CTangentInfo::Clamped && tcOut != tpOut &&
                                                adapter.Distance(cOut, pOut) < kClampedDistance));
      if (flat)
        adapter.SetFlat(out);
      else
        adapter.ComputeTangentOut(out, pOut, cOut, xOut, static_cast<float>(tpOut), static_cast<float>(tcOut),
                                  static_cast<float>(tnOut), 0.f, Continuity(outType), 0.f);
    }
    if (inType != CTangentInfo::Custom) {
      const bool flat =
          inType == CTangentInfo::Clamped &&
          (adapter.Distance(p, c) < kClampedDistance ||
           (outType == CTangentInfo::Clamped && tc != tn && adapter.Distance(c, x) < kClampedDistance));
      if (flat)
        adapter.SetFlat(in);
      else
        adapter.ComputeTangentIn(in, p, c, x, static_cast<float>(tp), static_cast<float>(tc),
                                 static_cast<float>(tn), 0.f, Continuity(inType), 0.f);
    }
  }
}

// The computation of ComputeMRSTangents.
void ComputeTangents(MRSTrackData& data, const MRSTrackHooks* hooks) {
  const size_t n = data.times.size();
  data.tangentsIn.resize(n);
  data.tangentsOut.resize(n);
  if (n == 0 || data.values.size() < n) return;
  if (n > 1) {
    std::vector<CObject3D*> spaces(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) spaces[k] = SpaceOf(data, static_cast<uint32_t>(k));
    std::vector<SpaceKeyData> borders;
    FillKeyListWithBorders(borders, data.values, data.times, data.loop, spaces);
    const KeyMRSReaderConsideringSpaces reader(data.loop, &data.times, &borders, hooks);
    const std::vector<uint32_t>& first = FirstChannels();
    KeyWalkMemo memo;
    for (int k = 0; k + 1 < static_cast<int>(n); ++k)
      ComputeKeyTangents(reader, data.modes, first, k, hooks, data.tangentsIn[k], data.tangentsOut[k], memo);
  }
  data.tangentsIn[n - 1] = data.tangentsIn[0];
  data.tangentsOut[n - 1] = data.tangentsOut[0];
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool MRSSameBits(const CMRSKey& a, const CMRSKey& b) {
  return SameBits(a.translationX, b.translationX) && SameBits(a.translationY, b.translationY) &&
         SameBits(a.translationZ, b.translationZ) && SameBits(a.rotation.x, b.rotation.x) &&
         SameBits(a.rotation.y, b.rotation.y) && SameBits(a.rotation.z, b.rotation.z) &&
         SameBits(a.rotation.w, b.rotation.w) && SameBits(a.scaleX, b.scaleX) &&
         SameBits(a.scaleY, b.scaleY) && SameBits(a.scaleZ, b.scaleZ);
}

namespace {

bool IsAutoIK(uint32_t mode) {
  return (mode & CTangentInfo::InMask) == CTangentInfo::AutoIK ||
         ((mode & CTangentInfo::OutMask) >> 4) == CTangentInfo::AutoIK;
}

bool HasCustomSide(uint32_t mode) {
  return (mode & CTangentInfo::InMask) == CTangentInfo::Custom ||
         ((mode & CTangentInfo::OutMask) >> 4) == CTangentInfo::Custom;
}

}  // namespace

void ComputeMRSTangents(MRSTrackData& data, const MRSTrackHooks* hooks) {
  ComputeTangents(data, hooks);
}

namespace {

// Element `j` (0 to n) of the key list with borders that FillKeyListWithBorders makes from `values`,
// `times` (n >= 2 entries) and the space of each key 0 to n - 2 (`spaceOf`).
template <class SpaceOf>
SpaceKeyData BorderedKey(const std::vector<CMRSKey>& values, const std::vector<CAnimStackKey>& times,
                         bool loop, const SpaceOf& spaceOf, size_t j) {
  const size_t n = times.size();
  const size_t m = n - 1;
  size_t key = j - 1;
  if (j == 0)
    key = loop ? n - 2 : 0;
  else if (j == m + 1)
    key = loop ? 0 : m - 1;
  return {values[key], times[key].Time, spaceOf(key)};
}

// ComputeKeyTangents for keys[i] into in[i] and out[i], for each i from `begin` below `count`: the bordered
// key list is built only over each run of consecutive keys (key k reads elements k to k + 2), so that a few
// keys of a long track do not copy all of its keys.
template <class SpaceOf>
void ComputeKeyRuns(const std::vector<CMRSKey>& values, const std::vector<CAnimStackKey>& times, bool loop,
                    const SpaceOf& spaceOf, const std::vector<uint32_t>& modes, const MRSTrackHooks* hooks,
                    const std::vector<uint32_t>& keys, size_t begin, size_t count, CMRSKey* in, CMRSKey* out,
                    bool indexByKey) {
  const size_t n = times.size();
  const std::vector<uint32_t>& first = FirstChannels();
  std::vector<SpaceKeyData> window;
  KeyWalkMemo memo;
  const bool oneCall = OneCallPerKey();
  for (size_t i = begin; i < count;) {
    if (keys[i] + 1 >= n) {
      ++i;
      continue;
    }
    // A key between two keys (neither border) whose neighbours share its space reads them where
    // they lie, without a bordered copy: its times are the entries' own.
    const size_t key = keys[i];
    if (key >= 1 && key + 3 <= n && oneCall && spaceOf(key - 1) == spaceOf(key) &&
        spaceOf(key + 1) == spaceOf(key)) {
      const size_t at = indexByKey ? key : i;
      ComputeKeyTangentsInOneSpace(times[key - 1].Time, times[key].Time, times[key + 1].Time, values[key - 1],
                                   values[key], values[key + 1], modes, first, static_cast<int>(key), hooks,
                                   in[at], out[at], memo);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < count && keys[end] == keys[end - 1] + 1 && keys[end] + 1 < n) ++end;
    const size_t from = keys[i];
    const size_t to = keys[end - 1] + 2;
    window.clear();
    window.reserve(to - from + 1);
    for (size_t j = from; j <= to; ++j) window.push_back(BorderedKey(values, times, loop, spaceOf, j));
    const KeyMRSReaderConsideringSpaces reader(loop, &times, &window, hooks, static_cast<int>(from));
    for (; i < end; ++i) {
      const size_t at = indexByKey ? keys[i] : i;
      ComputeKeyTangents(reader, modes, first, static_cast<int>(keys[i]), hooks, in[at], out[at], memo);
    }
  }
}

}  // namespace

void ComputeMRSTangentsOfKeys(MRSTrackData& data, const MRSTrackHooks* hooks,
                              const std::vector<uint32_t>& keys) {
  const size_t n = data.times.size();
  if (n < 2 || data.values.size() < n || data.tangentsIn.size() < n || data.tangentsOut.size() < n) return;
  ComputeKeyRuns(
      data.values, data.times, data.loop,
      [&data](size_t key) { return SpaceOf(data, static_cast<uint32_t>(key)); }, data.modes, hooks, keys, 0,
      keys.size(), data.tangentsIn.data(), data.tangentsOut.data(), true);
  if (std::find(keys.begin(), keys.end(), 0u) != keys.end()) {
    data.tangentsIn[n - 1] = data.tangentsIn[0];
    data.tangentsOut[n - 1] = data.tangentsOut[0];
  }
}

void MRSTangentInputs::NoteEntry(size_t entry, int sign) {
  uint32_t words = 0;
  uint32_t custom = 0;
  // Types 0 to 3 leave bits 2 and 3 of their field clear, automatic IK (4) and Custom (15) do not:
  // the entries whose words all have those bits clear, most of them, have neither.
  uint32_t bits = 0;
  if (modes.size() >= (entry + 1) * kChannels)
    for (uint32_t c = 0; c < kChannels; ++c) bits |= modes[entry * kChannels + c];
  if ((bits & 0xCCu) != 0)
    for (uint32_t c = 0; c < kChannels; ++c) {
      const uint32_t mode = modes[entry * kChannels + c];
      words += IsAutoIK(mode) ? 1u : 0u;
      custom += HasCustomSide(mode) ? 1u : 0u;
    }
  const uint32_t spaced = entry < spaces.size() && spaces[entry] ? 1u : 0u;
  // Spline is type 0 on both sides.
  const uint32_t other = (bits & (CTangentInfo::InMask | CTangentInfo::OutMask)) != 0 ? 1u : 0u;
  if (sign > 0) {
    spacedEntries += spaced;
    autoIKWords += words;
    customWords += custom;
    otherTypeEntries += other;
  } else {
    spacedEntries -= std::min(spacedEntries, spaced);
    autoIKWords -= std::min(autoIKWords, words);
    customWords -= std::min(customWords, custom);
    otherTypeEntries -= std::min(otherTypeEntries, other);
  }
}

void MRSTangentInputs::Insert(uint32_t index, uint32_t count) {
  index = std::min<uint32_t>(index, static_cast<uint32_t>(times.size()));
  times.insert(times.begin() + index, count, 0);
  values.insert(values.begin() + index, count, CMRSKey());
  spaces.insert(spaces.begin() + index, count, nullptr);
  changed.insert(changed.begin() + index, count, 1);
  if (modes.size() >= static_cast<size_t>(index) * kChannels)
    modes.insert(modes.begin() + static_cast<size_t>(index) * kChannels,
                 static_cast<size_t>(count) * kChannels, 0u);
  // The entry before the gap: its neighbour changed, and a closing entry may have become a key.
  if (index > 0) changed[index - 1] = 1;
}

void MRSTangentInputs::Remove(uint32_t index, uint32_t count) {
  const size_t size = times.size();
  if (count == 0 || index >= size) return;
  const size_t end = std::min<size_t>(size, static_cast<size_t>(index) + count);
  for (size_t e = index; e < end; ++e) NoteEntry(e, -1);
  times.erase(times.begin() + index, times.begin() + end);
  values.erase(values.begin() + index, values.begin() + end);
  spaces.erase(spaces.begin() + index, spaces.begin() + end);
  changed.erase(changed.begin() + index, changed.begin() + end);
  if (modes.size() >= end * kChannels)
    modes.erase(modes.begin() + static_cast<size_t>(index) * kChannels, modes.begin() + end * kChannels);
  if (index > 0) changed[index - 1] = 1;
  if (index < changed.size()) changed[index] = 1;
}

MRSTangentInputs MRSTangentInputsOf(const MRSTrackData& data, bool hooks) {
  MRSTangentInputs inputs;
  const size_t n = data.times.size();
  inputs.loop = data.loop;
  inputs.hooks = hooks;
  inputs.times.resize(n);
  for (size_t k = 0; k < n; ++k) inputs.times[k] = data.times[k].Time;
  inputs.values = data.values;
  inputs.spaces.resize(n);
  for (size_t k = 0; k < n; ++k) inputs.spaces[k] = SpaceOf(data, static_cast<uint32_t>(k));
  inputs.changed.assign(n, 0);
  inputs.modes = data.modes;
  inputs.modes.resize(n * kChannels, CTangentInfo::DefaultMode);
  for (size_t k = 0; k < n; ++k) inputs.NoteEntry(k, 1);
  return inputs;
}

std::vector<uint32_t> MRSKeysOfChangedEntries(const MRSTangentInputs& inputs,
                                              const std::vector<uint8_t>& differs) {
  const size_t n = inputs.times.size();
  std::vector<uint32_t> keys;
  if (n < 2 || differs.size() != n) return keys;
  const size_t m = n - 1;  // usable keys
  const bool loop = inputs.loop;
  // The hooks are asked only by keys beside a key in another space or with an automatic IK type:
  // where no key has a space or such a type, which is the common case, the keys are not searched
  // for them.
  const bool hooks = inputs.hooks && (inputs.spacedEntries != 0 || inputs.autoIKWords != 0);
  if (!hooks) {
    // Then only the differing entries list keys, mostly a few or none (an edit of the times alone,
    // which reaches every track of the layer): entry e lists keys e - 1, e and e + 1, and across
    // the borders of a looping layer entries m - 1 and m list key 0, entry 0 key m - 1. The
    // entries are found a word of flags at a time.
    // Entries come in ascending order and each lists keys from e - 1 on, so the keys come sorted
    // and a repeat is the last key listed; only the loop's keys across the border come out of
    // order, and are put in place at the end.
    auto add = [&keys, m](size_t k) {
      if (k < m && (keys.empty() || keys.back() < k)) keys.push_back(static_cast<uint32_t>(k));
    };
    bool first = false, last = false;
    for (size_t e = 0; e < n;) {
      if (e + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, differs.data() + e, sizeof word);
        if (word == 0) {
          e += 8;
          continue;
        }
      }
      if (differs[e]) {
        if (e > 0) add(e - 1);
        add(e);
        add(e + 1);
        if (loop && (e + 1 == m || e == m)) first = true;
        if (loop && e == 0) last = true;
      }
      ++e;
    }
    for (const size_t k : {size_t(0), m - 1}) {
      if (!(k == 0 ? first : last) || k >= m) continue;
      const auto at = std::lower_bound(keys.begin(), keys.end(), static_cast<uint32_t>(k));
      if (at == keys.end() || *at != k) keys.insert(at, static_cast<uint32_t>(k));
    }
    return keys;
  }
  for (size_t k = 0; k < m; ++k) {
    bool recompute = differs[k] || differs[k + 1] || (k > 0 && differs[k - 1]);
    if (loop && k == 0) recompute = recompute || differs[m - 1] || differs[m];
    if (loop && k + 1 == m) recompute = recompute || differs[0];
    if (!recompute && hooks) {
      // Neighbours in other spaces are re-expressed through the hooks, as are automatic IK types.
      CObject3D* space = inputs.spaces[k];
      const size_t before = k > 0 ? k - 1 : (loop ? m - 1 : 0);
      const size_t after = k + 1 < m ? k + 1 : (loop ? 0 : k);
      recompute = inputs.spaces[before] != space || inputs.spaces[after] != space;
      for (uint32_t c = 0; c < kChannels && !recompute; ++c)
        recompute = IsAutoIK(inputs.modes[k * kChannels + c]);
    }
    if (recompute) keys.push_back(static_cast<uint32_t>(k));
  }
  return keys;
}

std::vector<uint32_t> MRSKeysOfMovedTimes(const std::vector<int32_t>& before,
                                          const std::vector<CAnimStackKey>& after) {
  const size_t n = after.size();
  std::vector<uint32_t> keys;
  if (n < 2) return keys;
  const size_t m = n - 1;  // usable keys
  if (before.size() != n) {
    for (size_t k = 0; k < m; ++k) keys.push_back(static_cast<uint32_t>(k));
    return keys;
  }
  // Times up to 2^24 convert to floats exactly: their differences, the only way a tangent reads
  // them, are then the same wherever the keys lie. One pass over every entry (a layer-wide edit asks
  // this of each of its tracks): whether any time moved, and whether all of them are exact.
  constexpr int64_t kExact = int64_t(1) << 24;
  bool moved = false;
  bool exact = true;
  for (size_t e = 0; e < n; ++e) {
    const int64_t was = before[e];
    const int64_t is = after[e].Time;
    moved |= was != is;
    exact &= uint64_t(was + kExact) <= uint64_t(2 * kExact) && uint64_t(is + kExact) <= uint64_t(2 * kExact);
  }
  if (!moved) return keys;
  if (!exact) {
    for (size_t k = 0; k < m; ++k) {
      const bool recompute = k == 0 || k + 1 == m || before[k - 1] != after[k - 1].Time ||
                             before[k] != after[k].Time || before[k + 1] != after[k + 1].Time;
      if (recompute) keys.push_back(static_cast<uint32_t>(k));
    }
    return keys;
  }
  // Key k is listed when the gap from entry k - 1 to k or from k to k + 1 changed: the gap into
  // each entry is compared once, carried from one key to the next.
  auto gapChanged = [&](size_t e) {  // the gap from entry e - 1 to entry e
    return int64_t(after[e].Time) - after[e - 1].Time != int64_t(before[e]) - before[e - 1];
  };
  keys.push_back(0);
  bool into = m > 1 && gapChanged(1);  // the gap into key k, for k = 1 on
  for (size_t k = 1; k + 1 < m; ++k) {
    const bool out = gapChanged(k + 1);
    if (into || out) keys.push_back(static_cast<uint32_t>(k));
    into = out;
  }
  if (m > 1) keys.push_back(static_cast<uint32_t>(m - 1));
  return keys;
}

std::vector<uint32_t> MRSKeysToRecompute(const MRSTrackData& data, const MRSTrackHooks* hooks,
                                         const MRSTangentInputs* previous) {
  const size_t n = data.times.size();
  const MRSTangentInputs current = MRSTangentInputsOf(data, hooks != nullptr);
  const bool all = !previous || previous->times.size() != n || previous->values.size() != n ||
                   previous->spaces.size() != n || previous->changed.size() != n ||
                   previous->modes.size() != n * kChannels || previous->loop != data.loop ||
                   previous->hooks != (hooks != nullptr) || data.values.size() < n;
  std::vector<uint8_t> differs(n, 1);
  if (!all)
    for (size_t e = 0; e < n; ++e) differs[e] = MRSEntryDiffers(*previous, current, e);
  return MRSKeysOfChangedEntries(current, differs);
}

bool MRSEntryDiffers(const MRSTangentInputs& previous, const MRSTangentInputs& current, size_t entry) {
  if (previous.changed[entry] || previous.times[entry] != current.times[entry] ||
      previous.spaces[entry] != current.spaces[entry] ||
      !MRSSameBits(previous.values[entry], current.values[entry]))
    return true;
  for (uint32_t c = 0; c < kChannels; ++c)
    if (previous.modes[entry * kChannels + c] != current.modes[entry * kChannels + c]) return true;
  return false;
}

namespace {

// Whether a side type is computed from the keys alone, with the continuity of its type: not kept
// (Custom), not flat near a neighbour (Clamped) and not answered by the target (automatic IK).
bool ComputedFromTheKeys(uint32_t type) {
  return type != CTangentInfo::Custom && type != CTangentInfo::Clamped && type != CTangentInfo::AutoIK;
}

// The continuities of a key whose every side is computed from the keys, from its mode words (9):
// bit g of `mask` set for channel group g's incoming side Linear, bit 8 + g for its outgoing side.
// False where a side is of another type.
bool LinearMaskOf(const uint32_t* words, const std::vector<uint32_t>& first, uint16_t& mask) {
  mask = 0;
  for (size_t a = 0; a < kGroups; ++a) {
    const uint32_t mode = words[first[a]];
    const uint32_t inType = mode & CTangentInfo::InMask;
    const uint32_t outType = (mode & CTangentInfo::OutMask) >> 4;
    if (!ComputedFromTheKeys(inType) || !ComputedFromTheKeys(outType)) return false;
    if (Continuity(inType) != 0.f) mask |= uint16_t(1u << a);
    if (Continuity(outType) != 0.f) mask |= uint16_t(1u << (8 + a));
  }
  return true;
}

// ComputeKeyRuns for every key of a track (keys[i] == i for each of the n - 1 keys), when no key
// has a space or a side other than computed from the keys: the keys between two others are
// computed in one pass over the values (ComputeMRSInteriorKeyTangents), each with the continuities
// of its mode words; the first and the last key, whose neighbours are the layer's borders, as
// ComputeKeyRuns computes them. False, with nothing written, where the track has another key.
bool ComputeEveryKeyOfTheTrack(const MRSTangentInputs& inputs, const std::vector<CAnimStackKey>& times,
                               const MRSTrackHooks* hooks, const std::vector<uint32_t>& keys, size_t count,
                               CMRSKey* in, CMRSKey* out) {
  const size_t n = times.size();
  if (n < 4 || count != n - 1 || keys.size() < count || keys[0] != 0 || keys[count - 1] != n - 2)
    return false;
  if (!CMRSKey::AdaptersReady || CMRSKey::AdaptersList.size() != kGroups) return false;
  if (inputs.values.size() < n || inputs.spaces.size() < n - 1 || inputs.modes.size() < n * kChannels)
    return false;
  for (size_t k = 0; k < count; ++k)
    if (keys[k] != k || inputs.spaces[k]) return false;
  const std::vector<uint32_t>& first = FirstChannels();
  std::vector<uint16_t> linear(n - 1);
  for (size_t k = 0; k < count; ++k) {
    // Most keys have the words of the key before.
    const uint32_t* words = inputs.modes.data() + k * kChannels;
    if (k > 0 && std::equal(words, words + kChannels, words - kChannels)) {
      linear[k] = linear[k - 1];
      continue;
    }
    if (!LinearMaskOf(words, first, linear[k])) return false;
  }
  std::vector<int32_t> keyTimes(n);
  for (size_t e = 0; e < n; ++e) keyTimes[e] = times[e].Time;
  ComputeMRSInteriorKeyTangents(inputs.values.data(), keyTimes.data(), linear.data(), 1, n - 2, in, out);
  const auto spaceOf = [&inputs](size_t key) { return inputs.spaces[key]; };
  for (const size_t k : {size_t(0), n - 2}) {
    const std::vector<uint32_t> border{static_cast<uint32_t>(k)};
    ComputeKeyRuns(inputs.values, times, inputs.loop, spaceOf, inputs.modes, hooks, border, 0, 1, in + k,
                   out + k, false);
  }
  return true;
}

}  // namespace

void ComputeMRSTangentsFromInputs(const MRSTangentInputs& inputs, const std::vector<CAnimStackKey>& times,
                                  const MRSTrackHooks* hooks, const std::vector<uint32_t>& keys,
                                  std::vector<CMRSKey>& in, std::vector<CMRSKey>& out) {
  const size_t n = times.size();
  if (n < 2 || keys.empty() || inputs.times.size() != n) return;
  const size_t count = std::min({keys.size(), in.size(), out.size()});
  if (ComputeEveryKeyOfTheTrack(inputs, times, hooks, keys, count, in.data(), out.data())) return;
  const auto spaceOf = [&inputs](size_t key) { return inputs.spaces[key]; };
  if (!OneCallPerKey() || inputs.values.size() < n || inputs.spaces.size() < n ||
      inputs.modes.size() < n * kChannels) {
    ComputeKeyRuns(inputs.values, times, inputs.loop, spaceOf, inputs.modes, hooks, keys, 0, count, in.data(),
                   out.data(), false);
    return;
  }
  // The listed keys between two others (neither border), in one space with both neighbours and
  // with every side computed from the keys, mostly all but the first and the last: each stretch of
  // them in one pass (ComputeMRSListedKeyTangents), with the continuities of their mode words; each
  // stretch of the others key by key.
  const std::vector<uint32_t> first = FirstChannels();
  std::vector<uint16_t> linear(count);
  std::vector<uint8_t> listed(count, 0);
  // The words last read, their mask and whether every side is computed from the keys.
  const uint32_t* lastWords = nullptr;
  uint16_t lastMask = 0;
  bool lastComputed = false;
  // Mostly no entry has a space or another type than Spline: every key between two others is then
  // listed with its mask 0, and neither spaces nor words are read.
  const bool splineOnly = inputs.spacedEntries == 0 && inputs.otherTypeEntries == 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t key = keys[i];
    if (key < 1 || key + 3 > n) continue;
    if (splineOnly) {
      listed[i] = 1;
      continue;
    }
    if (inputs.spaces[key - 1] != inputs.spaces[key] || inputs.spaces[key + 1] != inputs.spaces[key])
      continue;
    // Most keys have the words of the key read before.
    const uint32_t* words = inputs.modes.data() + key * kChannels;
    if (!lastWords || !std::equal(words, words + kChannels, lastWords)) {
      lastComputed = LinearMaskOf(words, first, lastMask);
      lastWords = words;
    }
    linear[i] = lastMask;
    listed[i] = lastComputed ? 1 : 0;
  }
  std::vector<int32_t> keyTimes;
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && listed[end] == listed[i]) ++end;
    if (listed[i]) {
      if (keyTimes.empty()) {
        keyTimes.resize(n);
        for (size_t e = 0; e < n; ++e) keyTimes[e] = times[e].Time;
      }
      ComputeMRSListedKeyTangents(inputs.values.data(), keyTimes.data(), keys.data() + i, linear.data() + i,
                                  end - i, in.data() + i, out.data() + i);
    } else {
      ComputeKeyRuns(inputs.values, times, inputs.loop, spaceOf, inputs.modes, hooks, keys, i, end, in.data(),
                     out.data(), false);
    }
    i = end;
  }
}

namespace {

// The walk behind BuildMRSFrameList: the entries from..to-1 of the per-frame list, each handed to
// `emit(entry, value)`; entries before `from` cost only the walk over the keys, entries the list
// leaves at the identity are not emitted. The next key of a segment is re-expressed when the first
// entry of the segment that is emitted needs it.
template <class Emit>
void WalkMRSFrames(int frames, const MRSTrackData& data, const MRSTrackHooks* hooks, int64_t from, int64_t to,
                   Emit&& emit) {
  const size_t n = data.times.size();
  if (data.values.size() < n || data.tangentsIn.size() < n || data.tangentsOut.size() < n) return;
  if (n <= 2 || frames <= 0) {
    if (n == 2 && frames > 0 && !data.values.empty() && from <= 0 && to > 0) emit(0, data.values[0]);
    return;
  }
  const KeyReaderBase reader(data.loop, &data.times);
  auto value = [&](int key) { return data.values[reader.ConvertPotentialOutsideToInsideArrayKeyIndex(key)]; };
  auto space = [&](int key) {
    return SpaceOf(data, reader.ConvertPotentialOutsideToInsideArrayKeyIndex(key));
  };
  const std::vector<uint32_t>& first = FirstChannels();
  const int64_t t0 = data.times[0].Time;
  const int64_t last = t0 + frames;  // one past the last frame
  const int64_t stop = t0 + std::min<int64_t>(to, frames);
  int64_t start = t0;
  int64_t end = data.times[1].Time;
  int k = 0;
  CMRSKey a = value(0);
  CMRSKey b = value(1);
  CObject3D* sb = space(1);
  // The pending re-expression of b: its key index and the space it goes into.
  bool convertB = space(0) != sb;
  int convertIndex = 1;
  CObject3D* convertTo = space(0);
  const int64_t firstWanted = t0 + std::max<int64_t>(from, 0);
  // Within segment k (from key k to key k + 1) the two keys, the space of the second and whether it
  // is to be re-expressed follow from k alone: the keys met before the first wanted frame are
  // walked by their times, and the segment's keys are read when the walk reaches a wanted frame.
  bool stale = false;
  auto enterSegment = [&]() {
    CObject3D* sa = space(k);
    a = value(k);
    b = value(k + 1);
    sb = space(k + 1);
    convertB = sa != sb;
    convertIndex = static_cast<int>(reader.ConvertPotentialOutsideToInsideArrayKeyIndex(k + 1));
    convertTo = sa;
    stale = false;
  };
  // The time of key `key` (k + 2 here), read directly inside the keys.
  const int64_t innerKeys = static_cast<int64_t>(n) - 1;
  auto keyTime = [&](int key) -> int64_t {
    return key < innerKeys ? data.times[static_cast<size_t>(key)].Time : reader.KeyTime(key);
  };
  // The keys met before the first wanted frame, each from its time alone: the walk below meets the
  // next key when its time lies ahead of the walk (from the first frame on at the start, after the
  // key just met then) and before the first wanted frame, and stops at a key whose next key lies
  // past the frames.
  bool met = false;
  while (end < firstWanted && (met ? end > start : end >= start)) {
    const int64_t time2 = keyTime(k + 2);
    if (time2 > last) return;
    ++k;
    start = end;
    end = time2;
    stale = true;
    met = true;
  }
  for (int64_t f = met ? start + 1 : t0; f < stop; ++f) {
    if (f < firstWanted && f != end) {
      // Nothing happens on the frames before the first wanted one but at a key the walk meets:
      // jump to that key, or to the first wanted frame. A key behind the walk is never met.
      f = end > f && end < firstWanted ? end : firstWanted;
      if (f >= stop) return;
    }
    const bool wanted = f >= firstWanted;
    float alpha = 0.f;
    if (f == end && !wanted) {
      // A key met before the first wanted frame: its time alone moves the walk on.
      const int64_t time2 = keyTime(k + 2);
      if (time2 > last) return;
      ++k;
      start = f;
      end = time2;
      stale = true;
      continue;
    }
    if (stale) enterSegment();
    if (f == end) {
      const int64_t time2 = reader.KeyTime(k + 2);
      a = value(k + 1);
      b = value(k + 2);
      CObject3D* s2 = space(k + 2);
      convertB = s2 != sb;
      convertIndex = static_cast<int>(reader.ConvertPotentialOutsideToInsideArrayKeyIndex(k + 2));
      convertTo = sb;
      if (time2 > last) {
        if (wanted) {
          CMRSKey held;
          held.Copy(a, TrackTypeMRS::AllTracksMRS);
          emit(f - t0, held);
        }
        return;
      }
      ++k;
      start = f;
      end = time2;
      sb = s2;
    } else {
      alpha = static_cast<float>(f - start) / static_cast<float>(end - start);
    }
    if (!wanted) continue;
    if (convertB) {
      if (hooks) hooks->ConvertKeyToNewSpace(b, convertIndex, convertTo, nullptr);
      convertB = false;
    }
    const uint32_t key = reader.ConvertPotentialOutsideToInsideArrayKeyIndex(k);
    const CMRSKey& tOut = data.tangentsOut[key];
    const CMRSKey& tIn = data.tangentsIn[(static_cast<size_t>(k) + 1) % n];
    CMRSKey result;
    for (size_t i = 0; i < CMRSKey::AdaptersList.size(); ++i) {
      const CKeyAdapterBase& adapter = *CMRSKey::AdaptersList[i];
      if (MRSTangentOutType(data, key, first[i]) == CTangentInfo::Stepped)
        adapter.Copy(result, a);
      else
        adapter.HermiteInterpolate(result, a, b, tOut, tIn, alpha);
    }
    emit(f - t0, result);
  }
}

}  // namespace

std::unique_ptr<FrameList<CMRSKey>> BuildMRSFrameList(int frames, const MRSTrackData& data,
                                                      const MRSTrackHooks* hooks) {
  auto list = std::make_unique<FrameList<CMRSKey>>(frames > 0 ? static_cast<size_t>(frames) : 0);
  WalkMRSFrames(frames, data, hooks, 0, frames, [&](int64_t entry, const CMRSKey& value) {
    list->values[static_cast<size_t>(entry)] = value;
  });
  return list;
}

std::unique_ptr<FrameList<CMRSKey>> BuildMRSFrameWindow(int frames, const MRSTrackData& data,
                                                        const MRSTrackHooks* hooks, int64_t first,
                                                        int count) {
  auto list = std::make_unique<FrameList<CMRSKey>>(count > 0 ? static_cast<size_t>(count) : 0);
  if (count <= 0) return list;
  WalkMRSFrames(frames, data, hooks, first, first + count, [&](int64_t entry, const CMRSKey& value) {
    list->values[static_cast<size_t>(entry - first)] = value;
  });
  return list;
}

CMRSKey EvaluateMRSFrameEntry(int frames, const MRSTrackData& data, const MRSTrackHooks* hooks,
                              int64_t entry) {
  CMRSKey value;
  if (entry < 0 || entry >= frames) return value;
  WalkMRSFrames(frames, data, hooks, entry, entry + 1,
                [&](int64_t, const CMRSKey& result) { value = result; });
  return value;
}
