/*
 * Turns mouse drags and wheel steps into movements of the focused camera. BeginDrag chooses a
 * mode, each OnMouseMoved call sends its pixel offsets to orbit, pan, zoom or tilt, and EndDrag
 * clears the mode. The camera, the selection's pivot and the redraw come through shared hooks,
 * which may be unset. The first move of a drag settles choices that later moves reuse. Orbiting
 * normally builds a new matrix from the current one, but an animated camera is rotated from the
 * positions given to SetPointer, so those must be set before the move.
 */
#include "ui/CameraNavigation.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

// A drag of 100 pixels turns the camera by 0.5 radians, about 29 degrees.
constexpr float kRadiansPerPixel = 0.005f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;
const glm::vec3 kWorldUp(0.f, 1.f, 0.f);

// Null when there are no preferences or no document yet; callers then treat their option as off.
CGeneralPreferences* General() {
  CPreferences* preferences = CPreferences::GetOrNot();
  return preferences && preferences->GetDocument() ? preferences->GetPrefNode<CGeneralPreferences>()
                                                   : nullptr;
}

void Invalidate() {
  if (auto hook = CameraNavigationHooks().invalidate) hook();
}

CNavigationCamera* Focused() {
  auto hook = CameraNavigationHooks().focusedCamera;
  return hook ? hook() : nullptr;
}

// Gram-Schmidt on the three axis columns; the position column is kept.
glm::mat4 Orthonormalize(const glm::mat4& m) {
  glm::vec3 x = glm::normalize(glm::vec3(m[0]));
  glm::vec3 y = glm::vec3(m[1]) - glm::dot(glm::vec3(m[1]), x) * x;
  y = glm::normalize(y);
  // The third axis is rebuilt from the other two, so the incoming one is ignored and the result is
  // right-handed.
  const glm::vec3 z = glm::cross(x, y);
  glm::mat4 r(1.f);
  r[0] = glm::vec4(x, 0.f);
  r[1] = glm::vec4(y, 0.f);
  r[2] = glm::vec4(z, 0.f);
  r[3] = m[3];
  return r;
}

}  // namespace

CCameraNavigationHooks& CameraNavigationHooks() {
  static CCameraNavigationHooks hooks;
  return hooks;
}

void CCameraNavigation::BeginDrag(ViewManipMode mode) {
  // A drag already running keeps its mode; a second press is ignored until EndDrag.
  if (_mode != ManipNone) return;
  _mode = mode;
  _cameraManipulating = false;
  Invalidate();
}

void CCameraNavigation::EndDrag() {
  _cameraManipulating = false;
  _mode = ManipNone;
  Invalidate();
}

void CCameraNavigation::TestRotateAroundSelection() {
  _rotateAroundSelection = false;
  CGeneralPreferences* general = General();
  if (!general || !general->GetRotateAroundSelection()) return;
  glm::vec3 position;
  auto hook = CameraNavigationHooks().selectionPivot;
  // Only whether a pivot exists matters here; the position is dropped and asked for again when
  // orbiting.
  _rotateAroundSelection = hook && hook(position);
}

void CCameraNavigation::OnMouseMoved(long dx, long dy) {
  if (_mode == ManipNone) return;
  const bool first = !_cameraManipulating;
  if (first) TestRotateAroundSelection();
  CNavigationCamera* camera = Focused();
  switch (_mode) {
    case ManipOrbit:
      if (!camera || camera->LocksOrbit()) {
        _cameraManipulating = true;
        Invalidate();
        return;
      }
      // Decided once per drag, so the horizontal direction does not flip when the camera passes
      // over a pole.
      if (first) _orbitInverted = camera->GetGlobalMatrix()[1][1] < 0.f;
      OnTargetRotation(_orbitInverted ? -dx : dx, dy);
      break;
    case ManipPan:
      if (camera) camera->OnPan(dx, dy, _rotateAroundSelection);
      break;
    case ManipZoom: {
      CGeneralPreferences* general = General();
      // Right and up count the same way: dx 10 and dy -5 give -15, or 15 when reversed.
      const long s = general && general->GetReverseRMBZoomView() ? -1 : 1;
      if (camera) camera->OnZoom(s * (dy - dx), _rotateAroundSelection);
      break;
    }
    case ManipTilt:
      if (camera) camera->OnTilt(dy - dx);
      break;
    default:
      _cameraManipulating = true;
      return;
  }
  Invalidate();
  _cameraManipulating = true;
}

void CCameraNavigation::OnWheel(short delta) {
  TestRotateAroundSelection();
  CNavigationCamera* camera = Focused();
  // The step is fixed; only the sign of the wheel delta counts.
  if (camera && camera->AllowsWheelZoom()) camera->OnZoom(delta > 0 ? -20 : 20, _rotateAroundSelection);
}

glm::mat4 CCameraNavigation::Orbit(const glm::mat4& global, const glm::vec3& pivot, long dx, long dy) {
  float pitch = std::fmod(kTwoPi - kRadiansPerPixel * float(dy), kTwoPi);
  // Yaw reverses when one step pitches past a quarter turn, which takes more than 314 pixels of
  // dy.
  const float yawRate = (pitch > kPi / 2 && pitch < 3 * kPi / 2) ? -kRadiansPerPixel : kRadiansPerPixel;
  const float yaw = std::fmod(yawRate * float(dx) + kTwoPi, kTwoPi);
  const glm::vec3 xc(global[0]);
  const glm::vec3 yc(global[1]);
  const glm::vec3 zc(global[2]);
  // Pivot frame: z the world up, x the horizontal right axis, origin the pivot.
  glm::vec3 x;
  const glm::vec3 v = glm::cross(kWorldUp, zc);
  // Looking almost straight along the world up leaves no usable cross product, so the camera's own
  // x axis, flattened, stands in.
  const bool vertical = glm::dot(v, v) < 0.00001f;
  if (vertical) {
    x = glm::normalize(glm::vec3(xc.x, 0.f, xc.z));
  } else {
    x = v / std::sqrt(glm::dot(v, v));
    // Upside down, x points against the camera's right axis, so the pitch sign has to change too.
    if (glm::dot(yc, kWorldUp) < 0.f) pitch = -pitch;
  }
  glm::mat4 frame(1.f);
  frame[0] = glm::vec4(x, 0.f);
  frame[1] = glm::vec4(glm::cross(kWorldUp, x), 0.f);
  frame[2] = glm::vec4(kWorldUp, 0.f);
  frame[3] = glm::vec4(pivot, 1.f);
  // Expressing the camera relative to the pivot makes the rotations below turn it around that
  // point: first pitch about x, then yaw about the world up.
  glm::mat4 local = glm::inverse(frame) * global;
  if (vertical && zc.y < 0.f) {
    local[1][1] = -1.f;
    local[2][2] = -1.f;
  }
  const glm::mat4 rz = glm::rotate(glm::mat4(1.f), -yaw, glm::vec3(0.f, 0.f, 1.f));
  const glm::mat4 rx = glm::rotate(glm::mat4(1.f), pitch, glm::vec3(1.f, 0.f, 0.f));
  glm::mat4 result = Orthonormalize(frame * rz * rx * local);
  float sum = 0.f;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) sum += result[c][r] * result[c][r];
  // Degenerate axes normalize to NaN; identity keeps that out of the stored matrix.
  if (std::isnan(std::sqrt(sum)) || std::isinf(sum)) result = glm::mat4(1.f);
  return result;
}

glm::mat4 CCameraNavigation::AnimatedOrbitRotation(int startX, int startY, int cursorX, int cursorY,
                                                   int width, int height) {
  // Half the width is half a turn: 400 pixels left in an 800 pixel view gives pi.
  const float a = width > 0 ? float(startX - cursorX) / (float(width) * 0.5f) * kPi : 0.f;
  const float b = height > 0 ? float(startY - cursorY) / (float(height) * 0.5f) * kPi : 0.f;
  return glm::rotate(glm::mat4(1.f), a, kWorldUp) * glm::rotate(glm::mat4(1.f), b, glm::vec3(1.f, 0.f, 0.f));
}

void CCameraNavigation::SetPointer(int pressX, int pressY, int x, int y, int width, int height) {
  _pressX = pressX;
  _pressY = pressY;
  _pointerX = x;
  _pointerY = y;
  _width = width;
  _height = height;
}

void CCameraNavigation::OnTargetRotation(long dx, long dy) {
  CNavigationCamera* camera = Focused();
  if (!camera) return;
  if (camera->IsAnimatedCamera()) {
    // An animated camera's orbit is a transform of its keyed motion, redone from the press on
    // every move rather than accumulated.
    camera->RotateAnimated(AnimatedOrbitRotation(_pressX, _pressY, _pointerX, _pointerY, _width, _height));
    return;
  }
  const glm::mat4 global = camera->GetGlobalMatrix();
  glm::vec3 pivot;
  auto hook = CameraNavigationHooks().selectionPivot;
  // If the selection has lost its pivot since the drag began, the target point ahead is used:
  // position z 10, axis z 1 and distance 10 give 0.
  if (_rotateAroundSelection && hook && hook(pivot))
    pivot = glm::vec3(camera->GetParentInverse() * glm::vec4(pivot, 1.f));
  else
    pivot = glm::vec3(global[3]) - camera->GetTargetDistance() * glm::vec3(global[2]);
  camera->StoreMatrix(Orbit(global, pivot, dx, dy));
}
