#pragma once

#include "app/actions/InteractiveUserAction.h"
#include "objectmodel/Geo3D.h"
#include "objectmodel/ValueTypes.h"

#include <QPoint>

#include <vector>

class CCharacter;
class CMesh;
class CPomeliaView;
class CScene;

// An interactive tool that places one new element of the current character in the views: under
// the cursor on the axis plane that faces the camera, or, over a mesh, midway through the mesh, then
// snapped onto the world axes and the plane x = 0 as the Spinner snaps moved points. The derived
// tool's registration runs as a mouse action with (current character, position).
class CActionCenteredElement : public CInteractiveUserAction {
 public:
  // Places the element for the cursor `point` (window pixels of the GL host): with `pickMeshes`, the
  // mesh under the cursor gives the midpoint between the first and the last of its surfaces the
  // mouse ray crosses (the only one when it crosses one), its x set to 0 when the last snap was onto
  // the plane x = 0; otherwise, or without a mesh there, the ray meets the plane through the origin
  // perpendicular to the world axis most parallel to the camera's direction. Either position is
  // then snapped (axes, then the x = 0 plane). Without `probe`, runs the open mouse action with
  // (current character, position); with it, runs nothing. False, doing nothing, without a current
  // scene, a view under the point, a mouse ray or a plane hit. `placed`, when given, receives the
  // position on true.
  bool PlaceElement(const QPoint& point, bool pickMeshes, bool probe, Vec4f* placed = nullptr);

  // The ray from the near to the far plane through window pixel `point` of `view` (its camera and
  // projection); false without a camera or for an empty view.
  static bool MouseRay(const CPomeliaView* view, const QPoint& point, Geo3D::Segment& ray);
  // The world axis (0 X, 1 Y, 2 Z) most parallel to `direction`; ties go to the lower axis.
  static int MostParallelAxis(const Vec3f& direction);
  // Where the ray's line meets the plane through the origin perpendicular to world axis `axis`;
  // false when the ray runs parallel to it.
  static bool OnAxisPlane(const Geo3D::Segment& ray, int axis, Vec4f& out);
  // The midpoint of the first and the last crossing of the ray's line, from its start on, with the
  // polygons `polygons` (vertex index lists into `vertices`, world positions; fans of triangles);
  // the single crossing when there is one; false when it crosses none.
  static bool MidpointThrough(const Geo3D::Segment& ray, const std::vector<Vec4f>& vertices,
                              const std::vector<std::vector<uint32_t>>& polygons, Vec4f& out);
  // MidpointThrough for `mesh` as it stands in the world (its vertices under its current global
  // matrix); hidden polygons are left out.
  static bool MidpointThroughMesh(const Geo3D::Segment& ray, CMesh& mesh, Vec4f& out);

 protected:
  // The character the element is made for: the dialog manager's current character, or null.
  static CCharacter* CurrentCharacter();
  static CScene* CurrentScene();
};
