#pragma once

#include "scene/Object3D.h"

#include <QString>

#include <cstdint>
#include <vector>

class CController3D;
class CPomeliaView;

// The base of the cameras that the scene lists in "CameraList" and shows in its views. A camera is
// a 3D object whose global matrix places it; it turns that matrix into the view and projection
// matrices of the render engine and carries the display options ("RenderFlags") of the views that
// show it. Matrices are cached until the next Setup; the reference matrices see the same
// orientation from a fixed small distance, for orientation-only overlays.
class CCameraBase : public CObject3D {
  POM_DATA_OBJECT(CCameraBase)

 public:
  // "RenderFlags" bits: what the views that show this camera draw.
  enum ERenderFlags : uint32_t {
    RenderJoints = 0x1,
    RenderHiddenBones = 0x2,
    RenderPivots = 0x4,
    RenderSkinning = 0x8,
    RenderBlendshapeZones = 0x10,
    RenderGrid = 0x20,
    RenderTextured = 0x1000,
    RenderUntextured = 0x2000,
    RenderWireframe = 0x4000,
    RenderUnlit = 0x8000,
    RenderOldDisplayMode = 0x10000,
    DefaultRenderFlags = RenderSkinning | RenderBlendshapeZones | RenderGrid | RenderTextured,
  };
  // The frame value that means the camera's current transform, without the animation cache.
  static constexpr int CurrentFrame = 2147483647;

  static CMemberStructAtom<int32_t> __CameraType;
  // Computed: the camera's position in its scene's "CameraList" minus 1.
  static CMemberStructAtom<int32_t> __CameraId;
  static CMemberStructAtom<uint8_t> __RenderMode;
  static CMemberStructAtom<uint32_t> __RenderFlags;
  static CMemberStructAtom<Mat4f> ___matrix;
  static CMemberStructAtom<float> ___targetDistance;

  // Interface text ids of the eight default camera names, by camera list position: "Perspective",
  // "Front", "Back", "Right", "Left", "Top", "Bottom", "Photo".
  static const unsigned _sCameraNames[8];
  // The English name of default camera `index` (0 to 7).
  static QString DefaultCameraName(int index);

  CCameraBase();
  ~CCameraBase() override;

  bool IsCharacterController() const override { return true; }
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnMemberModified(const CAtom& name) override;
  // Upgrades the display options and the placement of cameras read from older documents.
  void OnFileLoaded() override;

  uint32_t GetRenderFlags() const { return _renderFlags; }
  bool HasRenderFlag(uint32_t bits) const { return (_renderFlags & bits) != 0; }
  // Clears all of `bits` when any is set, else sets them; one accessor write.
  void ToggleRenderFlag(uint32_t bits);
  // Sets or clears `bits`; one accessor write.
  void SetRenderFlag(uint32_t bits, bool on);
  // The distance from the camera to the point it orbits and zooms about, along its viewing axis.
  float GetTargetDistance() const { return _targetDistance; }
  // Writes "_targetDistance" through an accessor.
  void SetTargetDistance(float distance);
  // The camera's position in its scene's "CameraList" minus 1 (-1 for camera 0); a camera that
  // lives in its scene's hierarchy but is missing from the list is appended first. A private
  // camera (one that no scene holds, such as a copy a tool keeps for itself) is never appended: it
  // keeps the identifier it has (-1 when new, that of the camera it copies).
  int32_t GetCameraId();

  // The shortest-arc rotation that turns the world Z axis onto the camera's normalised Z axis; the
  // identity when the two are opposite.
  void GetReorientQuaternion(Quatf& out);
  // The index of the direction most parallel to the camera's Z axis (largest absolute dot product;
  // the first of equal ones); -1 for an empty list.
  int GetAxisIndex(const std::vector<const Vec4f*>& directions);

  // ---- Camera operations that the camera classes answer ----
  virtual bool IsProjMatrixDirty() const { return false; }
  // The view matrix from the camera's placement at `frame` (CurrentFrame: its current transform).
  virtual Mat4f ComputeViewMatrix(bool reference, int frame);
  virtual Mat4f ComputeProjMatrix(bool reference, int frame);
  // False: the wheel does not zoom this camera (animated cameras).
  virtual bool CanZoomWithWheel() const { return true; }
  // True: the camera refuses orbiting (the axis cameras).
  virtual bool IsOrthographic() const { return false; }
  virtual bool IsPerspective() const { return false; }
  // Whether the view draws the grid's direction triangle.
  virtual bool DrawGridDirectionTriangle() { return true; }
  // Vertical field of view in degrees.
  virtual float GetFOV(int /*frame*/) { return 30.f; }
  // Width over height of the picture the camera takes.
  virtual float GetRatio() const { return 16.f / 9.f; }
  // True when the views fit their rectangle to GetRatio (letter-boxing): animated cameras only.
  virtual bool KeepsRatio() const { return false; }
  // Moves the camera, orientation kept, so that `point` is centred in `view`. Nothing in the base.
  virtual void CenterOnPoint(const Vec4f& /*point*/, CPomeliaView* /*view*/) {}
  // The unit direction from a gizmo placed at `gizmo` toward the camera, into `out` (w 0); false,
  // leaving `out`, when there is none.
  virtual bool GetGizmoToCamVector(const Mat4f& /*gizmo*/, Vec4f& /*out*/) { return false; }
  // The matrix that places the view's grid, for a camera whose grid option is `gridOn`;
  // `groundOnly` asks for the central lines alone. False: no grid.
  virtual bool GetGridMatrix(bool /*gridOn*/, Mat4f& /*out*/, bool& /*groundOnly*/) { return false; }

  // ---- Snapping of dragged points onto the world axes (`mask`: axis bits 1 X, 2 Y, 4 Z) ----
  // True when the camera looks along world axis `axis` (0 X, 1 Y, 2 Z).
  virtual bool IsAxisParallelToCameraDirection(unsigned /*axis*/) { return false; }
  // The position a point `reference` takes when it snaps onto the axes `mask` at `position` (the
  // nearest point of the axis), into `out`; false when the camera refuses that snap.
  virtual bool ComputeSnapPosition(unsigned /*mask*/, const Vec4f& /*position*/, const Vec4f& /*reference*/,
                                   Vec4f& /*out*/) {
    return false;
  }
  // True when the camera decides the snap of `vector` itself (the snapped axes `mask` of a drag
  // along `axis`), writing the snapping state into `outMask`.
  virtual bool AvoidAnyNonOriginSnap(unsigned /*mask*/, int /*axis*/, Vec4f& /*vector*/,
                                     unsigned& /*outMask*/) {
    return false;
  }
  // Whether a point that snapped onto the axes `mask` takes its snapped position.
  virtual bool MustSnap(unsigned /*mask*/) { return false; }

  // ---- Navigation of the focused view's camera ----
  // Zoom by `step` pixels of a drag (a wheel step counts 20): by a factor of 0.995 per pixel,
  // closer for a negative step, farther for a positive one. With `aroundSelection` the zoom is
  // about the last selected 3D object. Nothing in the base.
  virtual void OnZoom(long /*step*/, bool /*aroundSelection*/) {}
  // Roll by `step` pixels. Nothing in the base.
  virtual void OnTilt(long /*step*/) {}
  // Pan by `dx`, `dy` pixels of the focused view so that the scene follows the cursor; with
  // `aroundSelection` the last selected 3D object follows it exactly. Nothing in the base.
  virtual void OnPan(long /*dx*/, long /*dy*/, bool /*aroundSelection*/) {}
  // The names navigation asks under; each answers through the camera's own query.
  virtual bool LocksOrbit() const { return IsOrthographic(); }
  virtual bool AllowsWheelZoom() const { return CanZoomWithWheel(); }
  // True for the cameras the user animates: their orbit turns them about their target.
  virtual bool IsAnimatedCamera() const { return false; }
  // True when a navigation drag of this camera is recorded as one undoable camera move.
  virtual bool RecordsCameraMoves() const { return false; }
  // True when the host's orbit turns the camera about its target object rather than about its
  // target point (animated cameras).
  virtual bool OrbitsAroundTarget(float /*amount*/) const { return false; }
  // The look-at target that aims the camera, or null (only animated cameras have one).
  virtual CController3D* GetCameraTarget() { return nullptr; }
  // Moves the camera so that its global matrix becomes `matrix`, orthonormalised, through the
  // transform core as a free matrix in world orientation on all nine channels: in the rig the
  // camera's editable matrix changes, in the animation context a keyed camera gets its selected
  // keys changed. Every write joins the current undo step; the camera's document is told of the
  // changes and the host repaints. Nothing for a matrix that is not finite.
  void UpdateLTM(const Mat4f& matrix);

  // The pure steps of a zoom. The factor of `step` pixels, 0.995 to the power -step.
  static double ZoomFactor(long step);
  // A zoomed length or height kept within [1e-5, 1e6].
  static float ClampZoomLength(double length);

  // ---- Matrices ----
  // Recomputes the view matrices when they are stale.
  void UpdateViewMatrix();
  // Recomputes the projection matrices when they are stale.
  void UpdateProjMatrix();
  // Marks both matrix pairs stale.
  void InvalidateMatrices();
  const Mat4f& GetViewMatrix() const { return _viewMatrix; }
  const Mat4f& GetProjMatrix() const { return _projMatrix; }
  const Mat4f& GetRefViewMatrix() const { return _refViewMatrix; }
  const Mat4f& GetRefProjMatrix() const { return _refProjMatrix; }
  // Prepares the camera for drawing a view: marks the matrices stale, hands the render engine the
  // render manager's viewport (scaled by the pixel ratio when `scaleByPixelRatio`), and, for a
  // viewport of non-zero size, the refreshed projection and view matrices; the camera becomes its
  // scene's camera last set up for rendering. Without a render engine only the matrices and the
  // scene's camera are updated.
  void Setup(bool scaleByPixelRatio);
  // Hands the render engine the reference matrices as they are.
  void SetupRef();

 protected:
  // The render manager's current viewport size; 0 x 0 without one.
  static void CurrentViewportSize(int& width, int& height);
  // The camera's current global matrix.
  Mat4f CurrentGlobalMatrix();
  // The camera's global matrix at `frame`: for a camera of a character with a current animation,
  // the mixed global matrix of that animation at the frame (from the character's cache of mixed
  // transforms); otherwise, and for CurrentFrame, the current global matrix.
  Mat4f GlobalMatrixAtFrame(int frame);
  // The focused view of the camera's scene, or null.
  CPomeliaView* FocusedView();
  // The last selected 3D object of the camera's scene, or null.
  CObject3D* LastSelectedObject();
  // After a navigation step: the camera's document is told of the member changes, the host
  // repaints and the cached matrices are stale.
  void AfterNavigation();

  bool _projDirty = true;
  bool _viewDirty = true;

 private:
  int32_t _cameraType = 0;
  int32_t _cameraId = -1;
  uint8_t _renderMode = 0;
  uint32_t _renderFlags = DefaultRenderFlags;
  Mat4f _matrix{1.f};
  float _targetDistance = 700.f;
  Mat4f _projMatrix{1.f};
  Mat4f _viewMatrix{1.f};
  Mat4f _refProjMatrix{1.f};
  Mat4f _refViewMatrix{1.f};
};
