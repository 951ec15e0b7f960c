#pragma once

#include "objectmodel/ArrayAccessor.h"

#include <cstdint>
#include <vector>

// The edits that keep an array member of a selection ("SelectionArray") in step with the array it
// selects in (a mesh's vertices, a track's keys, a layer's time array): one entry per element,
// moved with its element. The selection registers as a dependant of the followed array and calls
// these from its OnDep* handlers for that array's notices. Each edit goes through an array accessor,
// so it is undone and redone in the followed array's step and announced to the selection's own
// dependants. New entries are T{} (not selected).
namespace following_array {

// `count` entries inserted at `index`, clamped to the size.
template <class T>
void Insert(CDataObject* selection, const CMemberArrayStructAtom<T>& member, uint32_t index, uint32_t count) {
  CArrayAccessor<T> accessor(selection, member);
  accessor.Insert(index, count);
}

// Up to `count` entries removed from `index`; nothing at or past the end.
template <class T>
void Remove(CDataObject* selection, const CMemberArrayStructAtom<T>& member, uint32_t index, uint32_t count) {
  CArrayAccessor<T> accessor(selection, member);
  accessor.Remove(index, count);
}

// Entry i moves to order[i]. Entries out of step with the followed array are first brought to its
// size (the order's); an order that is not a permutation changes nothing more.
template <class T>
void Reorder(CDataObject* selection, const CMemberArrayStructAtom<T>& member,
             const std::vector<uint32_t>& order) {
  CArrayAccessor<T> accessor(selection, member);
  if (order.size() != accessor.Array().size()) accessor.Array().resize(order.size(), T{});
  accessor.Reorder(order);
}

// Entry i becomes a copy of old entry sources[i]; a source outside the old entries gives an
// unselected entry.
template <class T>
void Rebuild(CDataObject* selection, const CMemberArrayStructAtom<T>& member,
             const std::vector<uint32_t>& sources) {
  CArrayAccessor<T> accessor(selection, member);
  const std::vector<T> old = accessor.Array();
  std::vector<T>& entries = accessor.Array();
  entries.assign(sources.size(), T{});
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i] < old.size()) entries[i] = old[sources[i]];
  selection->NotifyOnReorderRCP(member, sources);
}

}  // namespace following_array
