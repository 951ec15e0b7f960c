#pragma once

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"
#include "blendshapes/BlendshapeAxisDrag.h"

#include <QPoint>

#include <set>

class CAnimStack;
class CAnimTrackBlendshape;
class CBlendshapeFaceController;

// The drag of a face controller on the face: pressing the controller's mouse button ("Click") over its
// pick area in a view and dragging moves its two key values as if a point glued to the face followed
// the pointer, one unit of value per largest displacement of its shapes, turned with the face's roll
// in the view. The whole drag is one undo step. Started and ended by the views' mouse handling, not
// by a button or shortcut. GUI thread only.
class CActionTransformBlendshapeControllerAxis : public CInteractiveUserAction {
  POM_INTERACTIVE_USER_ACTION(CActionTransformBlendshapeControllerAxis)

 public:
  // A press of `button` (0 left, 1 middle, 2 right) at `point` in a view: starts the drag when no
  // joint is under the pointer, a mesh is, the polygon hit lies in the pick area of a face controller
  // of the current character for that button, the current layer holds its track with the current key
  // before the closing one. It then replaces the selection by the controller (or by the selected
  // objects at or below it), keeping the former selection with the toggle modifier (flag 0x8).
  // Whether the drag started (the press is then consumed).
  static bool BeginAction(unsigned flags, QPoint point, int button);
  // Any release: ends the drag when it runs (true), else false.
  static bool EndAction(unsigned flags, QPoint point, int button);
  // A current layer exists and its current key lies before its closing key.
  static bool CanActivate();

  // Nothing: the drag does its work in OnMouseMove.
  void Execute(const CParamListBase& params, CParamList** results) override;
  bool AllowMRSManipulator() const override { return true; }
  QCursor GetActionCursor() const override;
  // Starts again from the values the drag began with and writes the values the pointer asks for,
  // by the same change on every selected key of every dragged controller.
  bool OnMouseMove(unsigned flags, QPoint point) override;

  // Reads the drag's start: layer, track, roll, distance and length factors, and the origin.
  void Initialize(CBlendshapeFaceController* controller, QPoint point);
  // The scene length of one pixel at the face point under `point` (times 0.01); 0 when no mesh
  // polygon is there.
  void ComputeDistanceFactor(QPoint point);
  void ComputeLengthFactors();

  QPoint GetOrigin() const { return _origin; }
  float GetDistanceFactor() const { return _distanceFactor; }
  float GetRoll() const { return _roll; }
  const blendshapedrag::LengthFactors& GetLengthFactors() const { return _lengthFactors; }

 private:
  float _roll = 0.f;
  QPoint _origin;
  CAnimStack* _stack = nullptr;
  CAnimTrackBlendshape* _track = nullptr;
  CBlendshapeFaceController* _controller = nullptr;
  std::set<CBlendshapeFaceController*> _controllers;
  float _distanceFactor = 0.f;
  blendshapedrag::LengthFactors _lengthFactors{0.f, 0.f, 0.f, 0.f};
};
