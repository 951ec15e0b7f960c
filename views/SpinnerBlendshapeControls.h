#pragma once
// The Spinner's blendshape controls, which read the blendshape model: the attenuation slider of the
// selected blendshape's channel, the four rails from the pad's centre with one dot per shape of the
// selected channel, and the commands they and the quadrants run. GUI thread only, except the
// commands' Execute (the command thread).
//
// Rails: 0 right and 1 left carry the horizontal channels (channel index 0), 2 up and 3 down the
// vertical ones. A dot's position p runs from 0 at the inner end of its rail to +1 (right, up) or
// -1 (left, down) at the outer end; dragging it 47 pixels (at the base interface scale) changes p
// by 1, and a dot never crosses to the other side of the centre.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "transformui/SpinnerCircularSliders.h"
#include "transformui/SpinnerControls.h"

#include <map>

class CBlendshapeChannel;

// The attenuation slider: edits the "Attenuation" of the selected blendshape's channel through
// the command SpinnerCircularSliderBlendshapeChannelAttenuation.
class CRenderSpinnerCircularSliderBlendshapeChannelAttenuation : public CRenderSlideCircularData<float> {
 public:
  enum : unsigned { AttenuationText = 620 };

  explicit CRenderSpinnerCircularSliderBlendshapeChannelAttenuation(CRenderControl* parent);

  // Follows the channel of `object` when it is a blendshape placement, else nothing.
  void AssociateObject(CDataObject* object) override;
  // Lit up to the value when active; disabled colour when not activable.
  void GetRailColor(float t, RGBAi& colour) const override;
  QString GetValueForPrinting() const override;
  void OverrideGizmoColor(RGBAi& colour) override;
  bool IsActivable() const override { return _activable; }
  bool IsActive() const override { return _active; }
  // Follows the selection: active for a placement with a shape, activable when the selected
  // placement's or controller's channels hold a shape; shown in the blendshape modes.
  void CheckRefresh();

 private:
  RGBAi _disabledColor;
  bool _active = true;
  bool _activable = true;
};

class CRenderSpinnerBlendshapesSliderButton;

// The four rails and the dots of the selected placement's channel. A control of the window's size
// that picks nothing itself; its dots are its children.
class CRenderSpinnerBlendshapesSliders : public CRenderControl {
 public:
  enum : unsigned { RailsText = 653 };

  explicit CRenderSpinnerBlendshapesSliders(CRenderControl* parent);

  // The rails, each lit when the selected controller has a shape on its side.
  void Paint() override;
  // Makes, keeps and places the dots of the selected placement's channel (none for a simple
  // controller's, whose rails hide); shown in the blendshape modes or with a placement selected.
  void CheckRefresh();
  // Destroys every dot but those of `channel` that still follow a placement with a shape.
  void EraseButtonsNotRelatedTo(const CBlendshapeChannel* channel);

  // The centre the rails and dots are placed around, in this control's coordinates.
  QPoint GetRailCentre() const;
  // The dot of `blendshape`, or null.
  CRenderSpinnerBlendshapesSliderButton* GetButton(const CBlendshapeInfoBlendshape* blendshape) const;
  size_t GetButtonCount() const;

  // The offset of a dot at position `p` from the centre along its rail (x for horizontal rails,
  // y for vertical ones; screen y downward) at the current interface sizes.
  static int PlacementOffset(bool horizontal, bool positive, float p);

 private:
  std::map<const CBlendshapeInfoBlendshape*, CRenderSpinnerBlendshapesSliderButton*> _buttons;
};

// The dot of one placement on its rail. A left press on the dot of the last selected placement
// begins the command SpinnerBlendshapeSlider as a mouse action, moves step it and the release ends
// it (one undo step). Its rail is fixed at its creation: horizontal for a channel of index 0, on
// the positive side when the position was above 0.
class CRenderSpinnerBlendshapesSliderButton : public CRenderSpinnerButtonCorolla, public CRefOwner {
 public:
  CRenderSpinnerBlendshapesSliderButton(CRenderControl* parent, const CLocalString& name,
                                        const QString& image, CBlendshapeInfoBlendshape* blendshape);

  bool OnClicked(QPoint point) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnDrop(bool over) override;
  void OnDestroy() override;
  // The dot, grey or light (the light one can be dragged), with the position while dragged or
  // hovered.
  void Paint() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // Moves and sizes the dot for its placement's position.
  void Place();

  // The position `pixels` of drag away from the press asks for, from `start`: 47 pixels a unit at
  // the base interface scale, within [-1, 1], never crossing 0 from a non-zero start.
  static float DragValue(float start, int pixels);

  CBlendshapeInfoBlendshape* GetBlendshape() const { return _blendshape.Get(); }
  bool IsHorizontal() const { return _horizontal; }
  bool IsPositive() const { return _positive; }
  bool IsDragging() const { return _dragging; }

 private:
  void EndDrag();

  CReference<CBlendshapeInfoBlendshape> _blendshape{this};
  bool _dragging = false;
  QPoint _press;
  float _pressValue = 0.f;
  bool _horizontal = true;
  bool _positive = true;
};

// Sets the "Attenuation" of a channel. Parameters: the channel (CDataObject*), the value (float).
class CActionSpinnerCircularSliderBlendshapeChannelAttenuation : public CUserAction {
  POM_USER_ACTION(CActionSpinnerCircularSliderBlendshapeChannelAttenuation)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Sets the "Position" of a placement, within [-1, 1]. Parameters: the placement (CDataObject*), the
// value (float).
class CActionSpinnerBlendshapeSlider : public CUserAction {
  POM_USER_ACTION(CActionSpinnerBlendshapeSlider)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The current scene's last selection is a placement with a shape whose channel holds another
  // placement with a shape.
  static bool CanSelfExec();
};

// Selects the current character's face controllers that answer the Spinner's pushed quadrants and
// deselects its other face controllers; nothing changes when none answers. No parameters.
class CActionSelectAssociatedBlendshapeController : public CUserAction {
  POM_USER_ACTION(CActionSelectAssociatedBlendshapeController)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
