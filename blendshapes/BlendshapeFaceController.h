#pragma once

#include "blendshapes/BlendshapeController.h"

#include <cstdint>
#include <vector>

class CMirrorMatch;

// A two-axis blendshape controller driven on the face: four channels, one per direction, dragged in
// the views with one mouse button ("Click": 0 left, 1 middle, 2 right) over the mesh polygons of its
// pick area ("InteractiveFaces", painted with the zone brush).
class CBlendshapeFaceController : public CBlendshapeController {
  POM_DATA_OBJECT(CBlendshapeFaceController)

 public:
  static CMemberStructAtom<uint32_t> __Click;
  static CMemberArrayStructAtom<uint32_t> __InteractiveFaces;

  // Named "BS Face Controller".
  CBlendshapeFaceController();
  ~CBlendshapeFaceController() override;

  const uint32_t& GetClick() const { return _click; }
  const std::vector<uint32_t>& GetInteractiveFaces() const { return _interactiveFaces; }
  // Appends polygon `face` to "InteractiveFaces" unless it is there already (then nothing is
  // written, so no undo is recorded); whether it was added.
  bool AddInteractiveFace(uint32_t face);
  // Removes polygon `face` from "InteractiveFaces" (undoable); whether it was there.
  bool RemoveInteractiveFace(uint32_t face);
  // Whether the controller answers the Spinner's pushed quadrants `zones` (upper left, upper right,
  // lower left, lower right): its name is classified by `match`, the right side tested first; a
  // right (left) controller answers the right (left) quadrants, an upper (lower) one the upper
  // (lower) quadrants, one of neither kind both.
  bool CorrespondToSelectedBlendshapeZones(const std::vector<bool>& zones, const CMirrorMatch& match) const;

  // True while no polygon is in the pick area.
  bool NeedsPickArea() const override { return _interactiveFaces.empty(); }

 private:
  uint32_t _click = 0;
  std::vector<uint32_t> _interactiveFaces;
};
