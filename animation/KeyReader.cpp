/*
 * Finds the times and values with which a key and its two neighbours are evaluated, across the
 * ends of a loop and across changes of space. FillKeyListWithBorders puts one extra element at
 * each end of the key list, so the reader can look one key back and one ahead without testing for
 * the ends. TimesAndValuesInOneSpace points at the stored values when no space changes;
 * TimesAndValues copies them and re-expresses the copies through the hooks.
 */
#include "animation/KeyReader.h"

#include "animation/AnimStackKey.h"
#include "animation/KeyIndexRules.h"

MRSTrackHooks::~MRSTrackHooks() = default;

size_t KeyReaderBase::GetEntryCount() const {
  return _times->size();
}

uint32_t KeyReaderBase::ConvertPotentialOutsideToInsideArrayKeyIndex(int index) const {
  return ::ConvertPotentialOutsideToInsideArrayKeyIndex(index, _times->size(), _loop);
}

int32_t KeyReaderBase::KeyTime(int index) const {
  const std::vector<CAnimStackKey>& t = *_times;
  const int n = static_cast<int>(t.size());
  if (index >= 0 && index < n - 1) return t[index].Time;
  if (_loop && n > 1) {
    // Whole loops away from the key the index stands for.
    const int m = n - 1;
    const int64_t length = static_cast<int64_t>(t[m].Time) - t[0].Time;
    // Division rounded down, also below zero. With 5 entries m is 4: index -1 gives loops -1 and
    // key 3, index 4 gives loops 1 and key 0, hence the closing entry's time.
    const int64_t loops = index >= 0 ? index / m : -((m - 1 - index) / m);
    const int key = index - static_cast<int>(loops) * m;
    return static_cast<int32_t>(t[key].Time + loops * length);
  }
  if (n < 2) return t[0].Time;
  return t[index < 0 ? 0 : n - 2].Time;
}

void KeyMRSReaderConsideringSpaces::Convert(CMRSKey& key, int keyIndex, CObject3D* space) const {
  if (_hooks) _hooks->ConvertKeyToNewSpace(key, keyIndex, space, nullptr);
}

// The times of key `index` and its neighbours; on a looping track the first key's previous time and
// the last key's next time come from the loop's other end.
void KeyMRSReaderConsideringSpaces::Times(int index, const SpaceKeyData& p, const SpaceKeyData& c,
                                          const SpaceKeyData& x, int& previousTime, int& time,
                                          int& nextTime) const {
  const std::vector<CAnimStackKey>& t = GetTimes();
  const int n = static_cast<int>(t.size());
  previousTime = p.time;
  time = c.time;
  nextTime = x.time;
  // The border elements carry unshifted times. With times 0, 10, 20, 30, key 0 finds 20 before it,
  // which becomes 20 - 30 = -10, and key 2 finds 0 after it, which becomes 30.
  if (IsLooping() && n > 1) {
    const int loopLength = t[n - 1].Time - t[0].Time;
    if (index == 0) previousTime = t[n - 2].Time - loopLength;
    if (index == n - 2) nextTime = t[n - 1].Time;
  }
}

void KeyMRSReaderConsideringSpaces::TimesAndValues(int index, bool fromPreviousSpace, int& previousTime,
                                                   int& time, int& nextTime, CMRSKey& previous,
                                                   CMRSKey& current, CMRSKey& next) const {
  const std::vector<SpaceKeyData>& keys = *_keys;
  // Key i sits at position i + 1 of the bordered list, so its previous neighbour is at position i.
  const SpaceKeyData& p = keys[static_cast<size_t>(index - _first)];
  const SpaceKeyData& c = keys[static_cast<size_t>(index - _first + 1)];
  const SpaceKeyData& x = keys[static_cast<size_t>(index - _first + 2)];
  Times(index, p, c, x, previousTime, time, nextTime);
  previous = p.value;
  current = c.value;
  next = x.value;
  // The hooks take usable keys only: past the last key this wraps to 0 in a loop and stays at n -
  // 2 otherwise, the same key the border copies.
  const int nextKey = static_cast<int>(ConvertPotentialOutsideToInsideArrayKeyIndex(index + 1));
  if (!fromPreviousSpace) {
    if (p.space != c.space) {
      previousTime = time;
      previous = current;
    }
    if (x.space != c.space) Convert(next, nextKey, c.space);
    return;
  }
  if (x.space != c.space) Convert(next, nextKey, c.space);
  if (c.space != p.space) {
    // Must come before the copy into `next`, so that both hold the key as seen in the previous
    // space.
    Convert(current, index, p.space);
    nextTime = time;
    next = current;
  }
}

bool KeyMRSReaderConsideringSpaces::TimesAndValuesInOneSpace(int index, int& previousTime, int& time,
                                                             int& nextTime, const CMRSKey*& previous,
                                                             const CMRSKey*& current, const CMRSKey*& next) const {
  const std::vector<SpaceKeyData>& keys = *_keys;
  const SpaceKeyData& p = keys[static_cast<size_t>(index - _first)];
  const SpaceKeyData& c = keys[static_cast<size_t>(index - _first + 1)];
  const SpaceKeyData& x = keys[static_cast<size_t>(index - _first + 2)];
  if (p.space != c.space || x.space != c.space) return false;
  Times(index, p, c, x, previousTime, time, nextTime);
  // These point into *_keys and hold only as long as that vector is not changed.
  previous = &p.value;
  current = &c.value;
  next = &x.value;
  return true;
}

void FillKeyListWithBorders(std::vector<SpaceKeyData>& out, const std::vector<CMRSKey>& values,
                            const std::vector<CAnimStackKey>& times, bool loop,
                            const std::vector<CObject3D*>& spaces) {
  if (spaces.empty()) return;
  const size_t n = times.size();
  // With four entries the keys come out as 2, 0, 1, 2, 0 in a loop and as 0, 0, 1, 2, 2 otherwise.
  const size_t before = loop && n >= 2 ? n - 2 : 0;
  out.reserve(out.size() + spaces.size() + 2);
  out.push_back({values[before], times[before].Time, spaces[before]});
  for (size_t i = 0; i < spaces.size(); ++i) out.push_back({values[i], times[i].Time, spaces[i]});
  const size_t after = loop ? 0 : spaces.size() - 1;
  out.push_back({values[after], times[after].Time, spaces[after]});
}
