#include "transformui/SpinnerButtonGroups.h"

#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "transformui/SpinnerControls.h"

void CSpinnerButtonValueBase::NotifyValueChanged() {
  int value = GetValue();
  if (value >= CSpinnerPreferences::ModeBlendshapeFace && value <= CSpinnerPreferences::ModeBlendshapeGroup)
    return;
  const bool known = value >= 0 && static_cast<size_t>(value) < _behaviors.size();
  if (!known || !_behaviors[static_cast<size_t>(value)]->GetControl()->IsVisible()) {
    SetValue(0);
    value = 0;
  }
  for (size_t i = 0; i < _behaviors.size(); ++i) {
    CSpinnerButtonBehavior* behavior = _behaviors[i];
    behavior->SetPushed(static_cast<int>(i) == value);
    behavior->GetControl()->EnableWindow(!_disabled[i]);
    behavior->GetControl()->Invalidate();
  }
}

void CSpinnerButtonValueBase::GroupButtons(CRenderSpinnerButtonCorolla* const* buttons, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto* behavior = new CSpinnerButtonBehavior(buttons[i], this, false, static_cast<int>(i), _option);
    buttons[i]->SetBehavior(behavior);
    _behaviors.push_back(behavior);
  }
  _disabled.assign(count, false);
  _dirty = true;
}

void CSpinnerButtonValueBase::OnButtonPushed(CSpinnerButtonBehavior* pushed) {
  SetValue(pushed->GetIndex());
  for (CSpinnerButtonBehavior* behavior : _behaviors) {
    if (behavior == pushed) continue;
    behavior->SetPushed(false);
    behavior->GetControl()->Invalidate();
  }
}

void CSpinnerButtonValueBase::TreatRefresh() {
  if (!_dirty) return;
  NotifyValueChanged();
  _dirty = false;
}

void CSpinnerButtonValueBase::SetDisabled(size_t index, bool disabled) {
  if (index < _disabled.size()) _disabled[index] = disabled;
  _dirty = true;
}

CSpinnerMRSValue::CSpinnerMRSValue(CSpinnerPreferences* preferences) {
  _preferences = preferences;
}

void CSpinnerMRSValue::SetValue(int value) {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (preferences && preferences->GetMode() != value)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode, static_cast<int32_t>(value));
}

int CSpinnerMRSValue::GetValue() const {
  const CSpinnerPreferences* preferences = _preferences.Get();
  return preferences ? preferences->GetMode() : 0;
}

CSpinnerButtonBehavior::CSpinnerButtonBehavior(CRenderControl* button, CSpinnerButtonValueBase* group,
                                               bool pushed, int index, int option)
    : CRenderButtonBehavior(button), _group(group), _pushed(pushed), _index(index), _option(option) {}

void CSpinnerButtonBehavior::OnDrop(bool inside) {
  if (!inside) return;
  _pushed = true;
  _group->OnButtonPushed(this);
  GetControl()->Invalidate();
}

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

void CSpinnerToggleBehavior::OnDrop(bool inside) {
  if (inside && OnDropSpecificTreatment()) RefreshVisibility();
}

void CSpinnerToggleBehavior::SetGroupActive(bool active) {
  _active = active;
  RefreshVisibility();
}

void CSpinnerToggleBehavior::OnRefValueChanged(const CDataObject*, const CAtom&) {
  _stale = true;
}

void CSpinnerToggleBehavior::TreatStale() {
  if (_stale.exchange(false)) RefreshVisibility();
}

bool CSpinnerToggleFrameBehavior::ShouldNextButtonBeOn() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!_active || !preferences) return false;
  // The look of the button that a click would show next.
  const unsigned frame = preferences->GetOrientation(preferences->GetMode());
  return static_cast<int>((frame + 2) % 3) == _index;
}

bool CSpinnerToggleFrameBehavior::OnDropSpecificTreatment() {
  CSpinnerPreferences* preferences = _preferences.Get();
  return preferences && preferences->CycleFrame();
}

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

void CSpinnerToggleFrameBehavior::OnSyncMoveRotateModesIsActivated() {
  if (CSpinnerPreferences* preferences = CSpinnerPreferences::Find())
    preferences->SynchronizeMoveRotateFrames();
}

bool CSpinnerBlendShapesCameraButtonBehavior::ShouldNextButtonBeOn() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const bool sight = preferences && preferences->GetMode() == CSpinnerPreferences::ModeBlendshapeSight;
  return sight == (_index == 0);
}

bool CSpinnerBlendShapesCameraButtonBehavior::OnDropSpecificTreatment() {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (_index == 1 && preferences)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerPreferences::ModeBlendshapeFace));
  return true;
}

void CSpinnerBlendShapesCameraButtonBehavior::RefreshVisibility() {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const bool sight = preferences && preferences->GetMode() == CSpinnerPreferences::ModeBlendshapeSight;
  for (size_t i = 0; i < _buttons.size(); ++i) {
    const bool show = _active && (i == 1) == sight;
    if (_buttons[i]->IsVisible() != show) _buttons[i]->Show(show);
  }
}
