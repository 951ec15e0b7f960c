#pragma once

#include "app/actions/UserActionInfo.h"
#include "views/ActionTransformBase.h"

// A drag on one of the gizmo's planes: parameters the scene (CScene*), the kind (int: 0 move, 2
// scale, 4 compensated scale; any other kind changes nothing), the orientation (unsigned: 0 local,
// 1 world, 2 screen), the components (Vec4f: the move vector, or the three scale factors) and the
// transform flags (unsigned char). It builds the matrix of that move or scale and hands it to the
// transform core for the selection.
class CActionTransformPlane : public CActionTransformBase {
  POM_USER_ACTION(CActionTransformPlane)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The matrix of a plane drag and the key channels it writes (`channelMask`): a translation by the
  // components' x, y, z for a move (0x7); a scale by them along X, Y and Z for a scale or a
  // compensated scale (0x1C0); identity and no channel for any other kind.
  static Mat4f BuildMatrix(int kind, const Vec4f& components, unsigned& channelMask);
};

// Where the ray from `origin` along `direction` meets the plane through `planePoint` with normal
// `planeNormal` (neither needs to be of unit length). False, leaving `hit` unchanged, when the ray is
// parallel to the plane (within a tolerance relative to the vectors' lengths), when either vector is
// zero or when the result is not finite; a plane behind the origin still gives its point (the
// gizmo's planes are dragged from either side).
bool IntersectRayPlane(const Vec3f& origin, const Vec3f& direction, const Vec3f& planePoint,
                       const Vec3f& planeNormal, Vec3f& hit);
