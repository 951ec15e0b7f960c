#pragma once

#include "objectmodel/ValueTypes.h"

class CObject3D;
class CPomeliaView;
class CScene;

// The Spinner: what the gizmo, the transform core and the frames of the transform tools ask of it.
// The current move-rotate-scale mode is the Spinner preferences' "Mode"; whether an object may be
// transformed in a mode is answered from the object's transform mode, the interface context, the
// pivot switches and, in the animation, the current layer's keys and tracks. GUI thread and the
// thread of the running action; no lock.
class CSpinnerDialog {
 public:
  // Move-rotate-scale modes (the Spinner preferences' modes 0 to 4).
  enum : int {
    ModeMove = 0,
    ModeRotate = 1,
    ModeScale = 2,
    ModeRotateKeepChildren = 3,
    ModeScaleCompensated = 4,
  };
  // Snapping requests of Snap.
  enum ESnapObjectMode : int { SnapNone = 0, SnapPlaneOriginMode = 1, SnapPlaneXFacingCamera = 2 };
  // Axes handed to the plane-origin snapping.
  enum ESnapAxis : int { SnapAxisX = 0, SnapAxisY = 1, SnapAxisZ = 2 };

  // CanTransformObject of the scene's last selected object when it is a 3D object; 0 without a
  // scene, without a selection or when the last selected object is no 3D object.
  static int CanTransform(CScene* scene, int axisType, int mode);
  // 0 when `object` cannot be transformed in `mode` (-1: the current Spinner mode) on `axisType` (0
  // to 2 one axis, 3 all three), otherwise a non-zero code: the mode in which its transform is
  // edited (its GetCurrentTransformMode, 1 to 6), 7 for a scale of a free selection in the rigging
  // context, 8 for the blendshape modes.
  static int CanTransformObject(CObject3D* object, CScene* scene, int axisType, int mode);

  // The mode the rest of the program uses: the preferences' "Mode", except that with
  // "ComboMoveRotateMode" on the rotate modes read as move unless the Spinner drives the drag.
  static int GetMRSMode();
  // Writes the preferences' "Mode".
  static void SetMRSMode(int mode);
  // Set while a drag started from the Spinner is under way (the rotate modes then stay rotations).
  static bool _spinnerDriving;

  // Snaps `point` in place: SnapPlaneOriginMode with SnapPlaneOrigin, SnapPlaneXFacingCamera with
  // SnapPlaneXWithCameraFacingCriteria; SnapNone clears the snapping state; any other request
  // changes nothing. Repaints the views when the state changed; returns the state.
  static unsigned Snap(Vec4f& point, int snapMode, int axis);
  // In the view of the current scene under the cursor, when its camera shows the grid: moves
  // `point` onto the world axes that pass within the skeleton preferences'
  // "SnapAxisPixelThreshold" pixels of it on screen, as far as the camera lets them snap (a
  // perspective view snaps onto the origin only). The snapping state becomes the bits (1 << axis)
  // the move snapped to; 0 when nothing snaps, also without a view, a grid or a mouse ray. `axis`
  // is the axis of the drag.
  static void SnapPlaneOrigin(Vec4f& point, int axis);
  // SnapPlaneOrigin in `view` (nothing snaps without a view).
  static void SnapPlaneOriginInView(CPomeliaView* view, Vec4f& point, int axis);
  // Sets the x of `point` to 0 (state 8) when it lies within "SnapAxisPixelThreshold" pixels of the
  // plane x = 0 in the focused view, whose camera shows the grid, is not the Right or Left view and
  // stands within 22.5 degrees of the Z axis about the vertical; only while the current character
  // (when there is one) is in its bind or build pose. Changes nothing otherwise.
  static void SnapPlaneXWithCameraFacingCriteria(Vec4f& point);
  // The snapping state of the running move (bit 1 << axis per snapped axis, 8 for the X plane);
  // cleared when a gizmo drag ends.
  static unsigned _snappingToAxis;
};
