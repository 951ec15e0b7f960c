/*
 * Computes the perspective camera's view and projection matrices and moves its eye for zoom, pan
 * and centring. The matrices come from pure static functions fed with the global matrix, the
 * target distance, the field of view and the aspect. Navigation reads the current global matrix,
 * replaces its translation column and writes it back with UpdateLTM, so the orientation is kept.
 * The target point is derived, not stored: it lies the target distance behind the eye along the
 * camera's Z axis, so changing one without the other moves it.
 */
#include "scene/Camera.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/Rectangle.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

POM_DATA_OBJECT_CLASS(CCamera, CCameraBase, "Camera", 0x202, "Camera");
POM_MEMBER(CCamera, _ratio, _ratio, 0);

namespace {
// Columns shorter than this keep their length when a matrix is normalised.
constexpr float kTiny = 1e-5f;

Vec3f Column(const Mat4f& m, int i) {
  return Vec3f(m[i]);
}

// Avoids a division by zero for a collapsed axis; the result is then not of unit length.
Vec3f NormalisedOrKept(const Vec3f& v) {
  const float length = glm::length(v);
  return length < kTiny ? v : v / length;
}

bool IsFinite(const Vec3f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The x of `point` in normalised device coordinates through `matrix`.
float NdcX(const Mat4f& matrix, const Vec3f& point) {
  // A point in the eye's plane has w 0 and gives an infinite or NaN result, which OnPan rejects
  // before it writes anything.
  const Vec4f clip = matrix * Vec4f(point, 1.f);
  return clip.x / clip.w;
}
}  // namespace

CCamera::CCamera() {
  SetName(CAtom(QStringLiteral("Camera")));
  SetMemberValue(this, ___ratio, 1.f);
  const float d = GetTargetDistance();
  // The cosine of 30 degrees; 0.5 is the sine. The position is d times the frame's own Z column,
  // so the target falls on the origin: with d at 700 the eye starts at about (0, 350, 606.2).
  const float c = 0.8660254f;
  Mat4f frame(1.f);
  frame[0] = Vec4f(1.f, 0.f, 0.f, 0.f);
  frame[1] = Vec4f(0.f, c, -0.5f, 0.f);
  frame[2] = Vec4f(0.f, 0.5f, c, 0.f);
  frame[3] = Vec4f(0.f, 0.5f * d, c * d, 1.f);
  // The turn is applied on the left, so it swings the position together with the axes and the
  // camera still faces the origin.
  SetLTM(glm::rotate(Mat4f(1.f), 0.2f, Vec3f(0.f, 1.f, 0.f)) * frame);
}

CCamera::~CCamera() = default;

// Near and far grow together, so their ratio stays 10000: at distance 700 they are 3.5 and 35000.
// The reference values are the same formula at distance 4, the distance of the reference view.
float CCamera::ComputeNearClipPlane(bool reference) const {
  return reference ? 0.02f : 0.005f * GetTargetDistance();
}

float CCamera::ComputeFarClipPlane(bool reference) const {
  return reference ? 200.f : 50.f * GetTargetDistance();
}

Mat4f CCamera::LookAtViewMatrix(const Mat4f& global, float distance, bool reference) {
  Mat4f matrix = global;
  float d = distance;
  if (reference) {
    // Keeps only the orientation and scale: the eye goes 4 Z columns from the origin and looks
    // back at it, wherever the camera really stands.
    matrix[3] = Vec4f(4.f * Column(matrix, 2), 1.f);
    d = 4.f;
  }
  Mat4f normalised = matrix;
  for (int i = 0; i < 3; ++i) normalised[i] = Vec4f(NormalisedOrKept(Column(matrix, i)), 0.f);

  Vec3f forward = -d * Column(normalised, 2);
  // A zero distance or a collapsed Z axis leaves no direction to normalise, so world -Z stands in.
  if (glm::length(forward) < kTiny) forward = Vec3f(0.f, 0.f, -1.f);
  const Vec3f backward = -glm::normalize(forward);
  const Vec3f up = NormalisedOrKept(Column(normalised, 1));
  Vec3f right = glm::cross(up, backward);
  const float squared = glm::dot(right, right);
  // When up is parallel to the viewing direction the cross product vanishes; the camera's own X
  // column then gives the side axis.
  right = std::fabs(squared) <= kTiny ? Column(matrix, 0) : right / std::sqrt(squared);
  const Vec3f newUp = glm::cross(backward, right);

  Mat4f frame(1.f);
  frame[0] = Vec4f(right, 0.f);
  frame[1] = Vec4f(newUp, 0.f);
  frame[2] = Vec4f(backward, 0.f);
  frame[3] = matrix[3];
  // normalised differs from matrix only in its column lengths, and all three share one position.
  // The product therefore keeps the eye at matrix[3] and brings back the scale that normalising
  // removed; without scale the view is simply the inverse of frame.
  Mat4f view = glm::inverse(matrix * glm::inverse(normalised) * frame);
  // The bottom row of an affine inverse is 0 0 0 1; writing it exactly removes rounding errors.
  for (int i = 0; i < 4; ++i) view[i][3] = i == 3 ? 1.f : 0.f;
  return view;
}

// The angle is the vertical one: 90 degrees with aspect 2 gives t = 1, so m[1][1] is 1 and m[0][0]
// is 0.5. The depth terms map the near plane to -1 and the far plane to 1. The two planes must
// differ and aspect must not be zero.
Mat4f CCamera::PerspectiveMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane) {
  const float t = std::tan(glm::radians(fovDegrees) * 0.5f);
  Mat4f m(0.f);
  m[0][0] = 1.f / (aspect * t);
  m[1][1] = 1.f / t;
  m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  m[2][3] = -1.f;
  m[3][2] = -2.f * farPlane * nearPlane / (farPlane - nearPlane);
  return m;
}

Mat4f CCamera::ComputeViewMatrix(bool reference, int frame) {
  return LookAtViewMatrix(GlobalMatrixAtFrame(frame), GetTargetDistance(), reference);
}

Mat4f CCamera::ComputeProjMatrix(bool reference, int frame) {
  int width = 0;
  int height = 0;
  QRectangle rect;
  const CScene* scene = scenedocument::SceneOf(this);
  if (scene && scene->GetViewRectOfCamera(this, rect) && !rect.IsEmpty()) {
    width = rect.Width();
    height = rect.Height();
  } else {
    CurrentViewportSize(width, height);
  }
  const float aspect = width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  return PerspectiveMatrix(GetFOV(frame), aspect, ComputeNearClipPlane(reference),
                           ComputeFarClipPlane(reference));
}

bool CCamera::ZoomEye(const Vec3f& eye, const Vec3f& offset, long step, Vec3f& newEye, float& newDistance) {
  const float length = glm::length(offset);
  if (!std::isfinite(length) || !IsFinite(eye)) return false;
  const float clamped = std::max(length, kTiny);
  newDistance = ClampZoomLength(ZoomFactor(step) * clamped);
  // The eye covers the share of offset that the zoom removes, so the pivot stays put. Step -139
  // has a factor of about 0.498: an offset of length 10 leaves a distance of 4.98 and brings the
  // eye 5.02 nearer. A positive step moves it away.
  newEye = eye + ((clamped - newDistance) / clamped) * offset;
  return true;
}

void CCamera::OnZoom(long step, bool aroundSelection) {
  Mat4f global = CurrentGlobalMatrix();
  const Vec3f eye(global[3]);
  Vec3f offset = -GetTargetDistance() * NormalisedOrKept(Column(global, 2));
  if (aroundSelection)
    if (CObject3D* selected = LastSelectedObject()) {
      const Vec3f toSelection = Vec3f(selected->GetCurrentGTT().matrix[3]) - eye;
      // The camera may itself be the last selected object; its offset is then zero and the target
      // point remains the pivot.
      if (glm::length(toSelection) > 1.f) offset = toSelection;
    }
  Vec3f newEye;
  float newDistance = 0.f;
  if (!ZoomEye(eye, offset, step, newEye, newDistance)) return;
  global[3] = Vec4f(newEye, 1.f);
  UpdateLTM(global);
  // A camera the transform core could not move (a keyed camera outside its keys) keeps its
  // distance too, or its target point would shift.
  const Vec3f moved(CurrentGlobalMatrix()[3]);
  // The first comparison lets a zoom that asks for no movement, such as step 0, go on and store
  // its distance.
  if (newEye != eye && moved == eye) return;
  SetTargetDistance(newDistance);
  AfterNavigation();
}

void CCamera::CenterOnPoint(const Vec4f& point, CPomeliaView*) {
  Mat4f global = CurrentGlobalMatrix();
  // Backs off from the point along the camera's Z axis by the unchanged target distance, the
  // reverse of how the target point is derived.
  const Vec3f eye = Vec3f(point) + GetTargetDistance() * NormalisedOrKept(Column(global, 2));
  if (!IsFinite(eye)) return;
  global[3] = Vec4f(eye, 1.f);
  UpdateLTM(global);
  InvalidateMatrices();
}

bool CCamera::GetGizmoToCamVector(const Mat4f& gizmo, Vec4f& out) {
  UpdateViewMatrix();
  const Vec3f toEye = Vec3f(glm::inverse(GetViewMatrix())[3]) - Vec3f(gizmo[3]);
  const float length = glm::length(toEye);
  // Written as a negated comparison so that a NaN length fails too.
  if (!(std::fabs(length) > kTiny) || !std::isfinite(length)) return false;
  out = Vec4f(toEye / length, 0.f);
  return true;
}

bool CCamera::GetGridMatrix(bool gridOn, Mat4f& out, bool&) {
  if (!gridOn) return false;
  out = Mat4f(1.f);
  return true;
}

bool CCamera::ComputeSnapPosition(unsigned mask, const Vec4f& position, const Vec4f& reference, Vec4f& out) {
  if (mask == 0) return false;
  out = position;
  out.z = reference.z;
  return true;
}

bool CCamera::AvoidAnyNonOriginSnap(unsigned mask, int axis, Vec4f& vector, unsigned& outMask) {
  if (mask == 7) {
    vector.x = vector.y = vector.z = 0.f;
    outMask = 7;
    return true;
  }
  // axis is a bit to test against mask, not an index. Mask 2 with axis 2 clears x and mask 1 with
  // axis 1 clears y; mask 3 clears x, because the bits of 0x6 are tested first.
  if ((mask & static_cast<unsigned>(axis)) == 0) {
    outMask = 0;
    return true;
  }
  if (mask & 0x6) {
    vector.x = 0.f;
  } else if (mask == 0x1) {
    vector.y = 0.f;
  }
  outMask = mask;
  return true;
}

bool CCamera::MustSnap(unsigned mask) {
  return mask == 7 || (mask & 0x6) != 0;
}

void CCamera::OnPan(long dx, long dy, bool aroundSelection) {
  const CPomeliaView* view = FocusedView();
  const int width = view ? view->m_rect.Width() : 0;
  if (width <= 0) return;
  Mat4f global = CurrentGlobalMatrix();
  const Vec3f eye(global[3]);
  const Vec3f x = NormalisedOrKept(Column(global, 0));
  const Vec3f y = NormalisedOrKept(Column(global, 1));
  Vec3f pivot = eye - GetTargetDistance() * NormalisedOrKept(Column(global, 2));
  if (aroundSelection)
    if (CObject3D* selected = LastSelectedObject(); selected && selected != this)
      pivot = Vec3f(selected->GetCurrentGTT().matrix[3]);
  // Units per pixel at the pivot's depth: one unit along X spans |ndc difference| x width / 2
  // pixels.
  const Mat4f projection = view->m_projMatrix * ComputeViewMatrix(false, CurrentFrame);
  const float span = std::fabs(NdcX(projection, pivot) - NdcX(projection, pivot + x));
  // The view is 2 wide in device coordinates. With a span of 0.01 and a width of 1000 pixels s is
  // -0.2, so dragging 10 pixels to the right moves the eye 2 units along -X and the scene appears
  // to follow the cursor.
  const float s = -2.f / (span * static_cast<float>(width));
  const Vec3f move = static_cast<float>(dx) * s * x - static_cast<float>(dy) * s * y;
  // Catches a span of zero or NaN before the matrix is written, leaving the camera where it was.
  if (!std::isfinite(s) || !IsFinite(move)) return;
  global[3] = Vec4f(eye + move, 1.f);
  UpdateLTM(global);
}
