#pragma once

#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CObject3D;

// Walks a character's "Controllers" in controller-index order and stands on the objects editors
// and commands act on: auxiliary rig objects and the audio object (classes registered with the
// controller flag 0x2000) are passed over and, with a layer whose controller set is not being
// edited, so are the objects without a track in that layer. The index it stands on is the
// controller index, which addresses the layer's track list and the pose matrices alike.
//
// A plain value: it owns nothing; the array (and the layer's track list) must outlive it and stay
// unchanged while it is used. The track list must cover every index of the array.
class CControllerIterator {
 public:
  // Stands on the first accepted object (finished() at once when there is none). `stack` may be
  // null (no track filter).
  CControllerIterator(const CReferenceArray<CObject3D>& controllers, CAnimStack* stack);

  // Moves to the next accepted object, or to the end.
  CControllerIterator& operator++();
  // The object at the current index; must not be called once finished().
  CObject3D* operator*() const;
  // True once the index equals the array size.
  bool finished() const;
  // The controller index the iterator stands on.
  uint32_t GetIndex() const { return _index; }

 private:
  bool IsAccepted(uint32_t index) const;
  void SkipRejected();

  const CReferenceArray<CObject3D>& _controllers;
  const std::vector<CAnimTrackBase*>* _trackList = nullptr;
  uint32_t _index = 0;
};
