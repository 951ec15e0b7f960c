#pragma once
// The base of the tools that put an element (a joint) where the user points in a 3D view: inside
// the mesh under the cursor, midway between where the pointer's ray enters and leaves it, or
// else on the world plane through the origin that faces the camera best, snapped onto the axes as
// the Spinner snaps moved points.

#include "app/actions/UserAction.h"
#include "objectmodel/Geo3D.h"
#include "objectmodel/ValueTypes.h"

#include <vector>

class CMesh;
class CPomeliaView;
class QPoint;

class CActionCenteredElement : public CUserAction {
 public:
  // Places the element for window point `point` of the current scene's views. With `pickMeshes`
  // the visible meshes are tried first. With `probe` the view under the cursor is used and nothing
  // runs; otherwise the focused view, and the derived action runs as a step of the open mouse
  // action (begun from its registration when none is open; the caller ends it) with the
  // parameters (the dialog manager's current character as CDataObject*, the position as Vec4f).
  // False, nothing run, without a view or a ray through the point.
  bool PlaceElement(const QPoint& point, bool pickMeshes, bool probe);
  // The position of the last successful PlaceElement.
  const Vec4f& GetPlacedPosition() const { return _placed; }

  // The position for `ray` before snapping: the midpoint of the first and the last crossing of
  // the first mesh of `meshes` that the ray meets (its only crossing when it has one), or, without
  // a mesh hit, where the ray meets the plane through the origin perpendicular to the world axis
  // most parallel to `cameraDirection`. `axis` receives that axis (0 X, 1 Y, 2 Z). False when the
  // ray runs parallel to that plane and meets no mesh.
  static bool ComputePlacement(const std::vector<CMesh*>& meshes, const Geo3D::Segment& ray,
                               const Vec3f& cameraDirection, Vec4f& position, int& axis);
  // The ray through window point `point` of `view`, from its near to its far plane.
  static bool ViewRay(const CPomeliaView* view, const QPoint& point, Geo3D::Segment& ray);

 private:
  Vec4f _placed{0.f, 0.f, 0.f, 1.f};
};
