#pragma once
// The Spinner's circular sliders: a slider bound to one float member of one data object, drawn as
// an arc below the pad's centre with a dot on it. Dragging the dot turns the pointer's angle around
// the centre into a value of the range, in steps of 0.01; when the slider has a command, a press
// begins it as a mouse action, every value set while dragging is one step of it and the release
// ends it (one undo step). Otherwise the value is written to the member directly.
//
// The tween slider is the one of the animation: it rewrites the current key of the current layer
// as a pose between its neighbouring keys and springs back to the middle when released. GUI thread
// only; the bound object may change on the command thread, which only invalidates the slider.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

#include <QString>

class CDataObject;
class CUserActionInfoBase;
template <class T>
class CMemberStructAtom;
struct InterfaceTexture;

template <class T>
class CRenderSlideCircularData;

template <>
class CRenderSlideCircularData<float> : public CRenderControl, public CRefOwner {
 public:
  // Pick parts: the rail band, then the dot.
  enum : unsigned { RailPart = 0, ThumbPart = 1 };
  // The arc runs from the start angle to the end angle (radians, screen y downward: an arc of 0.94
  // centred straight below the centre) at this fraction of the control's smaller side.
  static constexpr float StartAngle = 2.0407963f;
  static constexpr float EndAngle = 1.1007963f;
  static constexpr float RadiusRatio = 0.84f;

  // Edits `member` of the object it follows (none at first) through `action` while dragging (may
  // be null: the member is then written directly).
  CRenderSlideCircularData(CRenderControl* parent, const CLocalString& name,
                           const CMemberStructAtom<float>& member, const CUserActionInfoBase* action);
  ~CRenderSlideCircularData() override;

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // A double click opens a numeric edit of the member over the slider (CreateEditControl).
  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseLeave(CRenderControl* next) override;
  void OnLoseCapture() override;
  void OnDestroy() override;
  // The rail (coloured per position by GetRailColor), the value text while hovered or dragged,
  // and the dot when active.
  void Paint() override;
  // Only while an object is followed: the rail band, then the dot.
  void PaintPick(unsigned& pickId) override;

  // The followed member's value, the minimum without an object.
  virtual float GetValue() const;
  // When an object is followed: a step of the drag's command with the object and `value` while
  // it runs, else the member written through an accessor.
  virtual void SetValue(float value);
  // The dot's rectangle in control coordinates.
  QRectangle GetThumbPosition() const;
  // Follows `object` (null: nothing).
  virtual void AssociateObject(CDataObject* object);
  // While an object is followed: a numeric edit of the followed member in the slider's range, over
  // the slider's top row and with the keyboard focus; it goes when it loses the focus (Return,
  // Tab or a click elsewhere). Answers the edit, null without an object.
  CRenderControl* CreateEditControl();
  // The rail's colour at `t` (0 at the start of the arc, 1 at its end); `colour` holds the rail
  // colour on entry.
  virtual void GetRailColor(float t, RGBAi& colour) const;
  // The value in per cent, truncated: "45%".
  virtual QString GetValueForPrinting() const;
  // The dot's colour; `colour` holds the text colour on entry.
  virtual void OverrideGizmoColor(RGBAi& colour);
  virtual bool IsActivable() const { return true; }
  virtual bool IsActive() const { return true; }

  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // The value of the range [minimum, maximum] that the direction (dx, dy) from the centre asks
  // for: its angle taken to the turn around the arc's middle, mapped along the arc, clamped and
  // rounded to hundredths (halves of a hundredth up).
  static float ValueAtDirection(float dx, float dy, float minimum, float maximum);

  CDataObject* GetObject() const { return _object.Get(); }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  bool IsDragging() const { return _dragging; }
  bool IsThumbHovered() const { return _hoveredThumb; }
  // The arc's radius in pixels and its centre in control coordinates.
  int GetRadius() const;
  QPoint GetCentre() const;

 protected:
  // Ends a running mouse action and drag and releases the capture.
  void EndDrag();
  const CUserActionInfoBase* GetAction() const { return _action; }

  RGBAi _railColor;
  RGBAi _highlightColor;

 private:
  CReference<CDataObject> _object{this};
  const CMemberStructAtom<float>* _member;
  const CUserActionInfoBase* _action;
  float _minimum = 0.f;
  float _maximum = 1.f;
  int _thumbWidth;
  int _thumbHeight;
  QPoint _grab;
  bool _hoveredThumb = false;
  bool _dragging = false;
  bool _actionBegun = false;
  int _pressX = 0;
  float _pressValue = 0.f;
  InterfaceTexture* _dot = nullptr;
};

// The tween slider: edits the current layer's "Tweenage" through the command
// SpinnerCircularSliderTweenMachineEdition, drawn over its own picture of the arc.
class CRenderSpinnerCircularSliderTweenMachine : public CRenderSlideCircularData<float> {
 public:
  enum : unsigned { TweenText = 675 };

  explicit CRenderSpinnerCircularSliderTweenMachine(CRenderControl* parent);

  void Paint() override;
  // A step of the running mouse action with the followed layer and `value`.
  void SetValue(float value) override;
  // Lit from the middle of the arc to the value, on the value's side.
  void GetRailColor(float t, RGBAi& colour) const override;
  // While dragged: the value as -100% at the start of the arc to " 100%" at its end; else empty.
  QString GetValueForPrinting() const override;
  // After a drag, "Tweenage" goes back to 0.5 before the command ends.
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // Follows the dialog manager's current layer; shown while there is one in the animation context.
  void CheckRefresh();

 private:
  InterfaceTexture* _image = nullptr;
};

// Sets a layer's "Tweenage" and rewrites its current key as the pose between its neighbours.
// Parameters: the layer (CDataObject*), the value (float).
class CActionSpinnerCircularSliderTweenMachineEdition : public CUserAction {
  POM_USER_ACTION(CActionSpinnerCircularSliderTweenMachineEdition)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
