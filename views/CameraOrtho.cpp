/*
 * Gives an orthographic camera its view and projection matrices. The view is the inverse of the
 * camera's global matrix, while the projection combines the stored visible height with the
 * viewport's aspect. CameraMatrix separately offers six fixed orientations by index.
 */
#include "views/CameraOrtho.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

POM_DATA_OBJECT_CLASS(CCameraOrtho, CCameraBase, "CameraOrtho", 0x202, "Camera");
POM_MEMBER(CCameraOrtho, CentimetersInHeight, _centimetersInHeight, 0);
POM_MEMBER(CCameraOrtho, WorldOffsetX, _worldOffsetX, 0);
POM_MEMBER(CCameraOrtho, WorldOffsetY, _worldOffsetY, 0);

const Mat4f& CCameraOrtho::CameraMatrix(int cameraId) {
  static const Mat4f matrices[6] = {
      Mat4f(1.f),
      glm::rotate(Mat4f(1.f), glm::pi<float>(), Vec3f(0.f, 1.f, 0.f)),
      glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f)),
      glm::rotate(Mat4f(1.f), -glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f)),
      glm::rotate(Mat4f(1.f), -glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
      glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
  };
  static const Mat4f identity(1.f);
  // Both results are function statics, so the returned reference stays valid after the call.
  return cameraId >= 0 && cameraId < 6 ? matrices[cameraId] : identity;
}

CCameraOrtho::CCameraOrtho() {
  SetName(CAtom(QStringLiteral("CameraOrtho")));
  SetMemberValue(this, __CentimetersInHeight, 500.f);
  SetMemberValue(this, __WorldOffsetX, 0.f);
  SetMemberValue(this, __WorldOffsetY, 0.f);
}

CCameraOrtho::~CCameraOrtho() = default;

Mat4f CCameraOrtho::ComputeViewMatrix(bool, int) {
  return glm::inverse(CurrentGlobalMatrix());
}

Mat4f CCameraOrtho::OrthographicMatrix(float height, float aspect) {
  // A height of 500 with an aspect of 2 shows 500 units to each side and 250 up and down.
  const float halfWidth = 0.5f * height * aspect;
  Mat4f m = glm::ortho(-halfWidth, halfWidth, -0.5f * height, 0.5f * height, -1.f, 1.f);
  // Replaces the depth scale from the -1 to 1 range above: z from 1000 to -1000 now maps to -1 to
  // 1.
  m[2][2] = -0.001f;
  m[3][2] = 0.f;
  m[3][3] = 1.f;
  return m;
}

Mat4f CCameraOrtho::ComputeProjMatrix(bool reference, int) {
  int width = 0;
  int height = 0;
  CurrentViewportSize(width, height);
  // An empty viewport gives a square aspect instead of a division by zero.
  const float aspect = width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  return OrthographicMatrix(reference ? 2.f : _centimetersInHeight, aspect);
}
