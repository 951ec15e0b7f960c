#pragma once

class CObject3D;
class CScene;

// The Spinner: what the gizmo and the frames of the transform tools ask of it. The Spinner's
// current move-rotate-scale mode is set by the Spinner (and by tools that switch it) and read by
// the frames; whether the selection may be transformed is asked of the scene's last selection.
// GUI thread and the thread of the running action; no lock.
class CSpinnerDialog {
 public:
  // Move-rotate-scale modes.
  enum : int { ModeMove = 0, ModeRotate = 1, ModeScale = 2, ModeRotateKeepChildren = 3 };

  // CanTransformObject of the scene's last selected object when it is a 3D object; 0 without a
  // scene, without a selection or when the last selected object is no 3D object.
  static int CanTransform(CScene* scene, int axisType, int mode);
  // 0 when `object` cannot be transformed, otherwise the mode in which its transform is edited
  // (its GetCurrentTransformMode, 1 to 6). `axisType` 0 to 2 is one axis, 3 all three; `mode` -1
  // the current Spinner mode.
  static int CanTransformObject(CObject3D* object, CScene* scene, int axisType, int mode);

  // The current move-rotate-scale mode (ModeMove at start).
  static int GetMRSMode() { return _mrsMode; }
  static void SetMRSMode(int mode) { _mrsMode = mode; }

 private:
  static int _mrsMode;
};
