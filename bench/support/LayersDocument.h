#pragma once
// A document for the benchmarks of the animation editors: Hero with one animation, Walk, current,
// of `layers` layers of `keys` keys `spacing` frames apart (and their closing entries), the last
// layer current and the animation context on, made the workspace's active file with the dialog
// manager following it. The destructor releases the dialog and workspace managers and the document.

#include <cstdint>

class CAnimStack;
class CFileObject;
class CScene;

namespace benchsupport {

struct LayersDocument {
  LayersDocument(int layers, uint32_t keys, int32_t spacing);
  ~LayersDocument();
  LayersDocument(const LayersDocument&) = delete;
  LayersDocument& operator=(const LayersDocument&) = delete;

  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CAnimStack* stack = nullptr;  // the current layer
};

}  // namespace benchsupport
