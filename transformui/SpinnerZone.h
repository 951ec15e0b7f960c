#pragma once
// The Spinner's drag zones: image-shaped buttons of the pad, one per axis. A press on a zone begins
// a mouse action of the transform core, every move while the button is held runs it again with the
// vertical distance dragged since the first move (upward positive) turned into a translation, an
// angle or a scale factor, and the release ends it: one drag is one undo step and one log line.
// While the scene's gizmo is idle, hovering a zone lights the matching axis of the gizmo.
//
//   idle --press (something 3D selected)--> pressed --first move (fixes the origin)--> dragging
//   pressed/dragging --release or loss of the capture--> idle
//
// The gizmo's drag state is DragSpinner from the press to the release. The press, the drag steps,
// the release and the refresh work on the gizmo and the transform core and are defined with the
// rig controllers (rig/SpinnerZoneDrag.cpp). GUI thread only.

#include "objectmodel/ValueTypes.h"
#include "ui/buttons/RenderButtonBitmap.h"

#include <QCursor>
#include <QString>

class CMouseCycle;
class CObject3D;
class CScene;
class CSpinnerPreferences;
class CUserActionInfoBase;
struct InterfaceTexture;

class CRenderSpinnerZone : public CRenderButtonBitmap {
 public:
  enum : unsigned { ZoneText = 678 };
  // The press kinds published to the transform core (CActionSpinnerTransform::_clickFlag).
  enum : int { ClickFlagLeft = 1, ClickFlagMiddle = 2, ClickFlagRight = 4 };
  // The pictures of a zone (names in the resource folder). The detect picture gives the pick shape
  // (the main one without it); `extra` is the reverse-foot zones' right-press picture.
  struct Images {
    QString main, active, focus, disabled, detect, extra;
  };
  // The mouse actions begun by the left, right and middle buttons (static registrations, not
  // owned); a null one starts nothing.
  struct Actions {
    const CUserActionInfoBase* left = nullptr;
    const CUserActionInfoBase* right = nullptr;
    const CUserActionInfoBase* middle = nullptr;
  };

  // `axis`: 0 X, 1 Y, 2 Z, 3 the fourth zone of a set (uniform scale or the pole vector). The zone
  // lies at the parent's origin with half the size of its main picture.
  CRenderSpinnerZone(CRenderControl* parent, const Images& images, int axis, const Actions& actions);
  ~CRenderSpinnerZone() override;

  // The plain zone takes the left button; the middle one in the rotate modes only (the rotate
  // ball); a button pressed while another drags is ignored.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // The arrows cursor, the rotate-ball one during a middle drag (an arrow before the render
  // engine has loaded its cursors).
  QCursor GetControlCursor() override;
  // Disabled: the disabled picture alone. Otherwise the active picture while pressed, the focus
  // picture while hovered, the main one at rest; ShouldOverlayActiveImage lays the active picture
  // over that, ShouldShowNormalImageOnly keeps the main one alone.
  void Paint() override;
  // The gizmo highlight of the hovered zone and the zone's enabling (only while visible).
  void OnRefresh() override;
  // Press, drag step (`point` is the offset dragged when the GL host's mouse cycle runs, else the
  // pointer) and release.
  bool OnClicked(QPoint point) override;
  void OnDrag(QPoint point, bool over) override;
  void OnDrop(bool over) override;
  // A zone that goes during a drag ends it as a release would.
  void OnDestroy() override;

  // True while a rotate-ball drag started from a Spinner zone runs: every axis zone lights up.
  virtual bool ShouldOverlayActiveImage();
  // False for the axis zones.
  virtual bool ShouldShowNormalImageOnly();

  int GetAxis() const { return _axis; }
  const Images& GetImages() const { return _images; }
  const Actions& GetActions() const { return _actions; }
  // World units per pixel of the last press.
  float GetMoveFactor() const { return _moveFactor; }
  // This zone lit the gizmo's highlighted axis.
  bool IsHighlighting() const { return _highlighting; }
  // A drag begun by this zone runs (from the press to the release).
  bool IsDragging() const { return _dragging; }
  // The picture shown while pressed: the left-press one, or the right-press one during a right
  // press.
  bool ShowsRightPressImage() const { return _rightPressShown; }

  // The world units per pixel of vertical drag for an object at `position` (w = 1) seen through
  // `viewProjection` (projection times view) by a camera whose horizontal axis in world space is
  // `cameraRight` (w = 0): 0.05 of the distance that covers an eighth of the normalised screen width
  // at the object's depth. A factor that is not finite or lies within 0.00001 of 0 gives 0.5.
  static float MoveFactor(const Mat4f& viewProjection, const Vec4f& position, const Vec4f& cameraRight);
  // `value` rounded to the nearest multiple of `step`, halves away from zero; `value` itself when
  // the step is not a positive finite number.
  static float RoundToStep(float value, float step);
  // The amount a drag of `pixels` upward asks in Spinner mode `mode`: pixels x `moveFactor` in move
  // mode, pi/200 radians a pixel in the rotate modes, the factor 1 + pixels / 100 in the scale
  // modes, rounded to the mode's step when `discrete`; the pixel count itself, never rounded, in
  // any other mode. Steps: `moveStep` units, `rotateStepDegrees`, `scaleStep` (a factor).
  static float DragValue(int mode, int pixels, float moveFactor, bool discrete, float moveStep,
                         float rotateStepDegrees, float scaleStep);
  // The discrete switch of `mode`'s group in `preferences`: move for 0, rotate for 1 and 3, scale
  // otherwise.
  static bool DiscreteOf(const CSpinnerPreferences& preferences, int mode);

 protected:
  // The right button: pressed and released as the button machinery's right click.
  void PressRight(unsigned flags, QPoint point, unsigned part);
  void ReleaseRight(unsigned flags, QPoint point, unsigned part);
  // The picture of a right press (the active picture unless set).
  void SetRightPressImage(const QString& name);
  InterfaceTexture* NormalImage() const { return _normal; }

 private:
  // Ends a drag under way: the mouse cycle, the mouse action and the gizmo's drag state; posts the
  // transform core's pending warnings.
  void EndDrag();
  // Computes _moveFactor for `object` in the focused view of `scene`.
  void ComputeMoveFactor(CScene* scene, CObject3D* object);
  // The GL host's drag tracker when this zone's host is the one that draws, else null.
  CMouseCycle* HostMouseCycle() const;

  Images _images;
  int _axis;
  Actions _actions;
  bool _highlighting = false;
  float _moveFactor = 1.f;
  const QCursor* _cursor;
  InterfaceTexture* _normal = nullptr;
  InterfaceTexture* _focus = nullptr;
  InterfaceTexture* _disabled = nullptr;
  InterfaceTexture* _leftPressImage = nullptr;
  InterfaceTexture* _rightPressImage = nullptr;
  InterfaceTexture* _activeImage = nullptr;
  bool _rightPressShown = false;
  // Drag state: a mouse action begun, the host's mouse cycle begun by the press (moves then arrive
  // as offsets), else the origin fixed by the first move.
  bool _dragging = false;
  CMouseCycle* _cycle = nullptr;
  bool _originSet = false;
  QPoint _origin;
};

// A zone of the reverse-foot set: the right button rolls, twists or banks the foot
// ("SpinnerReverseFoot") and shows its own picture while held.
class CRenderSpinnerZoneReverseFoot : public CRenderSpinnerZone {
 public:
  // `rightPressImage`: the picture shown during a right press; the active picture when empty.
  CRenderSpinnerZoneReverseFoot(CRenderControl* parent, const Images& images, int axis,
                                const QString& rightPressImage);

  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
};

// The pole-vector zone of the IK and reverse-foot sets: both the left and the right button turn the
// pole of the selected controllers' keys. It is enabled only on a key of the current layer (not
// its closing entry) of a selected object that has a track there, shows its plain picture during a
// rotate-ball drag and never lights the gizmo.
class CRenderSpinnerZonePoleVector : public CRenderSpinnerZone {
 public:
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRefresh() override;
  bool ShouldOverlayActiveImage() override { return false; }
  bool ShouldShowNormalImageOnly() override;

 protected:
  CRenderSpinnerZonePoleVector(CRenderControl* parent, const Images& images, const Actions& actions);
};

// The IK set's pole vector ("SpinnerPoleVectorIK").
class CRenderSpinnerZonePoleVectorIK : public CRenderSpinnerZonePoleVector {
 public:
  CRenderSpinnerZonePoleVectorIK(CRenderControl* parent, const Images& images);
};

// The reverse-foot set's pole vector ("SpinnerPoleVectorRF").
class CRenderSpinnerZonePoleVectorRF : public CRenderSpinnerZonePoleVector {
 public:
  CRenderSpinnerZonePoleVectorRF(CRenderControl* parent, const Images& images);
};
