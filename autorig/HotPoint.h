#pragma once
// A hot point: a marker the artist drops inside the character's meshes to show the auto-rigger
// where a body point lies (pelvis, neck, ankle, shoulder, wrist, finger tips). A direct child of
// the scene named "Hotpoint_<label>", its place the translation of its local matrix. It draws as
// three spokes over a faint disk, facing the camera whatever its own rotation, above the meshes;
// it is picked anywhere inside the disk. Its name is read-only in the tree and in name edits.

#include "scene/Object3D.h"

#include <vector>

class CHotPoint : public CObject3D {
  POM_DATA_OBJECT(CHotPoint)

 public:
  static CMemberStructAtom<float> __HotPointSize;

  // The disk's segments; a spoke is 10 size units long and half a size unit wide.
  static constexpr int DiskSegments = 40;

  // "HotPointSize" 1, then "Flags" bit 0x10 (the read-only name).
  CHotPoint();
  ~CHotPoint() override;

  float GetHotPointSize() const { return _hotPointSize; }

  // In the joints colour of the colour preferences: the spokes, and the disk at 50/255 of its
  // alpha.
  void Render() override;
  // The whole disk and the spokes in the pick colour of `pickId`, which steps by one.
  void RenderPick(unsigned& pickId, const CElementPredicate* elements) override;
  // The shared drawing; `picking` for the pick pass.
  void RenderPickingOrNot(bool picking);

  // The glyph in its own plane (x right, y up, z toward the viewer) for size `size`: the spokes as
  // triangles (two per spoke, three points each) and the disk as a fan (its centre then
  // DiskSegments + 1 rim points, the first repeated).
  static void GlyphGeometry(float size, std::vector<Vec3f>& spokeTriangles, std::vector<Vec3f>& diskFan);

 private:
  float _hotPointSize = 1.f;
};
