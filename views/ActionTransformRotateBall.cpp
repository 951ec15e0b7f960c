/*
 * Turns the selection by a trackball drag. Execute unpacks the logged parameters, checks the scale
 * factor and hands them to PublicExecute, which gets a quaternion from BallRotation and passes it
 * as a matrix to a transient CActionTransformAxis. The turn is measured from the drag's starting
 * point, not from the previous pointer position, so each execution carries the whole turn and
 * relies on the earlier state having been restored first. The static frame fields are defined
 * here, but the turn takes its frame from the parameters alone.
 */
#include "views/ActionTransformRotateBall.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/services/LogProgressManager.h"
#include "scene/CameraBase.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "views/ActionTransformAxis.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

CUserActionInfo<CActionTransformRotateBallBlenderStyle> CActionTransformRotateBallBlenderStyle::ActionInfo(
    "CActionTransformRotateBallBlenderStyle", 0);
CUserActionInfo<CActionTransformRotateBallMayaStyle_UNUSED>
    CActionTransformRotateBallMayaStyle_UNUSED::ActionInfo("CActionTransformRotateBallMayaStyle_UNUSED", 0);

CPomeliaView* CActionTransformRotateBallBlenderStyle::WorkingView = nullptr;
Vec4f CActionTransformRotateBallBlenderStyle::Depth(0.f);
Vec4f CActionTransformRotateBallBlenderStyle::Right(0.f);
Vec4f CActionTransformRotateBallBlenderStyle::Up(0.f);
Vec4f CActionTransformRotateBallBlenderStyle::GizmoPlane(0.f);
Vec4f CActionTransformRotateBallBlenderStyle::StartingPoint(0.f);
// Zero is not a usable scale, so a turn built from this value before a drag has set it is refused.
float CActionTransformRotateBallBlenderStyle::ScaleFactor = 0.f;

Vec4f CActionTransformRotateBallMayaStyle_UNUSED::PreviousPoint(0.f);
Quatf CActionTransformRotateBallMayaStyle_UNUSED::TransQuatf(1.f, 0.f, 0.f, 0.f);
float CActionTransformRotateBallMayaStyle_UNUSED::ScaleFactor = 1.f;

namespace {

// The finiteness test is needed beside the comparison because positive infinity is also greater
// than zero. Zero is refused because BallRotation divides by the scale factor.
bool IsUsableScale(float scaleFactor) {
  return std::isfinite(scaleFactor) && scaleFactor > 0.f;
}

}  // namespace

Quatf CActionTransformRotateBallBlenderStyle::BallRotation(float scaleFactor, const Vec4f& right,
                                                           const Vec4f& up, const Vec4f& start,
                                                           const Vec4f& current) {
  if (!IsUsableScale(scaleFactor)) return Quatf(1.f, 0.f, 0.f, 0.f);
  // The 0.5 makes t1 and t2 half angles, which is what a quaternion's cosine and sine take. With a
  // scale factor of 2 and a pointer moved 2 units along `right`, d is 0.5 along `right`, t1 is 0.5
  // and the turn about `up` is 1 radian.
  const Vec4f d = (current - start) * (0.5f / scaleFactor);
  const float t1 = glm::dot(d, right);
  const float t2 = glm::dot(d, up);
  // glm's quaternions take w first.
  const Quatf qUp(std::cos(t1), up.x * std::sin(t1), up.y * std::sin(t1), up.z * std::sin(t1));
  const Quatf qRight(std::cos(t2), right.x * std::sin(t2), right.y * std::sin(t2), right.z * std::sin(t2));
  // The right-hand factor acts first, so the turn about `up` comes before the one about `right`;
  // swapping them gives another rotation. The conjugate reverses the second turn, and it equals
  // the inverse only while `right` is of unit length.
  return glm::conjugate(qRight) * qUp;
}

void CActionTransformRotateBallBlenderStyle::PublicExecute(CScene* scene, int kind, unsigned orientation,
                                                           unsigned char flags, bool /*discrete*/,
                                                           float scaleFactor, const Vec4f& right,
                                                           const Vec4f& up, const Vec4f& start,
                                                           const Vec4f& current, CObject3D* object,
                                                           const std::set<CObject3D*>& excluded) {
  // Checked again for callers that do not come through Execute. Without it the identity from
  // BallRotation would still be sent through the transform core.
  if (!IsUsableScale(scaleFactor)) return;
  const Mat4f matrix = glm::mat4_cast(BallRotation(scaleFactor, right, up, start, current));
  // A transient command: its snapshot is taken afresh from the state the action manager restored
  // before this execution.
  CActionTransformAxis transform;
  transform.TransformFromTransMat(scene, kind, orientation, flags, matrix, TrackTypeMRS::RotateXYZ, object,
                                  nullptr, false, nullptr, false, &excluded, true);
}

void CActionTransformRotateBallBlenderStyle::Execute(const CParamListBase& params, CParamList** /*results*/) {
  CScene* scene = nullptr;
  int kind = 0;
  unsigned orientation = 0;
  unsigned char flags = 0;
  bool discrete = false;
  Vec4f ballPoint(0.f);
  Vec4f start(0.f);
  Vec4f right(0.f);
  Vec4f up(0.f);
  // Starts at a value the check below refuses, so a line that carries no drag frame turns nothing.
  float scaleFactor = 0.f;
  params.ReadParams(10, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&kind),
                    new CReadParameterDirect<unsigned>(&orientation),
                    new CReadParameterDirect<unsigned char>(&flags),
                    new CReadParameterDirect<bool>(&discrete), new CReadParameterDirect<Vec4f>(&ballPoint),
                    new CReadParameterDirect<Vec4f>(&start), new CReadParameterDirect<Vec4f>(&right),
                    new CReadParameterDirect<Vec4f>(&up), new CReadParameterDirect<float>(&scaleFactor));
  // Tested before PublicExecute because that method returns silently on the same condition, and
  // the refusal would leave no error line.
  if (!IsUsableScale(scaleFactor)) {
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("The rotate ball was given no usable drag frame: nothing was turned."),
        CLogProgressManager::LogError, false);
    return;
  }
  // The ball never turns the camera the scene is seen through.
  std::set<CObject3D*> excluded;
  // The camera matters only when it is selected, since the set is taken away from the selection.
  // Without a scene the set stays empty.
  if (scene) {
    CCameraBase* camera = scene->GetFocusedCam();
    if (camera && camera->IsSelected()) excluded.insert(camera);
  }
  // The logged `discrete` value is not forwarded. The null object makes the turn apply to the
  // selection less `excluded`.
  PublicExecute(scene, kind, orientation, flags, false, scaleFactor, right, up, start, ballPoint, nullptr,
                excluded);
}

void CActionTransformRotateBallMayaStyle_UNUSED::Execute(const CParamListBase& params,
                                                         CParamList** /*results*/) {
  CScene* scene = nullptr;
  int kind = 0;
  unsigned orientation = 0;
  bool first = false;
  bool second = false;
  Vec4f ballPoint(0.f);
  params.ReadParams(6, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&kind),
                    new CReadParameterDirect<unsigned>(&orientation), new CReadParameterDirect<bool>(&first),
                    new CReadParameterDirect<bool>(&second), new CReadParameterDirect<Vec4f>(&ballPoint));
  // This trackball measures the turn from the previous point, which only a turn already applied
  // would set: with no previous point there is nothing to turn.
}
