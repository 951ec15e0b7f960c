#include "views/ManipulatorFrames.h"

#include "scene/QuatMath.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace manipulatorframes {

namespace {

// The point `p` (w = 1) through the view-projection, divided by its w.
Vec4f Project(const Mat4f& viewProjection, const Vec4f& p) {
  const Vec4f clip = viewProjection * p;
  return clip / clip.w;
}

// Whether the camera-facing rotation replaces the frame's own axes rather than being handed out
// as a separate facing frame.
bool FrameTakesFacingAxes(unsigned options, unsigned mode, int spinnerMRSMode) {
  if (options & OptionScreenAxes) return true;
  if (mode == 6 && spinnerMRSMode == 0) return true;
  return mode == 3 && (spinnerMRSMode == 1 || spinnerMRSMode == 3);
}

}  // namespace

Mat4f RotationFrameAt(const Quatf& rotation, const Vec4f& position) {
  Mat4f frame = glm::mat4_cast(rotation);
  frame[3] = position;
  return frame;
}

Mat4f ComputeScreenSpaceFrame(const Mat4f& positionSource, const Mat4f& rotationSource) {
  return RotationFrameAt(GetQuatFromMatrix(rotationSource), positionSource[3]);
}

void ComputeRefFrame(Mat4f& frame, unsigned options, const WorkingViewCamera& view, float& screenToWorld,
                     const RefFrameOutputs& outputs, unsigned mode, int spinnerMRSMode) {
  Mat4f f = frame;
  if (options & OptionWorldAxes) {
    for (int i = 0; i < 3; ++i) f[i] = Mat4f(1.f)[i];
  } else if (!(options & OptionScreenAxes)) {
    for (int i = 0; i < 3; ++i) {
      const float length = glm::length(f[i]);
      if (length > 0.f) f[i] /= length;
    }
  }

  const Mat4f viewProjection = view.projection * view.viewMatrix;

  if (outputs.cameraSide) {
    // The camera's position in the frame's coordinates: its sign per axis tells the side.
    const Mat4f relative = glm::inverse(f) * view.cameraGTM;
    for (int i = 0; i < 3; ++i) outputs.cameraSide[i] = relative[3][i] > 0.f;
  }

  const Vec4f origin = Project(viewProjection, f[3]);
  const Vec4f right = Project(viewProjection, f[3] + view.cameraGTM[0]);

  if (outputs.screenAxes) {
    Mat4f& axes = *outputs.screenAxes;
    axes[3] = origin;
    for (int i = 0; i < 3; ++i) {
      const Vec3f axis = Vec3f(f[i]);
      const float length = glm::length(axis);
      const Vec4f step = length > 0.f ? Vec4f(axis / length, 0.f) : Vec4f(0.f);
      axes[i] = Project(viewProjection, f[3] + step) - origin;
    }
  }

  if (outputs.inverseViewProjection) {
    const Mat4f inverse = glm::inverse(viewProjection);
    *outputs.inverseViewProjection = inverse;
    const Mat4f facingAxes = glm::mat4_cast(GetQuatFromMatrix(inverse));
    if (FrameTakesFacingAxes(options, mode, spinnerMRSMode)) {
      for (int i = 0; i < 3; ++i) f[i] = facingAxes[i];
    } else if (outputs.facing) {
      Mat4f facing = facingAxes;
      facing[3] = f[3];
      *outputs.facing = facing;
    }
  }

  // One sixteenth of the normalised width is 0.125; the camera's right vector at the frame's
  // origin gives how much of that width one world unit covers.
  const float screenStep = std::fabs(origin.x - right.x);
  screenToWorld =
      0.125f / screenStep * static_cast<float>(view.clientWidth) / static_cast<float>(view.viewWidth);
  frame = f;
}

}  // namespace manipulatorframes
