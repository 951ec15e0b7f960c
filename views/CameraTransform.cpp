// Camera placement through the transform core: a camera moved by navigation or centring is moved
// like any other object, so that a keyed camera gets keys in the animation context and every change
// joins the current undo step.
#include "scene/CameraBase.h"

#include "scene/MatrixUtils.h"
#include "scene/SceneDocument.h"
#include "scene/TransformComposition.h"
#include "ui/host/GLHostAccess.h"
#include "views/ActionTransformAxis.h"

#include <glm/matrix.hpp>

void CCameraBase::UpdateLTM(const Mat4f& matrix) {
  Mat4f target = matrix;
  glm::OrthonormalizeMatrix(target);
  const Mat4f global = CurrentGlobalMatrix();
  const Mat4f delta = target * glm::inverse(global);
  if (!TransformComposition::IsFinite(target) || !TransformComposition::IsFinite(delta)) return;
  // The core applies a world-oriented matrix about the object's position (F × m × inverse(F)
  // before the global matrix, F the world axes at the camera): handing it inverse(F) × delta × F
  // makes the new global matrix delta × global, the target.
  Mat4f at(1.f);
  at[3] = global[3];
  CActionTransformAxis transient;
  transient.TransformFromTransMat(scenedocument::SceneOf(this), -1, CActionTransformBase::OrientationWorld, 0,
                                  glm::inverse(at) * delta * at, CActionTransformBase::AllMRSChannels, this,
                                  nullptr, true, nullptr, true, nullptr, false);
  AfterNavigation();
}
