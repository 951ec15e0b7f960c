/*
 * Gives an axis view its matrices without perspective, and navigates it by sliding the camera in
 * its own view plane or by changing the height it shows. Depth does not alter apparent size, so a
 * plain zoom changes only `_centimetersInHeight`, while panning and centring change only the local
 * matrix. Navigation turns pixels or normalised device positions into world units from that
 * height, drops a shifted matrix that is not finite, and ends in AfterNavigation so that the
 * cached matrices go stale. Grid and snapping answers depend on the camera identifier instead,
 * whose pairs 0-1, 2-3 and 4-5 each share a world axis.
 */
#include "scene/CameraOrtho.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/PomeliaView.h"
#include "scene/Transform.h"
#include "scene/TransformComposition.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

// The camera's local matrix moved by `x` along its own X axis and `y` along its own Y axis.
Mat4f ShiftedInViewPlane(const Mat4f& ltm, float x, float y) {
  Mat4f result = ltm;
  // Normalised axes keep `x` and `y` true distances when the matrix carries a scale; a column
  // shorter than 1e-5 is used as it is, which avoids dividing by zero.
  auto axis = [&](int i) {
    const Vec3f column(ltm[i]);
    const float length = glm::length(column);
    return length < 1e-5f ? column : column / length;
  };
  result[3] += Vec4f(x * axis(0) + y * axis(1), 0.f);
  return result;
}

}  // namespace

POM_DATA_OBJECT_CLASS(CCameraOrtho, CCameraBase, "CameraOrtho", 0x202, "Camera");
POM_MEMBER(CCameraOrtho, CentimetersInHeight, _centimetersInHeight, 0);
POM_MEMBER(CCameraOrtho, WorldOffsetX, _worldOffsetX, 0);
POM_MEMBER(CCameraOrtho, WorldOffsetY, _worldOffsetY, 0);

const Mat4f CCameraOrtho::_sCameraMatrices[6] = {
    Mat4f(1.f),
    glm::rotate(Mat4f(1.f), glm::pi<float>(), Vec3f(0.f, 1.f, 0.f)),
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f)),
    glm::rotate(Mat4f(1.f), -glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f)),
    glm::rotate(Mat4f(1.f), -glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
};

const Mat4f CCameraOrtho::_sGridOrientations[6] = {
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)),
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 0.f, 1.f)),
    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 0.f, 1.f)),
    Mat4f(1.f),
    Mat4f(1.f),
};

const Mat4f& CCameraOrtho::CameraMatrix(int cameraId) {
  static const Mat4f identity(1.f);
  return cameraId >= 0 && cameraId < 6 ? _sCameraMatrices[cameraId] : identity;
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
  const float halfWidth = 0.5f * height * aspect;
  Mat4f m = glm::ortho(-halfWidth, halfWidth, -0.5f * height, 0.5f * height, -1.f, 1.f);
  // Clip depth becomes -0.001 times view depth: view z -1000 maps to 1 and 1000 to -1, so objects
  // behind the camera plane are still drawn.
  m[2][2] = -0.001f;
  m[3][2] = 0.f;
  m[3][3] = 1.f;
  return m;
}

Mat4f CCameraOrtho::ComputeProjMatrix(bool reference, int) {
  int width = 0;
  int height = 0;
  CurrentViewportSize(width, height);
  const float aspect = width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  // A height of 2 makes the vertical scale 1, so the reference projection does not change with the
  // zoom.
  return OrthographicMatrix(reference ? 2.f : _centimetersInHeight, aspect);
}

Vec2f CCameraOrtho::ZoomShift(const Vec2f& ndc, float oldHeight, float newHeight, float aspect) {
  // From height 500 to 400 at aspect 2, a point at ndc x 0.5 lies 250 units right of centre; the
  // shift of 50 leaves 200, which is again 0.5 of the new half width 400.
  const float change = oldHeight - newHeight;
  return Vec2f(change * ndc.x * 0.5f * aspect, change * ndc.y * 0.5f);
}

void CCameraOrtho::OnZoom(long step, bool aroundSelection) {
  const float oldHeight = _centimetersInHeight;
  if (std::isnan(oldHeight)) return;
  // The shift below uses this clamped height, so a zoom stopped at a limit does not move the
  // camera either.
  const float newHeight = ClampZoomLength(ZoomFactor(step) * static_cast<double>(oldHeight));
  if (aroundSelection) {
    const CPomeliaView* view = FocusedView();
    CObject3D* selected = LastSelectedObject();
    if (view && selected && view->m_rect.Width() > 0 && view->m_rect.Height() > 0) {
      const Vec4f clip = view->m_projMatrix * ComputeViewMatrix(false, CurrentFrame) *
                         Vec4f(Vec3f(selected->GetCurrentGTT().matrix[3]), 1.f);
      const float aspect =
          static_cast<float>(view->m_rect.Width()) / static_cast<float>(view->m_rect.Height());
      const Vec2f shift = ZoomShift(Vec2f(clip) / clip.w, oldHeight, newHeight, aspect);
      const Mat4f moved = ShiftedInViewPlane(GetLTM(), shift.x, shift.y);
      if (TransformComposition::IsFinite(moved)) SetLTM(moved);
    }
  }
  SetMemberValue(this, __CentimetersInHeight, newHeight);
  AfterNavigation();
}

void CCameraOrtho::OnPan(long dx, long dy, bool) {
  const CPomeliaView* view = FocusedView();
  const int height = view ? view->m_rect.Height() : 0;
  if (height <= 0 || std::isnan(_centimetersInHeight)) return;
  // World units per pixel, the same for both axes: 500 units over 1000 pixels give 0.5. A drag of
  // 10 right and 10 down then moves the camera 5 left and 5 up, since pixel y grows downward.
  const float s = _centimetersInHeight / static_cast<float>(height);
  const Mat4f moved = ShiftedInViewPlane(GetLTM(), -static_cast<float>(dx) * s, static_cast<float>(dy) * s);
  if (!TransformComposition::IsFinite(moved)) return;
  SetLTM(moved);
  AfterNavigation();
}

void CCameraOrtho::CenterOnPoint(const Vec4f& point, CPomeliaView* view) {
  if (!view) return;
  const int width = view->m_rect.Width();
  const int height = view->m_rect.Height();
  if (width <= 0 || height <= 0) return;
  const Vec4f clip = view->m_projMatrix * ComputeViewMatrix(false, CurrentFrame) * Vec4f(Vec3f(point), 1.f);
  const Vec2f n = Vec2f(clip) / clip.w;
  const float h = _centimetersInHeight;
  const Mat4f moved = ShiftedInViewPlane(
      GetLTM(), n.x * 0.5f * h * static_cast<float>(width) / static_cast<float>(height), n.y * 0.5f * h);
  if (!TransformComposition::IsFinite(moved)) return;
  SetLTM(moved);
  AfterNavigation();
}

bool CCameraOrtho::GetGizmoToCamVector(const Mat4f&, Vec4f& out) {
  out = Vec4f(Vec3f(CurrentGlobalMatrix()[2]), 0.f);
  return true;
}

bool CCameraOrtho::GetGridMatrix(bool gridOn, Mat4f& out, bool& groundOnly) {
  const int id = GetCameraId();
  if (gridOn) {
    out = id >= 0 && id < 6 ? _sGridOrientations[id] : Mat4f(1.f);
    return true;
  }
  if (id == 4 || id == 5) return false;
  if (const CCustomControlGL* host = MainGLHost(); host && !host->GetShowHUD()) return false;
  out = Mat4f(1.f);
  // Only this path writes `groundOnly`; with the grid on it keeps the value the caller gave it.
  groundOnly = true;
  return true;
}

bool CCameraOrtho::IsAxisParallelToCameraDirection(unsigned axis) {
  // X gives 1 and matches identifiers 2 and 3, Y gives 2 for 4 and 5, Z gives 0 for 0 and 1.
  return static_cast<int>((axis + 1) % 3) == GetCameraId() / 2;
}

bool CCameraOrtho::ComputeSnapPosition(unsigned mask, const Vec4f& position, const Vec4f& reference,
                                       Vec4f& out) {
  if (mask == 0) return false;
  const int id = GetCameraId();
  if (id == 2 || id == 3) return false;
  out = position;
  // In a Top view, position (10, 20, 30) with reference (1, 2, 3) gives (10, 2, 3): only x snaps
  // there, while Front and Back snap x and y.
  out.z = reference.z;
  if (id == 4 || id == 5) out.y = reference.y;
  return true;
}

bool CCameraOrtho::MustSnap(unsigned mask) {
  if (mask == 7) return true;
  if ((mask & 0x6) == 0) return false;
  const int id = GetCameraId();
  return id != 2 && id != 3;
}
