#pragma once

#include "objectmodel/Geo3D.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Object3D.h"

#include <QPoint>

#include <array>
#include <vector>

class CPomeliaView;
class CScene;

// The move-rotate-scale gizmo drawn at the last selected object in every 3D view: one per scene, a
// child of the scene made on first use, never saved (its class is not stored) and drawn on top of
// the other objects. Its handles depend on the Spinner's current transform mode and orientation:
//
//   mode and orientation        0        1        2        3        4       5       6
//   move, local or world        X axis   Y axis   Z axis   YZ plane XZ plane XY plane screen plane
//   move, screen                X axis   Y axis   depth    screen plane
//   rotation, local or world    X ring   Y ring   Z ring   screen ring  rotate ball
//   rotation, screen            vertical horizontal parallel rotate ball
//   scale                       X axis   Y axis   Z axis   uniform
//
// A handle is its element index in the gizmo's pick output; NoHandle means none. A left press on a
// handle begins a mouse-driven transform command of the action manager (axis drags and rings
// "TransformAxis"), each move executes it again from the state of the press, and the release
// closes it: a whole drag is one undo step and one log line. A middle press in a rotation mode
// starts the rotate ball. The press takes the views' mouse capture, which the release, or its
// loss, gives back. GUI thread only.
class CMRSManipulator : public CObject3D {
  POM_DATA_OBJECT(CMRSManipulator)

 public:
  enum : unsigned { NoHandle = 255 };
  // Drag kinds (m_dragKind).
  enum : unsigned char { DragNone = 0, DragAxis = 1, DragPlane = 2, DragRotateBall = 3, DragSpinner = 4 };
  // Long-click states (m_longClickState): idle, a middle press waiting for the long-click timer,
  // the long click reached, the rotate ball in use. States 2 and 3 show the rotate-ball sphere alone.
  enum : unsigned { LongClickIdle = 0, LongClickWaiting = 1, LongClickReached = 2, LongClickBallInUse = 3 };

  CMRSManipulator();
  ~CMRSManipulator() override;

  // The scene's gizmo: its first child of this class, made and parented to the scene when it has
  // none. Null for a null scene.
  static CMRSManipulator* Get(CScene* scene);
  // The same without making one.
  static CMRSManipulator* GetOrNot(CScene* scene);

  // The visibility bit is never cleared.
  void ModifyFlags(uint32_t set, uint32_t clear) override;
  // The long-click timer fired: a middle press waiting for it becomes a long click.
  void HandleLongClick();
  // Whether the gizmo is drawn and picked: a 3D object is selected last and does not forbid the
  // gizmo, no animation plays, and the interactive tool (if any) allows it or a handle is hovered or
  // dragged.
  bool ManipIsAllowed() const;
  // Rebuilds the allowed handles for the view direction of the scene's current rendering camera.
  void CheckAnglesAllowedAxes(const Mat4f& refMatrix, int mode);
  // The allowed handles of mode `mode` for `viewDirection` (a unit direction), pure: rotation modes
  // give canTransform[0..3]; the move and scale modes an entry per axis (more than 10 degrees from
  // the view direction, and canTransform[i]); the scale modes then the uniform handle (true); move
  // mode the planes YZ, XZ, XY (both axes allowed and the normal under 80 degrees from the view
  // direction). `canTransform` holds the Spinner's answers per axis (3: all axes).
  static std::vector<bool> ComputeAllowedAxes(const Mat4f& refMatrix, const Vec4f& viewDirection, int mode,
                                              const std::array<bool, 4>& canTransform);
  const std::vector<bool>& GetAllowedAxes() const { return m_allowedAxes; }

  // Mouse handlers (see CObject3D). The presses take the picked handle as `element`.
  bool OnLButtonDown(unsigned flags, const QPoint& point, unsigned element) override;
  bool OnLButtonUp(unsigned flags, const QPoint& point, unsigned element) override;
  bool OnMButtonDown(unsigned flags, const QPoint& point, unsigned element) override;
  bool OnMButtonUp(unsigned flags, const QPoint& point, unsigned element) override;
  bool OnMouseMove(unsigned flags, const QPoint& point, unsigned element) override;
  void OnLoseCapture() override;
  bool SupportsLongClick() const override { return true; }
  // The common press: takes the capture and computes the drag frame, line or plane and grab point
  // of handle `handle` for drag kind `kind`. On failure (a plane drag in a rotation mode, no
  // selection, no mouse ray, no frame, an axis parallel to the ray, a plane the ray misses) the
  // capture is given back at once and nothing is dragged.
  bool OnManipDown(unsigned char kind, const QPoint& point, unsigned handle);
  // True when a plane drag is asked in a rotation mode.
  bool ManipIsUnhandled(unsigned char kind, const QPoint& point, unsigned handle) const;

  // The rotate ball (also driven by the Spinner pad). InitRotateBall computes the drag frame in
  // world orientation and the grab point on the plane through the gizmo facing the focused camera;
  // false without a frame or a mouse ray. MoveRotateBall executes the open mouse command at `point`
  // (an offset from the press point unless `absolute`); false without a ray. DropRotateBall ends the
  // ball's long-click state.
  bool InitRotateBall(const QPoint& pressPoint);
  bool MoveRotateBall(CScene* scene, int mode, unsigned char pivotFlag, bool discrete, const QPoint& point,
                      bool absolute);
  void DropRotateBall();

  // Rounds `value` to the nearest multiple of `step`, halves away from zero; `value` when the step
  // is 0.
  static float SnapToStep(float value, float step);
  // The uniform-scale amount of a drag: ((dx / width) * dirX + (dy / height) * dirY) * worldScale * 20.
  static float UniformScaleTerm(const QPoint& press, const QPoint& point, int viewWidth, int viewHeight,
                                const Vec4f& direction, float worldScale);
  // The octant of a camera from the three side bits of the gizmo frame: 4 (not b0) + 2 (not b1) +
  // (not b2).
  static int Octant(const bool cameraSide[3]);

  // Sets the hovered handle (NoHandle clears the Spinner-hover flag too); true when it changed.
  bool SetHoveredHandle(unsigned handle);
  unsigned GetHoveredHandle() const { return m_hoveredHandle; }
  unsigned GetActiveHandle() const { return m_activeHandle; }
  unsigned char GetDragKind() const { return m_dragKind; }
  unsigned GetLongClickState() const { return m_longClickState; }
  int GetDragMoveCount() const { return m_dragMoveCount; }

  // Drawing and picking (MRSManipulatorDraw.cpp).
  void Render() override;
  void RenderPick(unsigned& id, const CElementPredicate* elements) override;
  // The frame at refMatrix's origin turned toward the current rendering camera; false when the
  // camera gives no direction (out unchanged).
  bool GizmoFacingCameraWorldMatrix(Mat4f& out, const Mat4f& refMatrix) const;

  // Whether `handle` is drawn in the highlight colour: the active handle, or the hovered one
  // unless the gizmo is dimmed.
  bool IsHighlighted(unsigned handle) const;
  // Whether the gizmo is drawn dim: a paint tool is on ("PaintTool" of the skin workshop settings)
  // and no handle is active or hovered, from the views or the Spinner pad.
  bool IsDimmed() const;

  // State written by the Spinner pad.
  unsigned char m_dragKind = DragNone;
  unsigned char m_activeHandle = NoHandle;
  unsigned char m_hoveredHandle = NoHandle;
  int m_dragMoveCount = 0;
  bool m_spinnerHover = false;

  // The drag frame of the current drag: axes in columns 0 to 2, the gizmo origin in column 3.
  static Mat4f _dragRefMatrix;
  // Entry 3 o + i turns ring i toward a camera in octant o; entry o turns the rotate-ball pick shape.
  static const std::array<Mat4f, 24> _sXYZAxisRotationValuesForEachEighthOfSphere;
  static const std::array<Mat4f, 8> _sRotateBallValuesForEachEighthOfSphere;

 private:
  CScene* Scene() const;
  // Gives the capture back and forgets the handle of a press that failed.
  bool FailPress();
  void Invalidate() const;

  void DrawTranslateAxisAndScreenFrameRound(int mode, unsigned orientation, unsigned char alpha,
                                            const Mat4f& screenFrame, const Mat4f& refMatrix,
                                            bool secondPass);
  void DrawRotateAxisAndScreenFrameCircle(unsigned orientation, int octant, const Mat4f& refMatrix,
                                          const Mat4f& screenFrame, bool secondPass);
  void DrawRotateAureoleOnTheGoodAxis(float scale);
  void DrawRotateAureoleInScreenSpaceMode();
  void DrawOrientedAxis(unsigned char alpha);
  // The colour of handle `handle` of channel `channel`.
  RGBAi HandleColour(unsigned handle, unsigned channel) const;

  Geo3D::Segment m_dragLine{};
  Geo3D::Plane m_dragPlane{};
  Vec4f m_grabPoint{0.f};
  float m_worldScale = 0.f;
  QPoint m_planeGrabOffset;
  bool m_edgeOnRing = false;
  bool m_useFrameAxis = true;
  QPoint m_pressPoint;
  bool m_stillSinceMiddlePress = true;
  std::vector<bool> m_allowedAxes;
  unsigned m_longClickState = LongClickIdle;
  // The rotate ball's camera axes and plane at its start.
  Vec4f m_ballRight{0.f};
  Vec4f m_ballUp{0.f};
  Geo3D::Plane m_ballPlane{};
  CPomeliaView* m_ballView = nullptr;
};
