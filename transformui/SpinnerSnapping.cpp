// The Spinner's snapping of a moved point onto the world axes and onto the plane x = 0, as the
// view that shows the move sees them: distances are measured in pixels of that view, and its
// camera decides which axes may snap.
#include "transformui/SpinnerDialog.h"

#include "app/preferences/SkeletonPreferences.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"

#include <QPoint>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

// Half the length of the axis lines a point snaps onto.
constexpr float kAxisHalfLength = 10000.f;
// The cosine of 22.5 degrees: how near the Z axis a camera stands to snap onto the plane x = 0.
constexpr float kFacingCosine = 0.9238795f;
// The skeleton preferences' default, used without a preferences document.
constexpr float kDefaultThreshold = 10.f;

float SnapThreshold() {
  const CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  return preferences ? static_cast<float>(preferences->GetSnapAxisPixelThreshold()) : kDefaultThreshold;
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool IsFinite(const Vec2f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// The window pixel of `point` in `view` through `matrix` (projection times view), before
// truncation; false when it does not project.
bool ToPixel(const Mat4f& matrix, const QRectangle& rect, const Vec4f& point, Vec2f& pixel) {
  const Vec4f clip = matrix * Vec4f(Vec3f(point), 1.f);
  if (!(std::fabs(clip.w) > 0.f)) return false;
  const Vec2f ndc = Vec2f(clip) / clip.w;
  pixel = Vec2f(static_cast<float>(rect.left) + (ndc.x + 1.f) * static_cast<float>(rect.Width()) * 0.5f,
                static_cast<float>(rect.top) + (1.f - ndc.y) * static_cast<float>(rect.Height()) * 0.5f);
  return IsFinite(pixel);
}

// Whole pixels, truncated as the window counts them.
Vec2f Truncated(const Vec2f& pixel) {
  return Vec2f(std::trunc(pixel.x), std::trunc(pixel.y));
}

// The ray under window pixel `pixel` of `view`: its origin on the near plane and unit direction.
bool MouseRay(const Mat4f& matrix, const QRectangle& rect, const Vec2f& pixel, Vec3f& origin,
              Vec3f& direction) {
  const Vec2f ndc(
      (pixel.x - static_cast<float>(rect.left)) / (static_cast<float>(rect.Width()) * 0.5f) - 1.f,
      1.f - (pixel.y - static_cast<float>(rect.top)) / (static_cast<float>(rect.Height()) * 0.5f));
  const Mat4f inverse = glm::inverse(matrix);
  const Vec4f nearPoint = inverse * Vec4f(ndc, -1.f, 1.f);
  const Vec4f farPoint = inverse * Vec4f(ndc, 1.f, 1.f);
  if (!(std::fabs(nearPoint.w) > 0.f) || !(std::fabs(farPoint.w) > 0.f)) return false;
  origin = Vec3f(nearPoint) / nearPoint.w;
  const Vec3f toFar = Vec3f(farPoint) / farPoint.w - origin;
  const float length = glm::length(toFar);
  if (!(length > 1e-12f) || !std::isfinite(length)) return false;
  direction = toFar / length;
  return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
}

// The point of world axis `axis` (within its half length) nearest to the ray; false when the ray
// runs along the axis.
bool NearestOnAxis(int axis, const Vec3f& origin, const Vec3f& direction, Vec4f& nearest) {
  Vec3f a(0.f);
  a[axis] = 1.f;
  const float b = glm::dot(a, direction);
  const float denominator = 1.f - b * b;
  if (std::fabs(denominator) < 1e-5f) return false;
  const Vec3f w = -origin;
  const float t = (b * glm::dot(direction, w) - glm::dot(a, w)) / denominator;
  nearest = Vec4f(std::fmin(std::fmax(t, -kAxisHalfLength), kAxisHalfLength) * a, 1.f);
  return std::isfinite(t);
}

}  // namespace

void CSpinnerDialog::SnapPlaneOrigin(Vec4f& point, int axis) {
  CScene* scene = CurrentScene();
  QPoint cursor;
  // The host the views are drawn in (the main window's in the program).
  CCustomControlGL* host = RenderingGLHost() ? RenderingGLHost() : MainGLHost();
  CPomeliaView* view = scene && GLHostCursorPos(host, &cursor) ? scene->GetViewUnderPos(cursor) : nullptr;
  SnapPlaneOriginInView(view, point, axis);
}

void CSpinnerDialog::SnapPlaneOriginInView(CPomeliaView* view, Vec4f& point, int axis) {
  CCameraBase* camera = view ? view->m_camera : nullptr;
  if (!camera || view->m_rect.Width() <= 0 || view->m_rect.Height() <= 0) {
    _snappingToAxis = 0;
    return;
  }
  camera->UpdateViewMatrix();
  const Mat4f matrix = view->m_projMatrix * camera->GetViewMatrix();
  if (!camera->HasRenderFlag(CCameraBase::RenderGrid)) {
    _snappingToAxis = 0;
    return;
  }
  const QRectangle& rect = view->m_rect;
  Vec2f pixel;
  if (!ToPixel(matrix, rect, point, pixel)) {
    _snappingToAxis = 0;
    return;
  }
  pixel = Truncated(pixel);
  Vec4f target(0.f, 0.f, 0.f, 1.f);
  const float threshold = SnapThreshold();
  unsigned snapped = 0;
  unsigned parallel = 0;
  int count = 0;
  for (unsigned a = 0; a < 3; ++a) {
    const unsigned bit = 1u << a;
    if (camera->IsAxisParallelToCameraDirection(a)) {
      parallel = bit;
      continue;
    }
    Vec3f origin, direction;
    if (!MouseRay(matrix, rect, pixel, origin, direction)) {
      _snappingToAxis = 0;
      return;
    }
    Vec4f nearest;
    Vec2f onScreen;
    if (!NearestOnAxis(static_cast<int>(a), origin, direction, nearest) ||
        !ToPixel(matrix, rect, nearest, onScreen))
      continue;
    if (glm::length(onScreen - pixel) >= threshold) continue;
    if (!camera->ComputeSnapPosition(bit, nearest, point, target)) continue;
    pixel = Truncated(onScreen + Vec2f(0.5f));
    snapped = bit;
    ++count;
  }
  if (count == 3 || (count == 2 && parallel)) {
    target = Vec4f(0.f, 0.f, 0.f, 1.f);
    snapped = 7;
  }
  if (camera->AvoidAnyNonOriginSnap(snapped, axis, point, _snappingToAxis)) return;
  if (camera->MustSnap(snapped)) point = target;
  _snappingToAxis = (snapped & 0x6) ? (snapped | parallel) : 0;
}

void CSpinnerDialog::SnapPlaneXWithCameraFacingCriteria(Vec4f& point) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentCharacter() : nullptr;
  if (current && current->IsKindOf(CCharacter::ClassReg())) {
    const int mode = static_cast<CCharacter*>(current)->GetCurrentTransformMode(false);
    if (mode != 2 && mode != 4) return;
  }
  CScene* scene = CurrentScene();
  CPomeliaView* view = scene ? scene->GetFocusedView() : nullptr;
  CCameraBase* camera = view ? view->m_camera : nullptr;
  if (!camera || !camera->HasRenderFlag(CCameraBase::RenderGrid)) return;
  const int id = camera->GetCameraId();
  if (id == 2 || id == 3) return;
  camera->UpdateViewMatrix();
  // Where the camera stands: within 22.5 degrees of the Z axis about the vertical.
  const Vec4f position = glm::inverse(camera->GetViewMatrix())[3];
  const float across = glm::length(Vec4f(position.x, 0.f, position.z, position.w - 1.f));
  if (!(across > 0.f) || !(std::fabs(position.z) / across >= kFacingCosine)) return;
  const Mat4f matrix = view->m_projMatrix * camera->GetViewMatrix();
  Vec4f onPlane = point;
  onPlane.x = 0.f;
  Vec2f pixel, planePixel;
  if (!ToPixel(matrix, view->m_rect, point, pixel) || !ToPixel(matrix, view->m_rect, onPlane, planePixel))
    return;
  if (glm::length(Truncated(pixel) - Truncated(planePixel)) >= SnapThreshold()) return;
  point.x = 0.f;
  _snappingToAxis = 8;
}
