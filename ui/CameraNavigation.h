#pragma once
// Camera navigation of the 3D views: the orbit of the focused camera around a pivot, computed
// here, and the dispatch of a navigation drag's moves and of wheel steps to the camera's own pan,
// zoom and tilt. The camera is reached through the CNavigationCamera interface, which the views
// implement for their cameras (tests use a fake). GUI thread only.

#include <glm/fwd.hpp>

// What navigation needs of a camera.
class CNavigationCamera {
 public:
  virtual ~CNavigationCamera() = default;
  virtual void OnZoom(long step, bool aroundSelection) = 0;
  virtual void OnTilt(long step) = 0;
  virtual void OnPan(long dx, long dy, bool aroundSelection) = 0;
  // Orthographic cameras do not orbit.
  virtual bool LocksOrbit() const = 0;
  // Animated cameras orbit through an undoable transform and ignore the wheel.
  virtual bool IsAnimatedCamera() const = 0;
  virtual bool AllowsWheelZoom() const = 0;
  // The camera's current global matrix: columns right, up, back, position.
  virtual glm::mat4 GetGlobalMatrix() const = 0;
  // The camera's "_targetDistance": the orbit pivot lies that far in front of it.
  virtual float GetTargetDistance() const = 0;
  // The inverse of the parent's global matrix when the parent is a 3D object, else identity.
  virtual glm::mat4 GetParentInverse() const = 0;
  // Stores `matrix` in the camera's "LTM" member (through an accessor).
  virtual void StoreMatrix(const glm::mat4& matrix) = 0;
  // Rotates an animated camera by `rotation`, the whole rotation since the press: the rotation of
  // the drag's previous move is undone first, and the change is one undoable transform. Nothing
  // when the camera's look-at target overrides its interpolation.
  virtual void RotateAnimated(const glm::mat4& rotation) = 0;
};

// What navigation asks of the scene and the views. Every hook may be left null.
struct CCameraNavigationHooks {
  // The focused view's camera. Unset: none (navigation does nothing).
  CNavigationCamera* (*focusedCamera)() = nullptr;
  // The selected 3D object's global position when "RotateAroundSelection" applies and it lies in
  // the focused view; false otherwise. Unset: false.
  bool (*selectionPivot)(glm::vec3& position) = nullptr;
  // Requests a repaint. Unset: nothing.
  void (*invalidate)() = nullptr;
};

CCameraNavigationHooks& CameraNavigationHooks();

class CCameraNavigation {
 public:
  // Navigation of the current drag.
  enum ViewManipMode { ManipNone = 0, ManipOrbit = 1, ManipPan = 2, ManipZoom = 3, ManipTilt = 4 };

  // Starts a drag of `mode`; nothing when one runs.
  void BeginDrag(ViewManipMode mode);
  void EndDrag();
  // Where the drag's press was and where the pointer is now, in a widget of `width` x `height`
  // pixels: an animated camera orbits by the whole movement since the press.
  void SetPointer(int pressX, int pressY, int x, int y, int width, int height);
  // Applies one movement of the started drag (dx, dy in pixels since the previous move).
  void OnMouseMoved(long dx, long dy);
  // The wheel over a view: zooms by -20 for a positive delta and +20 otherwise.
  void OnWheel(short delta);
  // The orbit of the focused camera by dx, dy pixels.
  void OnTargetRotation(long dx, long dy);
  // The rotation an animated camera takes for a cursor at `cursor` when the drag began at `start`
  // in a widget of `width` x `height`: pi per half width about Y, times pi per half height about X.
  static glm::mat4 AnimatedOrbitRotation(int startX, int startY, int cursorX, int cursorY, int width,
                                         int height);
  // The orbit's pure step: camera global matrix `global` around `pivot` by dx, dy pixels
  // (0.005 rad each). The result is orthonormal, or the identity when it would not be finite.
  static glm::mat4 Orbit(const glm::mat4& global, const glm::vec3& pivot, long dx, long dy);

  ViewManipMode GetMode() const { return _mode; }
  bool IsManipulating() const { return _cameraManipulating; }
  bool IsOrbitInverted() const { return _orbitInverted; }
  bool RotatesAroundSelection() const { return _rotateAroundSelection; }

 private:
  void TestRotateAroundSelection();

  ViewManipMode _mode = ManipNone;
  bool _cameraManipulating = false;
  bool _orbitInverted = false;
  bool _rotateAroundSelection = false;
  int _pressX = 0, _pressY = 0, _pointerX = 0, _pointerY = 0, _width = 0, _height = 0;
};
