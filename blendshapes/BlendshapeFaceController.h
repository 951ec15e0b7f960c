#pragma once

#include "blendshapes/BlendshapeController.h"

#include <cstdint>
#include <vector>

// A blendshape controller driven by clicks on the mesh: the mouse button ("Click": 0 left, 1 middle, 2
// right) and the polygons it reacts to ("InteractiveFaces").
class CBlendshapeFaceController : public CBlendshapeController {
  POM_DATA_OBJECT(CBlendshapeFaceController)

 public:
  static CMemberStructAtom<uint32_t> __Click;
  static CMemberArrayStructAtom<uint32_t> __InteractiveFaces;

  CBlendshapeFaceController();
  ~CBlendshapeFaceController() override;

  const uint32_t& GetClick() const { return _click; }
  const std::vector<uint32_t>& GetInteractiveFaces() const { return _interactiveFaces; }
  // Adds polygon `face` to "InteractiveFaces" when it is not there yet (undoable); whether it was
  // added.
  bool AddInteractiveFace(uint32_t face);
  // Removes polygon `face` from "InteractiveFaces" (undoable); whether it was there.
  bool RemoveInteractiveFace(uint32_t face);

 private:
  uint32_t _click = 0;
  std::vector<uint32_t> _interactiveFaces;
};
