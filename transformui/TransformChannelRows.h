#pragma once
// The controls of the Transform window's rows: the value edit of each channel with its key switch
// (keys or unkeys the channel in the current layer) or Curveboard switch (shows or hides the
// channel in the Curveboard), the indicators of the angle rows and the space-switching row. All of
// them read the window's shown object S, shown track T and masks; none writes data itself: every
// change runs a command. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/edits/RenderFloatEditBase.h"

class CAnimStack;
class CAnimTrackBase;
class CObject3D;
class CTransformDialog;
struct InterfaceTexture;

// A float edit drawn inside its window less the window's size bar at the bottom.
class CRenderFloatEditScissored : public CRenderFloatEditBase {
 public:
  using CRenderFloatEditBase::CRenderFloatEditBase;
  void Paint() override;
};

// A switch drawn inside its window less the window's size bar at the bottom.
class CRenderButtonSwitchScissored : public CRenderButtonSwitch {
 public:
  using CRenderButtonSwitch::CRenderButtonSwitch;
  void Paint() override;
};

// What every row edit shares: its window, its channel, a range of minus to plus the largest float
// with three decimals, its key and Curveboard switches (children laid out by OnResize: the key
// switch a square of the edit's height, the Curveboard switch as high as the edit), and its name
// as tooltip.
class CRenderChannelEdit : public CRenderFloatEditScissored, public CRefOwner {
 public:
  CRenderChannelEdit(CTransformDialog* dialog, const CLocalString& name, unsigned channel);
  unsigned GetChannel() const { return _channel; }
  CTransformDialog* GetDialog() const { return _dialog; }
  CRenderButtonSwitch* GetKeyButton() const { return _keyButton; }
  CRenderButtonSwitch* GetCurveButton() const { return _curveButton; }
  void OnResize() override;
  QString GetToolTipText(unsigned) override { return QString(GetName()); }
  // Shows the key switch in the animation context while the Curveboard is hidden, the Curveboard
  // switch while it is shown; neither in the rigging context.
  void UpdateButtonsVisibility();
  // A refresh asked from any thread (change notices).
  void RequestRefresh() { RequestRefreshFromAnyThread(); }

 protected:
  // Adds the two switches at x = `buttonLeft` (unscaled pixels).
  void SetButtons(CRenderButtonSwitch* key, CRenderButtonSwitch* curve, int buttonLeft);
  // The window's shown object, shown track and layer.
  CObject3D* Shown() const;
  CAnimTrackBase* ShownTrack() const;
  CAnimStack* Stack() const;
  // State 2 (read-only) when the layer has no key at the current time, else 0.
  int StateOnKey() const;

  CTransformDialog* _dialog;
  unsigned _channel;
  int _buttonLeft = 0;
  CRenderButtonSwitch* _keyButton = nullptr;
  CRenderButtonSwitch* _curveButton = nullptr;
};

// The value edit of channels 0 to 8. With a shown track: the layer's interpolated value (icon local
// relative), read-only off a key or where the object's constraint refuses the channel. Without:
// the value in the current global (world icon) or local matrix, by the object's transform mode;
// scales and controllers read-only, unskinned meshes editable. Committing runs SetChannelValue
// with a shown track, else SetPivotChannelValue.
class CRenderTransformChannelEdit : public CRenderChannelEdit {
 public:
  enum EIcon : int { IconNone = 0, IconWorld = 1, IconLocal = 2, IconLocalRelative = 3 };
  CRenderTransformChannelEdit(CTransformDialog* dialog, const CLocalString& name, unsigned channel);
  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
  // The edit, then its coordinate icon.
  void Paint() override;
  int GetIcon() const { return _icon; }

 private:
  mutable int _icon = IconNone;
  InterfaceTexture* _icons[4] = {};
};

// The move edits: text in the scene's length unit, values in scene units.
class CRenderTransformChannelEditUnit : public CRenderTransformChannelEdit {
 public:
  using CRenderTransformChannelEdit::CRenderTransformChannelEdit;
  QString FormatText(float x) override;
  void ScanText(float* out) override;
};

// The field-of-view edit: the animated camera's interpolated field of view; runs SetFOVChannelValue.
class CRenderCameraChannelEdit : public CRenderTransformChannelEdit {
 public:
  using CRenderTransformChannelEdit::CRenderTransformChannelEdit;
  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
};

// The base of the angle edits.
class CRenderExtraChannelEdit : public CRenderChannelEdit {
 public:
  using CRenderChannelEdit::CRenderChannelEdit;
};

// The angle edits of channels 9 to 12, in degrees: the value of an IK or reverse-foot controller
// that offers the channel; committing runs SetAngleChannelValue in radians.
class CRenderAngleChannelEdit : public CRenderExtraChannelEdit {
 public:
  CRenderAngleChannelEdit(CTransformDialog* dialog, const CLocalString& name, unsigned channel);
  // Defined with the rig controllers, which it reads.
  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
  static constexpr float RadiansToDegrees = 57.29578f;
  // Applied in double precision, so that 90 degrees give the float nearest to 1.57079628.
  static constexpr double DegreesToRadians = 0.017453292;
};

// The blendshape edits of channels 13 and 14: a face controller's blendshape track value;
// committing runs SetChannelValue.
class CRenderBlendshapeChannelEdit : public CRenderChannelEdit {
 public:
  CRenderBlendshapeChannelEdit(CTransformDialog* dialog, const CLocalString& name, unsigned channel);
  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
};

// The space-switching row: the name of the shown object's space at the current frame ("Parent"
// for its parent), enabled on a key when the space can change.
class CRenderSpaceSwitchingChannelEdit : public CRenderButtonText {
 public:
  enum : unsigned { ParentText = 0 };
  CRenderSpaceSwitchingChannelEdit(CTransformDialog* dialog, const CLocalString& name);
  void OnRefresh() override;
  void Paint() override;
  // A click opens the space-switching dialog for the shown object and its layer.
  void OnDrop(bool over) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  const QString& GetSpaceCaption() const { return _caption; }

 private:
  void OpenDialog();
  CTransformDialog* _dialog;
  QString _caption;
};

// The key switch of channels 0 to 8 and 13 to 15: pushed while every selected object keys the
// channel, partial while some do; clickable only while the layer's edit-layer flag is set and the
// channel is available; a click keys the channel for every selected object, or unkeys it when all
// of them key it.
class CRenderTransformChannelButton : public CRenderButtonSwitchScissored, public CRefOwner {
 public:
  CRenderTransformChannelButton(CRenderChannelEdit* edit, unsigned channel);
  bool IsPushed() override;
  bool IsPartial() override;
  void OnDrop(bool over) override;
  InterfaceTexture* GetTexture() override;
  bool GetDrawColor(RGBAi& colour) override;
  void PaintPick(unsigned& pickId) override;
  bool IsClickable() const;

 private:
  CTransformDialog* _dialog;
  unsigned _channel;
  InterfaceTexture* _hammer = nullptr;
  InterfaceTexture* _key = nullptr;
};

// The Curveboard switch of the same channels: pushed while some selected object keys the channel
// and the Curveboard shows it; a click shows or hides the channel (EditCurveChannels).
class CRenderTransformCurveButton : public CRenderButtonSwitchScissored, public CRefOwner {
 public:
  CRenderTransformCurveButton(CRenderChannelEdit* edit, unsigned channel, const QString& image);
  bool IsPushed() override;
  void OnDrop(bool over) override;
  bool GetDrawColor(RGBAi& colour) override;
  void PaintPick(unsigned& pickId) override;

 protected:
  CTransformDialog* _dialog;
  unsigned _channel;
};

// The base of the angle key indicator.
class CRenderExtraChannelButton : public CRenderButtonSwitchScissored, public CRefOwner {
 public:
  CRenderExtraChannelButton(CRenderChannelEdit* edit, unsigned channel);
  void PaintPick(unsigned&) override {}

 protected:
  CTransformDialog* _dialog;
  unsigned _channel;
  InterfaceTexture* _hammer = nullptr;
  InterfaceTexture* _key = nullptr;
};

// The angle key indicator: pushed when the shown controller offers the channel; runs nothing.
class CRenderAngleChannelButton : public CRenderExtraChannelButton {
 public:
  using CRenderExtraChannelButton::CRenderExtraChannelButton;
  bool IsPushed() override;
  bool GetDrawColor(RGBAi& colour) override;
  InterfaceTexture* GetTexture() override;
};

// The base of the angle Curveboard switch.
class CRenderExtraCurveButton : public CRenderTransformCurveButton {
 public:
  using CRenderTransformCurveButton::CRenderTransformCurveButton;
};

// The angle Curveboard switch: pushed when the shown controller offers the channel, some selected
// object keys it and the Curveboard shows it.
class CRenderAngleCurveButton : public CRenderExtraCurveButton {
 public:
  using CRenderExtraCurveButton::CRenderExtraCurveButton;
  bool IsPushed() override;
};

namespace transformrows {
// Whether `object` must show its values greyed in the window that shows `shown`: joints and rig
// controllers do when a layer is given and none of its tracks targets the shown object.
bool MustDisableTransformValues(const CObject3D* object, const CAnimStack* stack, const CObject3D* shown);
// Whether `object` is a mesh that is not skinned (its values stay editable in the rig). Defined with
// the meshes.
bool IsUnskinnedMesh(const CObject3D* object);
}  // namespace transformrows
