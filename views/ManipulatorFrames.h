#pragma once

#include "objectmodel/ValueTypes.h"

class CScene;
struct Transform;

// The reference frames in which the move-rotate-scale gizmo, the Spinner pad and the blendshape
// axis tool draw and drag: where the gizmo stands, how its axes are oriented (object, world or
// camera axes), how they project onto the screen, from which side the camera sees each axis and how
// many world units make a fixed size on screen.
namespace manipulatorframes {

// The view whose camera a frame is computed for.
enum EWorkingView : int {
  // The view being drawn: the scene's camera last set up for rendering.
  WorkingViewDrawn = 0,
  // The focused view of the current layout.
  WorkingViewFocused = 1,
  // The view under the mouse cursor, else the camera last set up for rendering.
  WorkingViewUnderCursor = 2,
};

// Option bits of a frame (the Spinner's options of the current mode).
enum : unsigned {
  // Keep only the frame's position: world axes.
  OptionWorldAxes = 0x1,
  // Screen orientation: the frame's axes are not normalised, and become the camera-facing axes
  // when the facing output is asked.
  OptionScreenAxes = 0x4,
};

// Spinner computation modes of the transform caches.
enum : unsigned { SpinnerObjectFrame = 0, SpinnerWorldAxes = 1, SpinnerCameraAxes = 2 };

// What a frame computation needs of the working view.
struct WorkingViewCamera {
  // The view's projection and its camera's view matrix.
  Mat4f projection{1.f};
  Mat4f viewMatrix{1.f};
  // The camera's current global matrix; its column 0 is the camera's right vector.
  Mat4f cameraGTM{1.f};
  // Widths in pixels (right - left + 1) of the working view and of the GL host's client area.
  int viewWidth = 1;
  int clientWidth = 1;
};

// Outputs of a frame computation. Pointers left null are not produced.
struct RefFrameOutputs {
  // The frame the camera faces: the rotation of the inverse view-projection at the frame's
  // position. Written only together with inverseViewProjection.
  Mat4f* facing = nullptr;
  // Column i: the screen offset (normalised device coordinates) of a unit step along axis i from
  // the frame's origin; column 3: the origin on screen.
  Mat4f* screenAxes = nullptr;
  Mat4f* inverseViewProjection = nullptr;
  // Three flags: the camera lies on the positive side of the frame's axis i.
  bool* cameraSide = nullptr;
};

// The frame computation once the source frame and the working view are known, free of documents.
// `frame` holds the source frame (axes in columns 0 to 2, position in column 3) and receives the
// frame: with OptionWorldAxes the identity axes at the position; without OptionWorldAxes and
// OptionScreenAxes unit axes (a zero axis stays zero); with OptionScreenAxes alone the source. When
// the facing output is asked, the facing frame is written, except with OptionScreenAxes, `mode` 6
// with Spinner move-rotate-scale mode 0, or `mode` 3 with Spinner mode 1 or 3: then the frame's
// own axes become the camera-facing ones.
// `screenToWorld` receives the world length that shows as one sixteenth of the client area's width
// (in the working view's scale): it grows linearly with the distance from a perspective camera.
void ComputeRefFrame(Mat4f& frame, unsigned options, const WorkingViewCamera& view, float& screenToWorld,
                     const RefFrameOutputs& outputs, unsigned mode, int spinnerMRSMode);

// The rotation of `rotationSource` (its axes may carry scale or shear) at the position of
// `positionSource`.
Mat4f ComputeScreenSpaceFrame(const Mat4f& positionSource, const Mat4f& rotationSource);

// The frame a rotation quaternion and a position describe: unit axes, no scale.
Mat4f RotationFrameAt(const Quatf& rotation, const Vec4f& position);

// The reference frame of `scene`'s last selected 3D object, or of `givenMatrix` when it is passed,
// for the working view `view`: the object's drawing rotation and position (no scale) through
// ComputeRefFrame, with the working view's camera and projection. `facing` is written only when
// `inverseViewProjection` is passed; other outputs passed as null are not produced. False, leaving
// every output unwritten, when no matrix is given and the Spinner can transform nothing (its answer
// 0 or 8), when no 3D object is selected last, or when the working view has no camera.
bool GetRefMatrix(CScene* scene, Mat4f& frame, unsigned options, float& screenToWorld, EWorkingView view,
                  Mat4f& facing, Mat4f* screenAxes, Mat4f* inverseViewProjection, const Mat4f* givenMatrix,
                  bool* cameraSide, unsigned mode);
// The same for the current document's scene.
bool GetRefMatrix(Mat4f& frame, unsigned options, float& screenToWorld, EWorkingView view, Mat4f& facing,
                  Mat4f* screenAxes, Mat4f* inverseViewProjection, const Mat4f* givenMatrix, bool* cameraSide,
                  unsigned mode);

// The Spinner's frame for an object whose global transform is `gtt`: SpinnerObjectFrame the whole
// matrix (scale included), SpinnerWorldAxes the identity at its position, SpinnerCameraAxes the
// camera-facing rotation of the view under the cursor at the last selected object of `scene`
// (`gtt` unused); the identity for any other mode, or when that frame cannot be computed. A null
// scene stands for the current document's scene.
Mat4f ComputeSpinnerMatFrameCommon(unsigned mode, const Transform& gtt, CScene* scene = nullptr);

}  // namespace manipulatorframes
