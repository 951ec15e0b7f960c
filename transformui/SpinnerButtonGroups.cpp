/*
 * Keeps the Spinner's buttons in step with its preferences, which hold the mode, frame, pivot,
 * sticky and discrete settings. A click reaches a behaviour's OnDrop, which writes a preference or
 * lets its group do so; the look is then worked out again from the stored values. Exclusive groups
 * push one button and release the rest, while toggles and switches stack several buttons in one
 * place and show the one that fits. Change notifications mostly just set a flag, and the next
 * refresh does the showing and hiding. Without preferences, the getters fall back to zero or false
 * and clicks write nothing.
 */
#include "transformui/SpinnerButtonGroups.h"

#include "animation/AnimTrackBase.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Object3D.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

namespace {

// A range test, so it depends on the blendshape modes being numbered without foreign modes between
// the face and group ones.
bool IsBlendshapeMode(int32_t mode) {
  return mode >= CSpinnerPreferences::ModeBlendshapeFace && mode <= CSpinnerPreferences::ModeBlendshapeGroup;
}

bool IsScaleMode(int32_t mode) {
  return mode == CSpinnerPreferences::ModeScale || mode == CSpinnerPreferences::ModeScaleCompensated;
}

// The transform modes in which the rotate and scale variants may be chosen.
bool AllowsVariants(int32_t transformMode) {
  return transformMode >= 5 && transformMode <= 7;
}

// After a click that changed which button shows in a place, the button now under the cursor takes
// the hover: the main window delivers a mouse move with no button held. Nothing without it.
void SendHoverFollowingMove() {
  CCustomControlGL::SendFakeMouseEventFromThread();
}

}  // namespace

// Brings the buttons in line with the stored value, which doubles as the index of the pushed
// button. A value with no button, such as -1 or one past the last, or one whose button is hidden,
// is replaced by 0 and written back.
void CSpinnerButtonValueBase::NotifyValueChanged() {
  int value = GetValue();
  // Blendshape modes have no button in this group. Leaving here keeps the check below from taking
  // them for unknown values and resetting the mode to 0.
  if (value >= CSpinnerPreferences::ModeBlendshapeFace && value <= CSpinnerPreferences::ModeBlendshapeGroup)
    return;
  const bool known = value >= 0 && static_cast<size_t>(value) < _behaviors.size();
  if (!known || !_behaviors[static_cast<size_t>(value)]->GetControl()->IsVisible()) {
    SetValue(0);
    value = 0;
  }
  // _disabled runs parallel to _behaviors, so one index serves both. Pushed and enabled are set
  // apart from each other: a disabled button can still look pushed.
  for (size_t i = 0; i < _behaviors.size(); ++i) {
    CSpinnerButtonBehavior* behavior = _behaviors[i];
    behavior->SetPushed(static_cast<int>(i) == value);
    behavior->GetControl()->EnableWindow(!_disabled[i]);
    behavior->GetControl()->Invalidate();
  }
}

// A button's index is its position in the array passed in, and NotifyValueChanged looks behaviours
// up by that number, so the group must be empty before the call. The group keeps plain pointers to
// the behaviours, which must therefore outlive its use of them.
void CSpinnerButtonValueBase::GroupButtons(CRenderSpinnerButtonCorolla* const* buttons, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto* behavior = new CSpinnerButtonBehavior(buttons[i], this, false, static_cast<int>(i), _option);
    buttons[i]->SetBehavior(behavior);
    _behaviors.push_back(behavior);
  }
  _disabled.assign(count, false);
  // The first TreatRefresh then applies the stored value to the new buttons.
  _dirty = true;
}

// Stores the choice and releases the others. The pushed button is skipped because its OnDrop has
// already set its state and redraws it afterwards.
void CSpinnerButtonValueBase::OnButtonPushed(CSpinnerButtonBehavior* pushed) {
  SetValue(pushed->GetIndex());
  for (CSpinnerButtonBehavior* behavior : _behaviors) {
    if (behavior == pushed) continue;
    behavior->SetPushed(false);
    behavior->GetControl()->Invalidate();
  }
}

// Does the work of NotifyValueChanged once for however many marks came in since the last refresh.
void CSpinnerButtonValueBase::TreatRefresh() {
  if (!_dirty) return;
  NotifyValueChanged();
  _dirty = false;
}

// An index past the end changes no entry. The buttons themselves are enabled or disabled at the
// next TreatRefresh.
void CSpinnerButtonValueBase::SetDisabled(size_t index, bool disabled) {
  if (index < _disabled.size()) _disabled[index] = disabled;
  _dirty = true;
}

CSpinnerMRSValue::CSpinnerMRSValue(CSpinnerPreferences* preferences) {
  _preferences = preferences;
}

// The comparison avoids writing a mode that is already set, so pushing the current button again
// stores nothing.
void CSpinnerMRSValue::SetValue(int value) {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (preferences && preferences->GetMode() != value)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode, static_cast<int32_t>(value));
}

// Without preferences the value reads as 0, which selects the first button.
int CSpinnerMRSValue::GetValue() const {
  const CSpinnerPreferences* preferences = _preferences.Get();
  return preferences ? preferences->GetMode() : 0;
}

CSpinnerButtonBehavior::CSpinnerButtonBehavior(CRenderControl* button, CSpinnerButtonValueBase* group,
                                               bool pushed, int index, int option)
    : CRenderButtonBehavior(button), _group(group), _pushed(pushed), _index(index), _option(option) {}

// Releasing the mouse outside the button cancels the click. The state is set before the group is
// told, as the group only releases the other buttons.
void CSpinnerButtonBehavior::OnDrop(bool inside) {
  if (!inside) return;
  _pushed = true;
  _group->OnButtonPushed(this);
  GetControl()->Invalidate();
}

// Each behaviour knows the whole stack of buttons and its own index in it, which must be a valid
// one. Until the first refresh, button 0 is the one showing.
CSpinnerToggleBehavior::CSpinnerToggleBehavior(const std::vector<CRenderSpinnerButtonCorolla*>& buttons,
                                               int index, CSpinnerPreferences* preferences)
    : CRenderButtonBehavior(buttons[static_cast<size_t>(index)]),
      _buttons(buttons),
      _index(index),
      _count(static_cast<int>(buttons.size())) {
  _preferences = preferences;
  _buttons[static_cast<size_t>(index)]->EnableWindow(true);
  if (index == 0) _buttons.front()->Show(true);
  for (size_t i = 1; i < _buttons.size(); ++i) _buttons[i]->Show(false);
}

// The derived class carries out the click and returns whether the visible button has to be worked
// out again.
void CSpinnerToggleBehavior::OnDrop(bool inside) {
  if (inside && OnDropSpecificTreatment()) RefreshVisibility();
}

void CSpinnerToggleBehavior::SetGroupActive(bool active) {
  _active = active;
  RefreshVisibility();
}

// Only leaves a mark, since showing and hiding controls waits for TreatStale.
void CSpinnerToggleBehavior::OnRefValueChanged(const CDataObject*, const CAtom&) {
  _stale = true;
}

// Reading and clearing the mark in one step means a change that arrives during the refresh sets it
// again and is handled next time.
void CSpinnerToggleBehavior::TreatStale() {
  if (_stale.exchange(false)) RefreshVisibility();
}

bool CSpinnerToggleFrameBehavior::ShouldNextButtonBeOn() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!_active || !preferences) return false;
  // The look of the button that a click would show next.
  const unsigned frame = preferences->GetOrientation(preferences->GetMode());
  // Adding 2 modulo 3 steps one back round the ring: frame 0 gives button 2, frame 1 gives button
  // 0 and frame 2 gives button 1.
  return static_cast<int>((frame + 2) % 3) == _index;
}

// When the frame did not change, the false result spares the buttons a refresh.
bool CSpinnerToggleFrameBehavior::OnDropSpecificTreatment() {
  CSpinnerPreferences* preferences = _preferences.Get();
  return preferences && preferences->CycleFrame();
}

// The orientation of the current mode is the index of the button to show, so orientation 2 shows
// the third one. Scale modes show button 0 whatever their orientation, and an inactive group or
// missing preferences leaves -1, which matches no button and hides them.
void CSpinnerToggleFrameBehavior::RefreshVisibility() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  int shown = -1;
  if (_active && preferences) {
    const int32_t mode = preferences->GetMode();
    const bool scale =
        mode == CSpinnerPreferences::ModeScale || mode == CSpinnerPreferences::ModeScaleCompensated;
    shown = scale ? 0 : static_cast<int>(preferences->GetOrientation(mode));
  }
  for (size_t i = 0; i < _buttons.size(); ++i) {
    const bool show = static_cast<int>(i) == shown;
    if (_buttons[i]->IsVisible() != show) _buttons[i]->Show(show);
    _buttons[i]->Invalidate();
  }
}

// Finds the preferences itself instead of using a behaviour's own reference, and does nothing when
// there are none.
void CSpinnerToggleFrameBehavior::OnSyncMoveRotateModesIsActivated() {
  if (CSpinnerPreferences* preferences = CSpinnerPreferences::Find())
    preferences->SynchronizeMoveRotateFrames();
}

// True for the button that is not showing: in sight mode button 1 shows and button 0 answers true,
// and outside it the other way round.
bool CSpinnerBlendShapesCameraButtonBehavior::ShouldNextButtonBeOn() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const bool sight = preferences && preferences->GetMode() == CSpinnerPreferences::ModeBlendshapeSight;
  return sight == (_index == 0);
}

// Button 1 shows in sight mode, and clicking it goes back to the face mode. Button 0 changes no
// mode here; both ask for a visibility refresh.
bool CSpinnerBlendShapesCameraButtonBehavior::OnDropSpecificTreatment() {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (_index == 1 && preferences)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerPreferences::ModeBlendshapeFace));
  return true;
}

// At most one of the two shows: button 1 in sight mode, button 0 otherwise, and neither while the
// group is inactive.
void CSpinnerBlendShapesCameraButtonBehavior::RefreshVisibility() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const bool sight = preferences && preferences->GetMode() == CSpinnerPreferences::ModeBlendshapeSight;
  for (size_t i = 0; i < _buttons.size(); ++i) {
    const bool show = _active && (i == 1) == sight;
    if (_buttons[i]->IsVisible() != show) _buttons[i]->Show(show);
  }
}

// With a track, the answer is true for the button that matches its state. Without one, notGlued is
// false, so button 1 answers true.
bool CSpinnerRFFlatGluedBehavior::ShouldNextButtonBeOn() {
  const CDataObject* track = _track.Get();
  const bool notGlued = track && !IsGlued(track);
  return notGlued == (_index == 0);
}

// Follows the current track and the parent of the current layer. The animation is dropped when
// there is no track, so nothing is followed then.
void CSpinnerRFFlatGluedBehavior::Retarget() {
  CDataObject* track = FindCurrentTrack();
  _track = track;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  CDataObject* animation = stack ? stack->GetParent() : nullptr;
  _animation = track ? animation : nullptr;
}

void CSpinnerRFFlatGluedBehavior::RefreshVisibility() {
  // Has to come first: the active state and the glued state below are both read from the track it
  // finds.
  Retarget();
  // This can only turn the group off; SetGroupActive is what turns it on again.
  _active = _active && _track.Get() != nullptr;
  const bool glued = IsGlued(_track.Get());
  _lastGlued = glued;
  // Index 0 is the flat button, 1 the glued one: the button of the sole's state shows (and looks
  // pushed); its command turns the state over.
  for (size_t i = 0; i < _buttons.size(); ++i) {
    const bool show = _active && (i == 1) == glued;
    if (_buttons[i]->IsVisible() != show) _buttons[i]->Show(show);
    _buttons[i]->Invalidate();
  }
}

// Unlike the base class, this puts the visibility work off until OnButtonRefresh and for now just
// asks for a redraw.
void CSpinnerRFFlatGluedBehavior::SetGroupActive(bool active) {
  _active = active;
  for (CRenderSpinnerButtonCorolla* button : _buttons) button->Invalidate();
  _needsRefresh = true;
}

// The mark is taken and cleared in one step, so several changes before a refresh cost one pass and
// a later change is not lost.
void CSpinnerRFFlatGluedBehavior::OnButtonRefresh() {
  if (_needsRefresh.exchange(false)) RefreshVisibility();
}

// A notification from anything but the track asks for a refresh at once. One from the track counts
// only if its key list changed and the glued state flipped: glued to glued does nothing, glued to
// flat refreshes.
void CSpinnerRFFlatGluedBehavior::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  const CDataObject* track = _track.Get();
  const bool glued = IsGlued(track);
  if (target != track || (name == CAnimTrackBase::__KeyList && glued != _lastGlued)) _needsRefresh = true;
  _lastGlued = glued;
}

CSpinnerSwitchBehavior::CSpinnerSwitchBehavior(CRenderControl* button) : CRenderButtonBehavior(button) {
  _preferences = CSpinnerPreferences::Find();
}

void CSpinnerSwitchBehavior::ApplyAvailability() {
  GetControl()->EnableWindow(IsAvailable());
}

// Returns 0 when there is no current character or it is no 3D object; callers treat 0 as having no
// mode to act on.
int CSpinnerSwitchBehavior::CurrentCharacterTransformMode() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  if (!character || !character->IsObject3D()) return 0;
  return static_cast<const CObject3D*>(character)->GetCurrentTransformMode(false);
}

// The switch can be used in transform modes 2 and 4 only.
bool CSpinnerPivotBehavior::IsAvailable() {
  const int mode = CurrentCharacterTransformMode();
  return mode == 2 || mode == 4;
}

// The pivot setting is kept per transform mode, so the look can change when another character
// becomes current.
bool CSpinnerPivotBehavior::IsPushed() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const int mode = CurrentCharacterTransformMode();
  return preferences && mode != 0 && preferences->GetPivotValue(mode);
}

// Turns over the value of the current mode alone; the values of other modes stay as they are.
void CSpinnerPivotBehavior::OnDrop(bool inside) {
  CSpinnerPreferences* preferences = _preferences.Get();
  const int mode = CurrentCharacterTransformMode();
  if (!inside || !preferences || mode == 0) return;
  preferences->SetPivotValue(mode, !IsPushed());
}

CSpinnerStickyBehavior::CSpinnerStickyBehavior(CRenderControl* button, EWhich which)
    : CSpinnerSwitchBehavior(button), _which(which) {}

// The three switches form a chain within the move mode: the second axis needs the aim on, and
// keeping the direction needs both. With the aim off, only the aim switch can be used, even if the
// second axis is still stored as on.
bool CSpinnerStickyBehavior::IsAvailable() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const int mode = CurrentCharacterTransformMode();
  if (!preferences || (mode != 2 && mode != 4)) return false;
  if (CSpinnerDialog::GetMRSMode() != CSpinnerDialog::ModeMove) return false;
  switch (_which) {
    case StickyAim:
      return true;
    case StickySecondAxis:
      return preferences->GetStickyAim();
    case StickySecondAxisKeepDirection:
      return preferences->GetStickyAim() && preferences->GetStickySecondAxis();
  }
  return false;
}

// Shows the stored value without looking at the chain, so a switch that is unavailable can still
// look pushed.
bool CSpinnerStickyBehavior::IsPushed() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences) return false;
  switch (_which) {
    case StickyAim:
      return preferences->GetStickyAim();
    case StickySecondAxis:
      return preferences->GetStickySecondAxis();
    case StickySecondAxisKeepDirection:
      return preferences->GetStickySecondAxisKeepDirection();
  }
  return false;
}

// Writes just the switch's own setting. Turning the aim off leaves the two dependent settings
// stored, and they count again once it is turned back on.
void CSpinnerStickyBehavior::OnDrop(bool inside) {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (!inside || !preferences || CurrentCharacterTransformMode() == 0) return;
  const bool value = !IsPushed();
  switch (_which) {
    case StickyAim:
      SetMemberValue(preferences, CSpinnerPreferences::__StickyAim, value);
      break;
    case StickySecondAxis:
      SetMemberValue(preferences, CSpinnerPreferences::__StickySecondAxis, value);
      break;
    case StickySecondAxisKeepDirection:
      SetMemberValue(preferences, CSpinnerPreferences::__StickySecondAxisKeepDirection, value);
      break;
  }
}

CSpinnerDiscreteBehavior::CSpinnerDiscreteBehavior(CRenderControl* button) : CRenderButtonBehavior(button) {
  _preferences = CSpinnerPreferences::Find();
}

// One button stands for three settings, picked by the current mode. The two rotate modes share one
// setting and so do the two scale modes; in any other mode the button looks released.
bool CSpinnerDiscreteBehavior::IsPushed() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences) return false;
  switch (preferences->GetMode()) {
    case CSpinnerPreferences::ModeMove:
      return preferences->GetMoveDiscrete();
    case CSpinnerPreferences::ModeRotate:
    case CSpinnerPreferences::ModeRotateKeepChildren:
      return preferences->GetRotateDiscrete();
    case CSpinnerPreferences::ModeScale:
    case CSpinnerPreferences::ModeScaleCompensated:
      return preferences->GetScaleDiscrete();
    default:
      return false;
  }
}

void CSpinnerDiscreteBehavior::OnDrop(bool inside) {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (!inside || !preferences) return;
  // Taken from the same mode that the switch below uses, so the setting turned over is the one on
  // display.
  const bool value = !IsPushed();
  switch (preferences->GetMode()) {
    case CSpinnerPreferences::ModeMove:
      SetMemberValue(preferences, CSpinnerPreferences::__MoveDiscrete, value);
      break;
    case CSpinnerPreferences::ModeRotate:
    case CSpinnerPreferences::ModeRotateKeepChildren:
      SetMemberValue(preferences, CSpinnerPreferences::__RotateDiscrete, value);
      break;
    case CSpinnerPreferences::ModeScale:
    case CSpinnerPreferences::ModeScaleCompensated:
      SetMemberValue(preferences, CSpinnerPreferences::__ScaleDiscrete, value);
      break;
    default:
      // Modes without a discrete setting ignore the click.
      return;
  }
}

CSpinnerCreateBlendshapeFaceBehavior::CSpinnerCreateBlendshapeFaceBehavior(CRenderControl* button)
    : CRenderButtonBehavior(button) {
  _preferences = CSpinnerPreferences::Find();
  const CSpinnerPreferences* preferences = _preferences.Get();
  // The cast is unchecked, so the button passed in must be a CRenderButton.
  const auto* command = static_cast<CRenderButton*>(button)->GetActionInfo();
  // Decided once, at construction. The tests run left to right, so the command is asked only after
  // it is known to exist.
  button->EnableWindow(preferences && IsBlendshapeMode(preferences->GetMode()) && command &&
                       command->CanSelfExec());
}

// Each button belongs to a plain and variant pair, and the pair shares one flag bit. Telling the
// variant by comparison relies on both variant modes being numbered from ModeRotateKeepChildren
// upwards.
CRenderSpinnerButtonSwitch::CRenderSpinnerButtonSwitch(CRenderControl* parent, const CLocalString& name,
                                                       const QString& image, int mode)
    : CRenderSpinnerButtonCorolla(parent, name, image),
      _variantBit(mode == CSpinnerPreferences::ModeRotate ||
                          mode == CSpinnerPreferences::ModeRotateKeepChildren
                      ? CSpinnerPreferences::FlagRotateVariant
                      : CSpinnerPreferences::FlagScaleVariant),
      _isVariant(mode >= CSpinnerPreferences::ModeRotateKeepChildren),
      _mode(mode) {
  _preferences = CSpinnerPreferences::Find();
  ApplyVisibilityRule();
}

// Exactly one button of a pair passes unless a blendshape mode hides both. With the rotate bit set
// and transform mode 6, the variant shows; with the same bit and transform mode 4, variants are
// not allowed and the plain button shows.
bool CRenderSpinnerButtonSwitch::IsShownFor(int mode, int32_t spinnerMode, int32_t transformMode,
                                            uint32_t flags) {
  if (IsBlendshapeMode(spinnerMode)) return false;
  const bool rotate =
      mode == CSpinnerPreferences::ModeRotate || mode == CSpinnerPreferences::ModeRotateKeepChildren;
  const uint32_t bit =
      rotate ? CSpinnerPreferences::FlagRotateVariant : CSpinnerPreferences::FlagScaleVariant;
  const bool chosen = AllowsVariants(transformMode) && (flags & bit) != 0;
  return chosen == (mode >= CSpinnerPreferences::ModeRotateKeepChildren);
}

// Takes the mode from the preferences; without them the visibility stays as it is.
void CRenderSpinnerButtonSwitch::ApplyVisibilityRule() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (preferences) ApplyVisibilityRule(preferences->GetMode());
}

void CRenderSpinnerButtonSwitch::ApplyVisibilityRule(int32_t spinnerMode) {
  // Cleared before the values are read, so a change that comes in afterwards marks the button
  // again for the next refresh.
  _stale = false;
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences) return;
  const bool show = IsShownFor(_mode, spinnerMode, preferences->GetTransformMode(), preferences->GetFlags());
  if (IsVisible() != show) Show(show);
}

// A right click swaps the pair by turning its flag bit over. In a transform mode that allows no
// variants it does nothing.
void CRenderSpinnerButtonSwitch::OnRButtonUp(unsigned, QPoint, unsigned) {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences || !AllowsVariants(preferences->GetTransformMode())) return;
  const uint32_t flags = preferences->GetFlags();
  // The plain button chooses the variant and the variant the plain button; the current mode
  // follows when it is the pair's.
  const uint32_t chosen = _isVariant ? flags & ~_variantBit : flags | _variantBit;
  // Relies on a variant's mode being its plain mode plus 2, for rotation and scale alike.
  const int other = _isVariant ? _mode - 2 : _mode + 2;
  // Both preferences are written before the siblings apply their rule, because that rule reads
  // them.
  if (chosen != flags) SetMemberValue(preferences, CSpinnerPreferences::__Flags, chosen);
  if (preferences->GetMode() == _mode)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode, int32_t(other));
  // Both buttons of the pair swap now; the window shows the mode at its next refresh.
  if (CRenderControl* parent = GetParent())
    for (CRenderControl* sibling : parent->GetChildren())
      if (auto* button = dynamic_cast<CRenderSpinnerButtonSwitch*>(sibling)) button->ApplyVisibilityRule();
  if (CRenderControl* parent = GetParent()) parent->Invalidate();
  // Sent last, once the button that now lies under the cursor is visible.
  SendHoverFollowingMove();
}

// Reacts to the three members that decide the visibility and ignores the rest; the work itself
// waits for OnRefresh.
void CRenderSpinnerButtonSwitch::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target == _preferences.Get() &&
      (name == CSpinnerPreferences::__Flags || name == CSpinnerPreferences::__TransformMode ||
       name == CSpinnerPreferences::__Mode))
    _stale = true;
}

void CRenderSpinnerButtonSwitch::OnRefresh() {
  // Done before the base refresh, so that it already meets the right visibility.
  if (_stale) ApplyVisibilityRule();
  CRenderSpinnerButtonCorolla::OnRefresh();
}

CRenderSpinnerButtonToggleAndSwitch::CRenderSpinnerButtonToggleAndSwitch(CRenderControl* parent,
                                                                         const CLocalString& name,
                                                                         const QString& image,
                                                                         bool localFrameRule)
    : CRenderSpinnerButtonCorolla(parent, name, image), _localFrameRule(localFrameRule) {
  _preferences = CSpinnerPreferences::Find();
}

// The base class handles the click first, so the mouse move goes out after any button swap.
void CRenderSpinnerButtonToggleAndSwitch::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  CRenderSpinnerButtonCorolla::OnLButtonUp(flags, point, part);
  SendHoverFollowingMove();
}

// A right click acts like a left click released inside the button, by calling the behaviour
// directly.
void CRenderSpinnerButtonToggleAndSwitch::OnRButtonUp(unsigned, QPoint, unsigned) {
  if (CRenderButtonBehavior* behavior = GetBehavior()) behavior->OnDrop(true);
  if (CRenderControl* parent = GetParent()) parent->Invalidate();
  SendHoverFollowingMove();
}

void CRenderSpinnerButtonToggleAndSwitch::OnRefresh() {
  if (_localFrameRule) {
    const CSpinnerPreferences* preferences = _preferences.Get();
    // Set again at each refresh, so the button comes back by itself once the mode is no longer a
    // scale mode.
    EnableWindow(!(preferences && IsScaleMode(preferences->GetMode())));
  }
  // The cast picks out toggle behaviours; a button with another behaviour, or none, skips this
  // step.
  if (auto* toggle = dynamic_cast<CSpinnerToggleBehavior*>(GetBehavior())) toggle->OnButtonRefresh();
  CRenderSpinnerButtonCorolla::OnRefresh();
}

void CRenderSpinnerButtonToggleAndSwitch::GetIconColor(RGBAi& colour, bool pushedLook) {
  CRenderSpinnerButtonCorolla::GetIconColor(colour, pushedLook);
  // Applied after the base class has chosen its colour, so the grey wins while the button is
  // disabled.
  if (_localFrameRule && IsDisabled()) colour = RGBAi{128, 128, 128, 255};
}

CRenderSpinnerButtonToggleAndSwitchAndBlink::CRenderSpinnerButtonToggleAndSwitchAndBlink(
    CRenderControl* parent, const CLocalString& name, const QString& image, const QString& secondImage)
    : CRenderSpinnerButtonToggleAndSwitch(parent, name, image, false), _secondImage(secondImage) {}

// Stops the timer before the control goes away, as the host holds it as the timer's target.
CRenderSpinnerButtonToggleAndSwitchAndBlink::~CRenderSpinnerButtonToggleAndSwitchAndBlink() {
  StopBlinking();
}

// Does nothing when no timer runs. The number is forgotten even without a host, so a later refresh
// can start a new timer.
void CRenderSpinnerButtonToggleAndSwitchAndBlink::StopBlinking() {
  if (_blinkTimer == 0) return;
  if (CControlHost* host = GetHost()) host->DestroyTimer(this, _blinkTimer);
  _blinkTimer = 0;
}

void CRenderSpinnerButtonToggleAndSwitchAndBlink::OnRefresh() {
  // The timer is started and stopped here, on the GUI thread, whatever thread changed the mode.
  const CSpinnerPreferences* preferences = _preferences.Get();
  const bool sight = preferences && preferences->GetMode() == CSpinnerPreferences::ModeBlendshapeSight;
  // A timer number of 0 means that none is running, which keeps repeated refreshes in sight mode
  // from starting a second one.
  if (sight && _blinkTimer == 0) {
    if (CControlHost* host = GetHost()) host->CreateTimer(this, BlinkMilliseconds, true);
  } else if (!sight && _blinkTimer != 0) {
    StopBlinking();
  }
  CRenderSpinnerButtonToggleAndSwitch::OnRefresh();
}

// The number arrives through this call, not from CreateTimer; OnTimer and StopBlinking depend on
// it.
void CRenderSpinnerButtonToggleAndSwitchAndBlink::OnTimerCreated(unsigned id) {
  _blinkTimer = id;
}

void CRenderSpinnerButtonToggleAndSwitchAndBlink::OnTimer(unsigned& id) {
  // Ticks of other timers are ignored. While the button is hidden the phase stands still, and
  // blinking resumes from it.
  if (id == 0 || id != _blinkTimer || !IsVisible()) return;
  _phase = !_phase;
  ShowPhaseImage();
  Invalidate();
}

void CRenderSpinnerButtonToggleAndSwitchAndBlink::OnResize() {
  CRenderSpinnerButtonToggleAndSwitch::OnResize();
  // Loads the image of the second phase again at the new size, after the base class has done its
  // own resizing.
  if (_phase) ShowPhaseImage();
}

// The image is loaded at the size of the draw rectangle. If it cannot be had, the button keeps the
// one it shows.
void CRenderSpinnerButtonToggleAndSwitchAndBlink::ShowPhaseImage() {
  const QRectangle rect = GetDrawRect();
  if (InterfaceTexture* texture =
          controlpaint::LoadImageResized(GetShownImageName(), rect.Width(), rect.Height()))
    UpdateImageFile(texture);
}
