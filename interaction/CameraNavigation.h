#pragma once
// Camera navigation of the 3D views: the orbit of the focused camera around a pivot, computed
// here, and the dispatch of a navigation drag's moves and of wheel steps to the camera's own pan,
// zoom and tilt. The camera is the focused view's camera of the dialog manager's scene; the drag's
// state (its mode, whether a move was applied) lives on the GL host's input routing, which keeps
// sending moves and releases to the views while it is set. GUI thread only.

#include <glm/fwd.hpp>

class CCameraBase;
class CControlHost;
class CHostInput;
class CScene;

class CCameraNavigation {
 public:
  // Navigation of the current drag.
  enum ViewManipMode { ManipNone = 0, ManipOrbit = 1, ManipPan = 2, ManipZoom = 3, ManipTilt = 4 };
  // `input` holds the drag state; `host` (may be null) is repainted. Both outlive the navigation.
  explicit CCameraNavigation(CHostInput& input, CControlHost* host = nullptr) : _input(input), _host(host) {}

  // Starts a drag of `mode`; nothing when one runs.
  void OnMouseBtDown(ViewManipMode mode);
  // Ends the drag.
  void OnMouseBtUp();
  // Where the drag's press was and where the pointer is now, in a widget of `width` x `height`
  // pixels: an animated camera orbits by the whole movement since the press.
  void SetPointer(int pressX, int pressY, int x, int y, int width, int height);
  // Applies one movement of the started drag (dx, dy in pixels since the previous move).
  void CameraOnMouseMoved(long dx, long dy);
  // The wheel over a view: zooms the focused camera by `step` (the routing passes -20 for a wheel
  // turned away from the user, +20 otherwise); nothing for a camera that ignores the wheel.
  void OnWheelZoom(long step);
  // The orbit of the focused camera by dx, dy pixels; a camera that orbits about its target turns by
  // the whole movement since the press instead.
  void OnTargetRotation(long dx, long dy);

  ViewManipMode GetMode() const;
  bool IsManipulating() const;
  bool IsOrbitInverted() const { return _orbitInverted; }
  bool RotatesAroundSelection() const { return _rotateAroundSelection; }

  // The scene whose focused camera moves: the dialog manager's current scene, else the current
  // document's; null without one.
  static CScene* CurrentScene();
  // The focused view's camera of that scene, or null.
  static CCameraBase* FocusedCamera();
  // The selected 3D object's global position when the last selected object of `scene` is a 3D
  // object that lies inside the focused view; false otherwise.
  static bool SelectionPivot(CScene& scene, glm::vec3& position);
  // The turn of an orbit about a camera target by dx, dy pixels since the press (0.005 rad each):
  // about the world vertical, then about the horizontal right axis of the camera's `global` matrix.
  static glm::mat4 TargetOrbitRotation(const glm::mat4& global, long dx, long dy);
  // The orbit's pure step: camera global matrix `global` around `pivot` by dx, dy pixels
  // (0.005 rad each). The result is orthonormal, or the identity when it would not be finite.
  static glm::mat4 Orbit(const glm::mat4& global, const glm::vec3& pivot, long dx, long dy);

 private:
  void TestRotateAroundSelection();
  // The orbit of a camera that turns about its target (an animated camera): by the whole movement
  // since the press, redone from the press at every move through the transform core; about its
  // target point when it has no target; nothing while the target's key is locked.
  void OrbitAboutCameraTarget(CCameraBase& camera);
  void Invalidate();

  CHostInput& _input;
  CControlHost* _host;
  bool _orbitInverted = false;
  bool _rotateAroundSelection = false;
  int _pressX = 0, _pressY = 0, _pointerX = 0, _pointerY = 0, _width = 0, _height = 0;
};
