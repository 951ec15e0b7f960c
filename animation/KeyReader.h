#pragma once

#include "scene/MRSKey.h"

#include <cstdint>
#include <vector>

class CObject3D;
struct CAnimStackKey;

// What a move/rotate/scale track's evaluation asks of its target: re-expressing a key value stored
// in one space in another, and the tangent type an automatic IK tangent stands for. A track that
// has no target evaluates without one (MRSTrackHooks pointer null): values are then taken in the
// space they are stored in and automatic IK tangents are splines.
class MRSTrackHooks {
 public:
  MRSTrackHooks() = default;
  MRSTrackHooks(const MRSTrackHooks&) = delete;
  MRSTrackHooks& operator=(const MRSTrackHooks&) = delete;
  virtual ~MRSTrackHooks();

  // Rewrites `key`, the value of key `keyIndex` (0 to n - 2) stored in `oldSpace` (null: the space
  // the target has at that key's time), so that it gives the same global transform in `newSpace`
  // (null: the target's parent).
  virtual void ConvertKeyToNewSpace(CMRSKey& key, int keyIndex, CObject3D* newSpace,
                                    CObject3D* oldSpace) const = 0;
  // The tangent type (CTangentInfo::ETangentType, not AutoIK) used for an AutoIK tangent of key `key`.
  virtual uint32_t GetAutoIKTangentType(int key) const = 0;
};

// One key of a track as its neighbours see it: value, frame and the space it is stored in (null:
// the target's parent).
struct SpaceKeyData {
  CMRSKey value;
  int time = 0;
  CObject3D* space = nullptr;
};

// Maps any key index to a usable key (0 to n - 2) of a layer whose time array has n entries, and
// gives key times across the loop. A plain value built for one computation; `times` is not owned and
// must outlive the reader.
class KeyReaderBase {
 public:
  KeyReaderBase(bool loop, const std::vector<CAnimStackKey>* times) : _loop(loop), _times(times) {}

  bool IsLooping() const { return _loop; }
  const std::vector<CAnimStackKey>& GetTimes() const { return *_times; }
  size_t GetEntryCount() const;

  // The usable key an index stands for: modulo n - 1 in a looping layer (0 with a single entry);
  // clamped to 0 and n - 2 otherwise (with a single entry, non-negative indices are unchanged).
  uint32_t ConvertPotentialOutsideToInsideArrayKeyIndex(int index) const;
  // The frame of key `index`: Time(index) inside 0 to n - 2; in a looping layer an index outside
  // lies whole loop lengths (Time(n - 1) - Time(0)) away from the key it stands for; otherwise the
  // time of the clamped index. Needs at least one entry.
  int32_t KeyTime(int index) const;

 private:
  bool _loop;
  const std::vector<CAnimStackKey>* _times;
};

// The times and values of a key and its two neighbours, seen from one side of the key where the
// neighbours are stored in other spaces.
class KeyMRSReaderConsideringSpaces : public KeyReaderBase {
 public:
  // `keys`: n + 1 elements from FillKeyListWithBorders (a border, keys 0 to n - 2, a border); not
  // owned. `hooks` may be null (no re-expression). With `first`, `keys` holds only the elements
  // from that position of the bordered list on: keys[0] stands for element `first`, and only the
  // keys whose neighbours lie within it are read.
  KeyMRSReaderConsideringSpaces(bool loop, const std::vector<CAnimStackKey>* times,
                                const std::vector<SpaceKeyData>* keys, const MRSTrackHooks* hooks,
                                int first = 0)
      : KeyReaderBase(loop, times), _keys(keys), _hooks(hooks), _first(first) {}

  // Key `index` (0 to n - 2) and its neighbours. fromPreviousSpace false: the side that starts at the
  // key, in the key's space (a previous key in another space is replaced by the key itself, a next
  // one is re-expressed in the key's space). fromPreviousSpace true: the side that ends at the key,
  // in the previous key's space (the key is re-expressed in it and replaces the next key).
  void TimesAndValues(int index, bool fromPreviousSpace, int& previousTime, int& time, int& nextTime,
                      CMRSKey& previous, CMRSKey& current, CMRSKey& next) const;

  // TimesAndValues of key `index` when the key and both neighbours lie in one space, where both
  // sides read the same times and the stored values themselves (pointed to, not copied): false,
  // with nothing written, when a neighbour lies in another space.
  bool TimesAndValuesInOneSpace(int index, int& previousTime, int& time, int& nextTime,
                                const CMRSKey*& previous, const CMRSKey*& current, const CMRSKey*& next) const;

 private:
  void Convert(CMRSKey& key, int keyIndex, CObject3D* space) const;
  void Times(int index, const SpaceKeyData& p, const SpaceKeyData& c, const SpaceKeyData& x, int& previousTime,
             int& time, int& nextTime) const;

  const std::vector<SpaceKeyData>* _keys;
  const MRSTrackHooks* _hooks;
  int _first;
};

// The key list with one border element on each side: `spaces` holds the space of each usable key
// (0 to n - 2); nothing is written when it is empty. A looping layer borders with key n - 2 before
// and key 0 (at Time(0)) after; otherwise with copies of the first and last keys. `values` holds at
// least spaces.size() key values (and n - 1 in a looping layer).
void FillKeyListWithBorders(std::vector<SpaceKeyData>& out, const std::vector<CMRSKey>& values,
                            const std::vector<CAnimStackKey>& times, bool loop,
                            const std::vector<CObject3D*>& spaces);
