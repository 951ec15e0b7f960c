/*
 * Builds the channel rows of the transform dialog: numeric edits with key and Curveboard switches,
 * and a text row that names the space an object is animated in. The edits take what they show from
 * the dialog's object, track and stack: ReadValue fetches the number and also answers whether it
 * can be edited, only read or not shown. WriteValue changes nothing itself but runs a registered
 * command by name. The switches likewise derive their look from the dialog's channel masks,
 * testing bit 1 << channel, and send commands when released over themselves. For transform
 * channels ReadValue must run before WriteValue, because it records the coordinate frame that the
 * write refers to.
 */
#include "transformui/TransformChannelRows.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/LayerMixReaders.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/TransformChannels.h"
#include "transformui/TransformDialog.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace transformchannels;
using E = CInterfaceDrawEngine;

namespace {

constexpr int kInterfaceTextFont = 3;
// Compared with the stack's current key index to tell that the current time is not on a key; also
// stands in for the index when there is no stack.
constexpr unsigned kNoKey = 0xFFFFFFFFu;
constexpr unsigned kKeyButtonText = 52;    // empty
constexpr unsigned kCurveButtonText = 57;  // empty
constexpr uint32_t kEditLayerFlag = 4;

// Pictures load at half the resource scale, so a ResourcesScale of 2 loads them at 1.
float ImageScale() {
  return CRenderEngine::ResourcesScale * 0.5f;
}

// Runs the registered command `name` with `params` as a click does; nothing when it is missing.
void Run(const char* name, const CParamListBase& params) {
  const CAtom atom(name);
  if (const CUserActionInfoBase* info = CUserActionManager::GetActionInfoBase(&atom))
    CUserActionManager::Get()->ExecuteAction(*info, params, nullptr);
}

// Runs paint clipped to the visible part of the control. It runs before this returns, so callers
// may capture locals by reference. Calls must not be nested, because the inner one switches the
// scissor off for the rest of the outer one.
void Scissored(CRenderControl* control, const std::function<void()>& paint) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CRenderControl* window = control->GetParent();
  // Climbs to the enclosing transform dialog, or to the topmost control when there is none.
  // Without a window or an engine the painting still happens, only unclipped.
  while (window && window->GetParent() && !dynamic_cast<CTransformDialog*>(window))
    window = window->GetParent();
  if (!engine || !window) {
    paint();
    return;
  }
  // The control's rectangle and the window's less its size bar, both relative to the window (the
  // frame the window's controls are drawn in).
  const QRectangle whole = window->GetWindowRect();
  const QRectangle mine = control->GetWindowRect();
  // A control at (110, 80) in a window at (100, 50) gets the scissor origin (10, 30).
  const QRectangle relative(mine.left - whole.left, mine.top - whole.top, mine.right - whole.left,
                            mine.bottom - whole.top);
  const QRectangle limit(0, 0, whole.Width(), whole.Height() - CRenderEngine::SizeBarHeight);
  engine->SetScissorRect(relative.Intersected(limit), false);
  paint();
  engine->DisableScissorRect();
}

// Tests one bit of the flags: 6 (4 + 2) passes, 3 (2 + 1) does not. A null stack counts as not
// being an edit layer.
bool EditLayer(const CAnimStack* stack) {
  return stack && (stack->GetFlags() & kEditLayerFlag) != 0;
}

// The dialog hands out a plain data object, so its class is checked before the cast; a null dialog
// or an object of another class gives null.
CScene* SceneOf(const CTransformDialog* dialog) {
  CDataObject* scene = dialog ? dialog->GetScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool CurveboardShown(const CTransformDialog* dialog) {
  const CScene* scene = SceneOf(dialog);
  return scene && scene->CurveboardToDisplay();
}

// Bit n of the display mask stands for channel n: a mask of 18 (16 + 2) shows channels 1 and 4.
bool CurveboardShows(const CTransformDialog* dialog, unsigned channel) {
  const CScene* scene = SceneOf(dialog);
  return scene && (scene->GetCurveboardChannelDisplay() & (1u << channel)) != 0;
}

// The colour of a key or Curveboard switch: inactive unless clickable; a pushed (light) icon in the
// channel's colour, a dark one as it is, both changed while hovered.
bool SwitchColour(CRenderButtonSwitch* button, unsigned channel, bool clickable, RGBAi& colour) {
  // Comes first, so a switch that cannot be clicked looks inactive even when it is pushed or
  // hovered.
  if (!clickable) {
    colour = E::colorBackTop;
    return true;
  }
  if (button->IsPushed() || button->IsPartial()) {
    colour = button->IsHover()
                 ? CRenderButtonSwitch::HoverColor(E::GetColorChannel(channel, E::Bright), E::colorBackTop)
                 : E::GetColorChannel(channel, E::Bright);
    return true;
  }
  if (button->IsHover()) {
    // Here colour is also an input: the hover shade is derived from the value the caller passed
    // in.
    colour = CRenderButtonSwitch::HoverColor(colour, E::colorDark);
    return true;
  }
  // False means that colour was left as it came.
  return false;
}

}  // namespace

// ---- Scissored bases ----

void CRenderFloatEditScissored::Paint() {
  Scissored(this, [this] { CRenderFloatEditBase::Paint(); });
}

void CRenderButtonSwitchScissored::Paint() {
  Scissored(this, [this] { CRenderButtonSwitch::Paint(); });
}

// ---- Row edits ----

CRenderChannelEdit::CRenderChannelEdit(CTransformDialog* dialog, const CLocalString& name, unsigned channel)
    : CRenderFloatEditScissored(dialog, name, CHostServices::GetFont(kInterfaceTextFont), EditFramed),
      _dialog(dialog),
      _channel(channel) {
  ModifyStyle(StyleRightAligned, 0);
  // The whole finite float range, so the edit itself sets no practical limit.
  SetRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  SetDecimals(3);
  const int height = CHostServices::GetFontHeight(kInterfaceTextFont);
  ResizeWindow(8 * height, height + CRenderEngine::RenderEditVerticalHalfOffset);
  SetRefresh();
}

// Called from the constructors of the derived rows, which create the buttons. buttonLeft is kept
// unscaled and OnResize applies the display scale, so the explicit OnResize is what first places
// the buttons.
void CRenderChannelEdit::SetButtons(CRenderButtonSwitch* key, CRenderButtonSwitch* curve, int buttonLeft) {
  _keyButton = key;
  _curveButton = curve;
  _buttonLeft = buttonLeft;
  OnResize();
  UpdateButtonsVisibility();
}

void CRenderChannelEdit::OnResize() {
  CRenderFloatEditScissored::OnResize();
  const int height = GetLocalRect().Height();
  // An offset of 10 at a display scale of 1.5 becomes 15. Both buttons start here, since no more
  // than one of them is shown at a time.
  const int left = static_cast<int>(static_cast<float>(_buttonLeft) * CRenderEngine::DisplaySizesScale);
  // The key button is a square of the row's height. Rectangles include their last pixel, hence the
  // minus one: a height of 20 spans 0 to 19. Both buttons are null until SetButtons, so a resize
  // before that skips them.
  if (_keyButton) _keyButton->SetLocalRect(QRectangle(left, 0, left + height - 1, height - 1));
  if (_curveButton) {
    // The curve button keeps the width of its picture and takes only the row's height; the minimum
    // of 1 keeps the rectangle from turning inside out.
    const int width = std::max(_curveButton->GetLocalRect().Width(), 1);
    _curveButton->SetLocalRect(QRectangle(left, 0, left + width - 1, height - 1));
  }
}

// In an animation context the Curveboard decides which button shows: the curve button while it is
// displayed, the key button otherwise. Outside one both are hidden. Show is called only on a
// change.
void CRenderChannelEdit::UpdateButtonsVisibility() {
  const bool animation = _dialog->IsAnimationContext();
  const bool curveboard = CurveboardShown(_dialog);
  if (_keyButton && _keyButton->IsVisible() != (animation && !curveboard))
    _keyButton->Show(animation && !curveboard);
  if (_curveButton && _curveButton->IsVisible() != (animation && curveboard))
    _curveButton->Show(animation && curveboard);
}

CObject3D* CRenderChannelEdit::Shown() const {
  return _dialog->GetShownObject();
}

CAnimTrackBase* CRenderChannelEdit::ShownTrack() const {
  return _dialog->GetShownTrack();
}

CAnimStack* CRenderChannelEdit::Stack() const {
  return _dialog->GetStack();
}

// An animated value can be edited only on an existing key; between keys, or without a stack, it is
// an interpolated value and read-only.
int CRenderChannelEdit::StateOnKey() const {
  const CAnimStack* stack = Stack();
  return stack && stack->GetCurrentKeyIndex() != kNoKey ? ValueEditable : ValueReadOnly;
}

// ---- Move, rotate and scale ----

CRenderTransformChannelEdit::CRenderTransformChannelEdit(CTransformDialog* dialog, const CLocalString& name,
                                                         unsigned channel)
    : CRenderChannelEdit(dialog, name, channel) {
  // Indexed by the icon constants, so the order must match them; slot 0 is the case without an
  // icon.
  static const char* const images[4] = {nullptr, "Tran_World_Coor.png", "Tran_Loc_Coor.png",
                                        "Tran_Loc_Rel_Coor.png"};
  for (int i = 1; i < 4; ++i) _icons[i] = controlpaint::LoadImage(QLatin1String(images[i]), ImageScale());
  static const char* const curves[] = {"CurveBoard_Transform_Move.png", "CurveBoard_Transform_Rotate.png",
                                       "CurveBoard_Transform_Scale.png"};
  // Each picture serves three consecutive channels: channel 4 gives 4 / 3 = 1, the rotate picture.
  // The table has three entries, so TransformChannelCount must not exceed 9.
  const QString curve = channel < TransformChannelCount ? QLatin1String(curves[channel / 3])
                                                        : QStringLiteral("CurveBoard_Transform_Camera.png");
  SetButtons(new CRenderTransformChannelButton(this, channel),
             new CRenderTransformCurveButton(this, channel, curve),
             CRenderEngine::TransformChannelsButtonLeftOffset);
}

int CRenderTransformChannelEdit::ReadValue(float* out) const {
  // Cleared first so that an early return leaves no icon of a previously shown object. Paint and
  // WriteValue use this field later.
  _icon = IconNone;
  CObject3D* shown = Shown();
  if (!shown) return ValueNone;
  CAnimStack* stack = Stack();
  const unsigned bit = 1u << _channel;
  if (CAnimTrackBase* track = ShownTrack()) {
    // A channel must exist in the track and not be forbidden to the user. With a mask of 0x1FF and
    // 0x38 forbidden, 0x1C7 remains, so channel 4 (0x10) gives ValueNone.
    if (!(track->GetChannelMask() & ~track->UserForbiddenChannelMask() & bit)) return ValueNone;
    _icon = IconLocalRelative;
    // Written before the key checks, so a read-only row still shows the interpolated value.
    if (out) *out = track->GetInterpolChannelValue(stack, _channel);
    const unsigned key = stack ? stack->GetCurrentKeyIndex() : kNoKey;
    if (key == kNoKey) return ValueReadOnly;
    const CController3D* constraint = shown->GetConstraint();
    // Only an answer of exactly 1 lets the spinner change the channel; any other result makes it
    // read-only.
    if (constraint && constraint->ConstraintAllowsSpinnerTransform(shown, stack, key, bit) != 1)
      return ValueReadOnly;
    return ValueEditable;
  }
  // From here on the object has no shown track, so the value comes from its current matrix. In an
  // animation context there is then no key to write to and the row starts as read-only; of the
  // steps below, only the unskinned mesh case can make it editable again.
  int result = _dialog->IsAnimationContext() ? ValueReadOnly : ValueEditable;
  const bool controller = shown->IsKindOf(CController3D::ClassReg());
  const bool constrained = shown->GetConstraint() != nullptr;
  const bool camera = shown->IsKindOf(CCameraAnimated::ClassReg());
  const bool locator = IsKindOfNamed(shown, "CReverseFootLocator_VK");
  // The mode picks the icon, and with it the matrix read below. Controllers are read-only in modes
  // 1 to 4, and so are constrained objects other than cameras. The reverse-foot locator is exempt
  // from the constraint rule as well, except in mode 3.
  switch (shown->GetCurrentTransformMode(false)) {
    case 2:
      _icon = IconWorld;
      if (controller || (constrained && !camera && !locator)) result = ValueReadOnly;
      break;
    case 3:
      _icon = IconLocal;
      if (controller || (constrained && !camera)) result = ValueReadOnly;
      break;
    case 1:
    case 4:
      _icon = IconLocal;
      if (controller || (constrained && !camera && !locator)) result = ValueReadOnly;
      break;
    default:
      _icon = IconWorld;
      break;
  }
  // Channels from 6 up, which start with scale, cannot be edited without a track.
  if (_channel >= 6) result = ValueReadOnly;
  // Must stay after the rules above, because it overrides them all, including the one for scale.
  if (transformrows::IsUnskinnedMesh(shown)) result = ValueEditable;
  if (out && _channel < TransformChannelCount) {
    // Uses the frame the icon announces, so the number and the picture agree.
    const Mat4f matrix = _icon == IconWorld ? shown->GetCurrentGTT().matrix : shown->GetCurrentLTM();
    std::vector<float> values;
    CMRSKey::Decompose(matrix).ConvertToChannelValues(values);
    *out = _channel < values.size() ? values[_channel] : 0.f;
  }
  // Has the last word, even over an unskinned mesh. The output may already be filled by now, but
  // ValueNone tells the caller not to show it.
  if (transformrows::MustDisableTransformValues(shown, stack, shown)) return ValueNone;
  return result;
}

// With a track the value goes to the stack's channel; without one it goes to the object's pivot
// through the scene.
void CRenderTransformChannelEdit::WriteValue(const float& value) {
  if (ShownTrack()) {
    Run("SetChannelValue",
        CParamList(3, new CParameterDirect<CAnimStack*>(Stack()),
                   new CParameterDirect<unsigned int>(_channel), new CParameterDirect<float>(value)));
    return;
  }
  // The world flag comes from the icon set by the last ReadValue. It has to describe the frame of
  // the displayed number, or a world value would be written as a local one.
  Run("SetPivotChannelValue",
      CParamList(4, new CParameterDirect<CScene*>(SceneOf(_dialog)),
                 new CParameterDirect<bool>(_icon == IconWorld), new CParameterDirect<unsigned int>(_channel),
                 new CParameterDirect<float>(value)));
}

void CRenderTransformChannelEdit::Paint() {
  CRenderChannelEdit::Paint();
  int icon = _icon;
  // In an animation context the dialog's available mask decides, whatever icon ReadValue chose.
  if (_dialog->IsAnimationContext())
    icon = (_dialog->GetAvailableMask() & (1u << _channel)) ? IconLocalRelative : IconNone;
  const InterfaceTexture* texture = icon > 0 && icon < 4 ? _icons[icon] : nullptr;
  if (!texture || !CRenderEngine::GetOrNot()) return;
  const QRectangle draw = GetDrawRect();
  const int left =
      draw.left + static_cast<int>(static_cast<float>(CRenderEngine::TransformChannelsIconLeftOffset) *
                                   CRenderEngine::DisplaySizesScale);
  // Centres the picture vertically: a picture of 12 in a row of 20 starts 4 below the top.
  const int top = draw.top + (draw.Height() - texture->height) / 2;
  // The icon needs a scissor of its own, since the one around the edit's painting has been
  // switched off again.
  Scissored(this, [&] {
    controlpaint::DrawTextureTinted(
        texture, QRectangle(left, top, left + texture->width - 1, top + texture->height - 1), E::colorText);
  });
}

QString CRenderTransformChannelEditUnit::FormatText(float x) {
  const CScene* scene = SceneOf(_dialog);
  return scene ? scene->FormatUnitText(x) : CRenderTransformChannelEdit::FormatText(x);
}

// When the scene cannot parse the text, the caller's value stays as it was.
void CRenderTransformChannelEditUnit::ScanText(float* out) {
  const CScene* scene = SceneOf(_dialog);
  float value = 0.f;
  if (!scene) {
    CRenderTransformChannelEdit::ScanText(out);
  } else if (out && scene->ScanUnitText(GetText(), value)) {
    *out = value;
  }
}

// ---- Field of view ----

int CRenderCameraChannelEdit::ReadValue(float* out) const {
  CObject3D* shown = Shown();
  CAnimTrackBase* track = ShownTrack();
  // The cast also gives null for a null track, so the reader test below covers both a missing
  // track and one without a field of view.
  const auto* reader = dynamic_cast<const CameraFOVTrackReader*>(track);
  if (!shown || !reader || reader->IsFOVChannelDisabled() || !shown->IsKindOf(CCameraAnimated::ClassReg()))
    return ValueNone;
  const CAnimStack* stack = Stack();
  const CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  // Frame 0 is used when no animation supplies a current time.
  const int frame = animation ? animation->GetCurrentTime() : 0;
  if (out) *out = static_cast<CCameraAnimated*>(shown)->GetInterpolValueFOV(_channel, stack, frame);
  return StateOnKey();
}

void CRenderCameraChannelEdit::WriteValue(const float& value) {
  Run("SetFOVChannelValue",
      CParamList(3, new CParameterDirect<CAnimStack*>(Stack()), new CParameterDirect<unsigned int>(_channel),
                 new CParameterDirect<float>(value)));
}

// ---- Angles ----

CRenderAngleChannelEdit::CRenderAngleChannelEdit(CTransformDialog* dialog, const CLocalString& name,
                                                 unsigned channel)
    : CRenderExtraChannelEdit(dialog, name, channel) {
  static const char* const curves[] = {"CurveBoard_Transform_Angle.png", "CurveBoard_Transform_Roll.png",
                                       "CurveBoard_Transform_Twist.png", "CurveBoard_Transform_Bank.png"};
  // Channels 9 to 12 map to pictures 0 to 3, so channel 11 takes the twist picture. Any other
  // channel falls back to the first one instead of reading past the table.
  const unsigned index = channel >= 9 && channel <= 12 ? channel - 9 : 0;
  SetButtons(new CRenderAngleChannelButton(this, channel),
             new CRenderAngleCurveButton(this, channel, QLatin1String(curves[index])), 0);
}

// The row is edited in degrees and the command gets radians: 90 is sent as about 1.5708. The
// product is formed in double and narrowed once.
void CRenderAngleChannelEdit::WriteValue(const float& value) {
  Run("SetAngleChannelValue",
      CParamList(
          3, new CParameterDirect<CAnimStack*>(Stack()), new CParameterDirect<unsigned int>(_channel),
          new CParameterDirect<float>(static_cast<float>(static_cast<double>(value) * DegreesToRadians))));
}

// ---- Blendshapes ----

CRenderBlendshapeChannelEdit::CRenderBlendshapeChannelEdit(CTransformDialog* dialog, const CLocalString& name,
                                                           unsigned channel)
    : CRenderChannelEdit(dialog, name, channel) {
  SetButtons(
      new CRenderTransformChannelButton(this, channel),
      new CRenderTransformCurveButton(this, channel, QStringLiteral("CurveBoard_Transform_BShape.png")), 0);
}

int CRenderBlendshapeChannelEdit::ReadValue(float* out) const {
  CObject3D* shown = Shown();
  CAnimTrackBase* track = ShownTrack();
  if (!shown || !IsKindOfNamed(track, "CAnimTrackBlendshape") ||
      !IsKindOfNamed(shown, "CBlendshapeController"))
    return ValueNone;
  if (out) *out = track->GetInterpolChannelValue(Stack(), _channel);
  return StateOnKey();
}

void CRenderBlendshapeChannelEdit::WriteValue(const float& value) {
  Run("SetChannelValue",
      CParamList(3, new CParameterDirect<CAnimStack*>(Stack()), new CParameterDirect<unsigned int>(_channel),
                 new CParameterDirect<float>(value)));
}

// ---- Space switching ----

CRenderSpaceSwitchingChannelEdit::CRenderSpaceSwitchingChannelEdit(CTransformDialog* dialog,
                                                                   const CLocalString& name)
    : CRenderButtonText(dialog, name, QString()), _dialog(dialog) {
  ModifyStyle(StyleAlignRight, 0);
}

// Works out the caption and the enabling afresh on each refresh. Without an animated character, an
// animation context or an MRS track, the caption is empty and the row disabled.
void CRenderSpaceSwitchingChannelEdit::OnRefresh() {
  CRenderButtonText::OnRefresh();
  QString caption;
  bool enabled = false;
  CObject3D* shown = _dialog->GetShownObject();
  CCharacter* character = shown ? CCharacter::FindCharacter(shown) : nullptr;
  CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
  CAnimStack* stack = animation ? animation->GetCurrentStack() : nullptr;
  if (stack && _dialog->IsAnimationContext()) {
    const int frame = animation->GetCurrentTime();
    int key = -1;
    const bool onKey = stack->GetFrameKeyIndexIfExistingExcludingLoopIndex(frame, key, true);
    if (auto* track = dynamic_cast<CAnimTrackMRS*>(TrackOf(stack, shown))) {
      CObject3D* space = track->GetSpaceFromFrame(frame);
      CDataObject* parent = shown->GetParent();
      // A space other than the parent is shown by name. A null space also reads "Parent", but the
      // row is then enabled only if the parent is null too and the time is on a key.
      if (space && space != parent) {
        caption = space->GetName().GetName();
        enabled = onKey;
      } else {
        caption = QStringLiteral("Parent");
        enabled = space == parent && onKey;
      }
    }
  }
  if (caption != _caption) {
    _caption = caption;
    Invalidate();
  }
  // True exactly when the wanted state differs from the current one, so EnableWindow runs only on
  // a change.
  if (enabled == IsDisabled()) EnableWindow(enabled);
}

// A release outside the row cancels the click.
void CRenderSpaceSwitchingChannelEdit::OnDrop(bool over) {
  CRenderButtonText::OnDrop(over);
  if (over) OpenDialog();
}

void CRenderSpaceSwitchingChannelEdit::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  // The window's rows form one Tab group, and the host delivers a left press on a member of a
  // group to the member that holds the keyboard focus: the press of the click that gives the row
  // the focus never reaches it, only the release does. That release, over the row now focused,
  // completes the click as well.
  const bool pressed = (GetPressMask() & (1u << ClickLeft)) != 0;
  // The press mask was read before this call, as the base class may change it. A press that did
  // arrive opens the dialog through OnDrop, so the check below must leave it out or the dialog
  // would open twice.
  CRenderButtonText::OnLButtonUp(flags, point, part);
  if (!pressed && part == 0 && HasFocus()) OpenDialog();
}

void CRenderSpaceSwitchingChannelEdit::OpenDialog() {
  // Checked here because both ways of completing a click end in this method.
  if (IsDisabled()) return;
  CObject3D* shown = _dialog->GetShownObject();
  if (!shown) return;
  CUserActionManager::Get()->ExecuteAction(CAtom("OpenSpaceSwitchingDialogForKeyCreationOrModification"),
                                           CParamList(2, new CParameterDirect<CObject3D*>(shown),
                                                      new CParameterDirect<CAnimStack*>(_dialog->GetStack())),
                                           nullptr);
}

void CRenderSpaceSwitchingChannelEdit::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  Scissored(this, [this, engine] {
    const QRectangle draw = GetDrawRect();
    engine->DrawRect(draw, E::colorDark);
    CRenderingFont* font = CHostServices::GetFont(kInterfaceTextFont);
    if (font && !_caption.isEmpty()) {
      QRectangle box;
      font->ComputeTextBox(_caption, box);
      // Places the caption by the font's height, not the measured box, so its position does not
      // vary with the letters in it.
      const int height = CHostServices::GetFontHeight(kInterfaceTextFont);
      const QPoint at = CaptionPosition(draw, box.right - box.left + 1, height, 0, true);
      const RGBAi colour = StateColor(IsHover(), IsDisabled(), false);
      font->PaintText(_caption, at.x(), at.y(), colour, 1.f);
    }
  });
}

// ---- Key switches ----

CRenderTransformChannelButton::CRenderTransformChannelButton(CRenderChannelEdit* edit, unsigned channel)
    : CRenderButtonSwitchScissored(edit, CLocalString(kKeyButtonText), QString()),
      _dialog(edit->GetDialog()),
      _channel(channel) {
  _hammer = controlpaint::LoadImage(QStringLiteral("Mix_Hammer.png"), ImageScale());
  _key = controlpaint::LoadImage(QStringLiteral("Tran_Key.png"), ImageScale());
  // A square that holds either picture, because GetTexture can switch between them: 16 x 12 and 10
  // x 18 give 18. It stays at 1 if neither loads.
  int side = 1;
  for (const InterfaceTexture* texture : {_hammer, _key})
    if (texture) side = std::max({side, texture->width, texture->height});
  ResizeWindow(side, side);
}

bool CRenderTransformChannelButton::IsPushed() {
  return (_dialog->GetKeyedMask() & (1u << _channel)) != 0;
}

// Neither keyed nor unkeyed. With a keyed mask of 1 and an unkeyed mask of 2, channel 0 is pushed,
// channel 1 is off and channel 2 is partial.
bool CRenderTransformChannelButton::IsPartial() {
  return !IsPushed() && !(_dialog->GetUnkeyedMask() & (1u << _channel));
}

// Channels can be switched only on an edit layer, and only those the dialog reports as available.
bool CRenderTransformChannelButton::IsClickable() const {
  return EditLayer(_dialog->GetStack()) && (_dialog->GetAvailableMask() & (1u << _channel)) != 0;
}

// Asks for the opposite of the pushed state, so a partial channel is sent true, as an unkeyed one
// is. The new look comes from the dialog's masks, not from a state kept here.
void CRenderTransformChannelButton::OnDrop(bool over) {
  CRenderButtonSwitchScissored::OnDrop(over);
  if (!over || !IsClickable()) return;
  Run("EditControllerChannels", CParamList(3, new CParameterDirect<CAnimStack*>(_dialog->GetStack()),
                                           new CParameterDirect<unsigned int>(1u << _channel),
                                           new CParameterDirect<bool>(!IsPushed())));
}

InterfaceTexture* CRenderTransformChannelButton::GetTexture() {
  return EditLayer(_dialog->GetStack()) ? _hammer : _key;
}

bool CRenderTransformChannelButton::GetDrawColor(RGBAi& colour) {
  return SwitchColour(this, _channel, IsClickable(), colour);
}

// Draws nothing into the pick pass while it cannot be clicked, so the mouse does not find the
// switch there.
void CRenderTransformChannelButton::PaintPick(unsigned& pickId) {
  if (IsClickable()) CRenderButtonSwitchScissored::PaintPick(pickId);
}

// ---- Curveboard switches ----

CRenderTransformCurveButton::CRenderTransformCurveButton(CRenderChannelEdit* edit, unsigned channel,
                                                         const QString& image)
    : CRenderButtonSwitchScissored(edit, CLocalString(kCurveButtonText), image),
      _dialog(edit->GetDialog()),
      _channel(channel) {}

// Pushed needs both a channel that is not in the unkeyed mask and its bit in the scene's
// Curveboard display. A partly keyed channel therefore qualifies.
bool CRenderTransformCurveButton::IsPushed() {
  return !(_dialog->GetUnkeyedMask() & (1u << _channel)) && CurveboardShows(_dialog, _channel);
}

// Unlike the key switch it sends no target state, only the channel's bit.
void CRenderTransformCurveButton::OnDrop(bool over) {
  CRenderButtonSwitchScissored::OnDrop(over);
  if (!over || (_dialog->GetUnkeyedMask() & (1u << _channel))) return;
  Run("EditCurveChannels", CParamList(2, new CParameterDirect<CScene*>(SceneOf(_dialog)),
                                      new CParameterDirect<unsigned int>(1u << _channel)));
}

bool CRenderTransformCurveButton::GetDrawColor(RGBAi& colour) {
  return SwitchColour(this, _channel, !(_dialog->GetUnkeyedMask() & (1u << _channel)), colour);
}

void CRenderTransformCurveButton::PaintPick(unsigned& pickId) {
  if (!(_dialog->GetUnkeyedMask() & (1u << _channel))) CRenderButtonSwitchScissored::PaintPick(pickId);
}

// ---- Angle indicators ----

CRenderExtraChannelButton::CRenderExtraChannelButton(CRenderChannelEdit* edit, unsigned channel)
    : CRenderButtonSwitchScissored(edit, CLocalString(kKeyButtonText), QString()),
      _dialog(edit->GetDialog()),
      _channel(channel) {
  _hammer = controlpaint::LoadImage(QStringLiteral("Mix_Hammer.png"), ImageScale());
  _key = controlpaint::LoadImage(QStringLiteral("Tran_Key.png"), ImageScale());
  controlpaint::SizeToImage(this, _key);
}

namespace {

// A null object or one that is not a controller offers no angle, so callers can pass the shown
// object unchecked.
bool OffersAngle(const CObject3D* object, unsigned channel) {
  return object && object->IsKindOf(CController3D::ClassReg()) &&
         static_cast<const CController3D*>(object)->HasAngleChannel(channel);
}

}  // namespace

bool CRenderAngleChannelButton::IsPushed() {
  return OffersAngle(_dialog->GetShownObject(), _channel);
}

InterfaceTexture* CRenderAngleChannelButton::GetTexture() {
  return EditLayer(_dialog->GetStack()) ? _hammer : _key;
}

bool CRenderAngleChannelButton::GetDrawColor(RGBAi& colour) {
  CObject3D* shown = _dialog->GetShownObject();
  // OffersAngle comes first because it rejects a null object before GetTrack is called on it.
  const bool tracked =
      OffersAngle(shown, _channel) && _dialog->GetStack() && shown->GetTrack(_dialog->GetStack());
  // Highlighted only for a controller with a track outside an edit layer. On an edit layer the
  // hammer stays black even when a track exists.
  colour = !EditLayer(_dialog->GetStack()) && tracked ? E::colorHighlight : E::colorBlack;
  return true;
}

// The keyed and display masks alone are not enough: the shown controller must also offer this
// angle.
bool CRenderAngleCurveButton::IsPushed() {
  return OffersAngle(_dialog->GetShownObject(), _channel) && CRenderTransformCurveButton::IsPushed();
}

// ---- Rows of the angle and blendshape channels ----

namespace transformrows {

// Only joints and controllers can lose their values, and only when there is a stack. They do when
// none of its tracks targets the shown object; a stack without a track list counts as such.
bool MustDisableTransformValues(const CObject3D* object, const CAnimStack* stack, const CObject3D* shown) {
  if (!object || !stack) return false;
  if (!object->IsKindOf(CJoint::ClassReg()) && !object->IsKindOf(CController3D::ClassReg())) return false;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!tracks) return true;
  // The list may hold null entries, which are skipped. One track aimed at the shown object is
  // enough to keep the values.
  for (const CAnimTrackBase* track : *tracks)
    if (track && track->GetTarget() == shown) return false;
  return true;
}

}  // namespace transformrows
