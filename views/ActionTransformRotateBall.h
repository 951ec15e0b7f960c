#pragma once

#include "app/actions/UserActionInfo.h"
#include "views/ActionTransformBase.h"

#include <set>

class CPomeliaView;

// The trackball drag of the gizmo's middle handle and of the Spinner's rotate ball: the selection
// turns about the camera's up axis as the pointer moves along the camera's right axis, and about
// the right axis as it moves along the up axis. Parameters: the scene (CScene*), the kind (int), the
// orientation (unsigned), the transform flags (unsigned char), discrete (bool, carried in the log
// line; the turn is not snapped), the ball point (Vec4f, the pointer on the gizmo's plane), then the
// drag's frame as InitRotateBall left it: the starting point, the camera's right and up axes
// (Vec4f each) and the scale factor (float, world size of one gizmo unit). The frame travels in
// the parameters so that a replayed log line turns exactly as the drag did; a line without it, or
// with a scale factor that is not a finite positive number, is refused with an error line.
class CActionTransformRotateBallBlenderStyle : public CActionTransformBase {
  POM_USER_ACTION(CActionTransformRotateBallBlenderStyle)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The rotation from `start` to `current` (both on the ball's plane), applied through a transient
  // transform command to `object` (null: the selection less `excluded`). Does nothing when
  // `scaleFactor` is not finite and positive.
  static void PublicExecute(CScene* scene, int kind, unsigned orientation, unsigned char flags, bool discrete,
                            float scaleFactor, const Vec4f& right, const Vec4f& up, const Vec4f& start,
                            const Vec4f& current, CObject3D* object, const std::set<CObject3D*>& excluded);

  // The trackball's rotation: with d = (current - start) × 0.5 / scaleFactor, a turn by 2 (d · right)
  // about `up` followed by a turn by -2 (d · up) about `right`. One gizmo unit along the right axis
  // turns by one radian. Identity when `scaleFactor` is not finite and positive.
  static Quatf BallRotation(float scaleFactor, const Vec4f& right, const Vec4f& up, const Vec4f& start,
                            const Vec4f& current);

  // The frame of the current rotate-ball drag, written on the GUI thread by the gizmo's
  // InitRotateBall before the drag's first execution; all zero at start-up.
  static CPomeliaView* WorkingView;
  static Vec4f Depth;
  static Vec4f Right;
  static Vec4f Up;
  // The plane through the gizmo's origin with normal Depth: (normal, -normal · origin).
  static Vec4f GizmoPlane;
  static Vec4f StartingPoint;
  static float ScaleFactor;
};

// An alternative trackball kept registered for the logs that name it; nothing starts it and its
// execution changes nothing. Parameters: the scene, the kind (int), the orientation (unsigned), two
// bools and the ball point (Vec4f).
class CActionTransformRotateBallMayaStyle_UNUSED : public CActionTransformBase {
  POM_USER_ACTION(CActionTransformRotateBallMayaStyle_UNUSED)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  static Vec4f PreviousPoint;
  static Quatf TransQuatf;
  static float ScaleFactor;
};
