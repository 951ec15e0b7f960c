#pragma once
// A document for the key-editing benchmarks: one character of joints (joint i under joint
// (i - 1) / 2, the first under the character) with one animation holding one transform layer, a
// track per joint and every key two frames after the previous one.

#include "scene/MRSKey.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CAnimStack;
class CAnimTrackMRS;
class CFileObject;

namespace benchsupport {

struct KeyedLayer {
  CFileObject* root = nullptr;
  CAnimStack* stack = nullptr;
  std::vector<CAnimTrackMRS*> tracks;
};

// Key k of track t holds value(t, k) at frame 2 k. The registries are finalised and the key adapters
// built first, as the program does at start-up; the creation is closed as one undo step. The caller
// destroys `root`.
KeyedLayer BuildKeyedLayer(size_t joints, uint32_t keys, CMRSKey (*value)(size_t track, uint32_t key));

}  // namespace benchsupport
