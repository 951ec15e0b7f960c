#pragma once

#include "animation/FrameList.h"
#include "scene/MRSKey.h"

#include <cstdint>
#include <memory>
#include <vector>

class CObject3D;
class MRSTrackHooks;
struct CAnimStackKey;

// The inputs of a move/rotate/scale track's evaluation in one layer, copied from the track and its
// layer so that the evaluation runs without a document. With n time-array entries:
struct MRSTrackData {
  // The layer's time array (n >= 1 entries, the last closing the layer) and its loop flag.
  std::vector<CAnimStackKey> times;
  bool loop = false;
  // The key values, one per entry (n).
  std::vector<CMRSKey> values;
  // The space of each usable key 0 to n - 2 (null: the target's parent). Empty: every key in the
  // target's parent.
  std::vector<CObject3D*> spaces;
  // Tangent mode words (CTangentInfo::TangentMode): 9 per entry, channel c of key k at 9k + c.
  std::vector<uint32_t> modes;
  // Incoming and outgoing tangents, one per entry (n); written by ComputeMRSTangents.
  std::vector<CMRSKey> tangentsIn;
  std::vector<CMRSKey> tangentsOut;
};

// Recomputes data.tangentsIn and data.tangentsOut from the keys, their spaces and tangent modes.
// Per channel group: a Custom side keeps its stored tangent; a Clamped side whose key lies within
// 0.1 of its neighbour on that side (or of the other neighbour when the other side is also Clamped)
// is flat; otherwise the Kochanek–Bartels tangent with continuity -1 for Linear and 0 for the other
// types. Entry n - 1 takes entry 0's tangents. Resizes both lists to n (new entries flat).
// `hooks` may be null.
void ComputeMRSTangents(MRSTrackData& data, const MRSTrackHooks* hooks);

// ComputeMRSTangents for keys `keys` alone (each 0 to n - 2): their entries of data.tangentsIn and
// data.tangentsOut take what ComputeMRSTangents gives them, and entry n - 1 takes key 0's tangents
// when key 0 is among them; the other entries are left as they are. A key's tangents read its
// neighbours' entries (the borders of a looping layer: key n - 2 before key 0, key 0 after key
// n - 2), which must hold the track's inputs; the lists must hold n entries.
void ComputeMRSTangentsOfKeys(MRSTrackData& data, const MRSTrackHooks* hooks,
                              const std::vector<uint32_t>& keys);

// The inputs of the tangents of a track as ComputeMRSTangents last read them, entry by entry, so
// that a later computation recomputes only the keys whose inputs changed since (MRSKeysToRecompute).
// Entries follow the insertions and removals of the track's entries (Insert, Remove); an entry
// flagged `changed` counts as changed whatever it holds.
struct MRSTangentInputs {
  bool loop = false;
  // Whether the computation had hooks (re-expression between spaces, automatic IK tangents).
  bool hooks = false;
  // Per entry (n): time, key value, key space (null past the usable keys), changed flag.
  std::vector<int32_t> times;
  std::vector<CMRSKey> values;
  std::vector<CObject3D*> spaces;
  std::vector<uint8_t> changed;
  // Tangent mode words, 9 per entry.
  std::vector<uint32_t> modes;
  // Whether entries may have changed without being flagged `changed`: the next computation then
  // compares every entry with the track instead of reading only the flagged ones and the times.
  bool rescan = false;
  // The number of entries with a space and of mode words with an automatic IK type, kept by
  // Insert, Remove, MRSTangentInputsOf and every write of an entry (NoteEntry): where both are 0
  // no key asks the hooks, and the keys are not searched for such keys.
  uint32_t spacedEntries = 0;
  uint32_t autoIKWords = 0;
  // The number of mode words with a Custom side, kept the same way: where it and autoIKWords are 0
  // no key keeps a stored tangent, and the keys are not searched for one.
  uint32_t customWords = 0;
  // The number of entries with a side of another type than Spline, kept the same way: where it and
  // spacedEntries are 0 every key between two others is computed from its neighbours alone with
  // continuity 0, and its mode words need not be read.
  uint32_t otherTypeEntries = 0;

  // Adds (`sign` 1) or takes away (-1) entry `entry`'s part of spacedEntries, autoIKWords,
  // customWords and otherTypeEntries: taken away before the entry is written, added after.
  void NoteEntry(size_t entry, int sign);

  // `count` new entries at `index` (clamped to the size), flagged changed with the entry before
  // them.
  void Insert(uint32_t index, uint32_t count);
  // Removes up to `count` entries from `index`; the entries now on each side of the gap are flagged
  // changed, as their neighbours are no longer the ones their tangents were computed with.
  void Remove(uint32_t index, uint32_t count);
};

// The inputs of `data` as MRSTangentInputs (nothing flagged changed).
MRSTangentInputs MRSTangentInputsOf(const MRSTrackData& data, bool hooks);

// The keys (0 to n - 2, ascending) whose tangents ComputeMRSTangents may give differently from the
// tangents computed from `previous`: a key's tangents read its own entry and its neighbours (the
// previous and next key, the closing entry beside key n - 2, and in a looping layer key n - 2 and
// the closing entry before key 0, key 0 after key n - 2), so a key is listed when one of those
// entries differs (bit for bit) from `previous` or is flagged changed. Keys whose computation asks
// `hooks` (a neighbour in another space, an automatic IK tangent) are always listed, as what the
// hooks answer is not part of the inputs. Every key when `previous` is null or differs in entry
// count, loop flag or hooks.
std::vector<uint32_t> MRSKeysToRecompute(const MRSTrackData& data, const MRSTrackHooks* hooks,
                                         const MRSTangentInputs* previous);

// Whether two values hold the same bits in every channel.
bool MRSSameBits(const CMRSKey& a, const CMRSKey& b);

// Whether entry `entry` of `current` differs (bit for bit) from the same entry of `previous` or is
// flagged changed there; both hold at least entry + 1 entries.
bool MRSEntryDiffers(const MRSTangentInputs& previous, const MRSTangentInputs& current, size_t entry);

// The keys (0 to n - 2, ascending) to recompute when the entries flagged in `differs` (one per entry
// of `inputs`, the current inputs) changed, as MRSKeysToRecompute lists them.
std::vector<uint32_t> MRSKeysOfChangedEntries(const MRSTangentInputs& inputs,
                                              const std::vector<uint8_t>& differs);

// The keys (0 to n - 2, ascending) whose tangents may change when the entry times go from `before`
// to `after` (n entries each), every key value, space and tangent mode kept: a key's tangents read
// the times of its entry and of its neighbours only through their differences, so a key is listed
// when the gap to its previous or next entry changed, not when its whole neighbourhood moved by
// the same frames. Keys 0 and n - 2, whose neighbours across the borders of a looping layer are
// read at times made from others, are listed whenever a time moved. Where a time lies beyond
// +-2^24 (not exact as a float), every key beside a moved entry is listed; every key when the sizes
// differ.
std::vector<uint32_t> MRSKeysOfMovedTimes(const std::vector<int32_t>& before,
                                          const std::vector<CAnimStackKey>& after);

// The tangents of keys `keys` (each 0 to n - 2) computed from the current inputs `inputs` and the
// layer's `times`, as ComputeMRSTangents computes them: in[i] and out[i] hold the stored tangents of
// key keys[i] (kept on Custom sides) and take the result.
void ComputeMRSTangentsFromInputs(const MRSTangentInputs& inputs, const std::vector<CAnimStackKey>& times,
                                  const MRSTrackHooks* hooks, const std::vector<uint32_t>& keys,
                                  std::vector<CMRSKey>& in, std::vector<CMRSKey>& out);

// The outgoing tangent type of channel `channel` of key `key` (0 when the key has no mode word).
uint32_t MRSTangentOutType(const MRSTrackData& data, uint32_t key, uint32_t channel);

// The per-frame values of the track: `frames` entries, entry i at frame Time(0) + i, interpolated
// with cubic Hermite segments between keys (a Stepped out type holds the key's channel until the
// next key); the next key of a segment is re-expressed in the space of the segment's first key.
// Reads the tangents as they are: run ComputeMRSTangents first. Fewer than 3 entries give identity
// values, with entry 0 the value of key 0 when there are 2. `frames` < 0 counts as 0; `hooks` may
// be null.
std::unique_ptr<FrameList<CMRSKey>> BuildMRSFrameList(int frames, const MRSTrackData& data,
                                                      const MRSTrackHooks* hooks);

// Entries [first, first + count) of the list BuildMRSFrameList(frames, data, hooks) gives, entry i
// of the result holding entry first + i (the identity past the list): the keys before `first` are
// walked without interpolating their frames, so the cost follows the keys and `count`, not `first`.
// `count` < 0 counts as 0.
std::unique_ptr<FrameList<CMRSKey>> BuildMRSFrameWindow(int frames, const MRSTrackData& data,
                                                        const MRSTrackHooks* hooks, int64_t first, int count);

// Entry `entry` of the list BuildMRSFrameList(frames, data, hooks) gives, computed alone: the keys
// before it are walked, only its own segment is interpolated. The identity outside the list.
CMRSKey EvaluateMRSFrameEntry(int frames, const MRSTrackData& data, const MRSTrackHooks* hooks,
                              int64_t entry);

// The number of frames of the per-frame cache of a layer with these entries: 0 for fewer than two,
// 1 for two, otherwise Time(n - 2 + loop) - Time(0) + 1.
int MRSFrameCount(const std::vector<CAnimStackKey>& times, bool loop);
