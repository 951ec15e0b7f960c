#include "transformui/SpinnerModeActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/UiHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <Qt>

CUserActionInfo<CActionSetSpinnerModeMove> CActionSetSpinnerModeMove::ActionInfo("CActionSetSpinnerModeMove",
                                                                                 0);
CUserActionInfo<CActionSetSpinnerModeRotate> CActionSetSpinnerModeRotate::ActionInfo(
    "CActionSetSpinnerModeRotate", 0);
CUserActionInfo<CActionSetSpinnerModeScale> CActionSetSpinnerModeScale::ActionInfo(
    "CActionSetSpinnerModeScale", 0);
CUserActionInfo<CActionSetSpinnerStickyModeAim> CActionSetSpinnerStickyModeAim::ActionInfo(
    "CActionSetSpinnerStickyModeAim", 0);
CUserActionInfo<CActionSetSpinnerStickyModeSecond> CActionSetSpinnerStickyModeSecond::ActionInfo(
    "CActionSetSpinnerStickyModeSecond", 0);
CUserActionInfo<CActionSetSpinnerStickyModeSecondKeepDirection>
    CActionSetSpinnerStickyModeSecondKeepDirection::ActionInfo(
        "CActionSetSpinnerStickyModeSecondKeepDirection", 0);
CUserActionInfo<CActionSetSpinnerModeLocalFrame> CActionSetSpinnerModeLocalFrame::ActionInfo(
    "CActionSetSpinnerModeLocalFrame", 0);
CUserActionInfo<CActionSetSpinnerModeWorldFrame> CActionSetSpinnerModeWorldFrame::ActionInfo(
    "CActionSetSpinnerModeWorldFrame", 0);
CUserActionInfo<CActionSetSpinnerModeScreenFrame> CActionSetSpinnerModeScreenFrame::ActionInfo(
    "CActionSetSpinnerModeScreenFrame", 0);

namespace {

template <class T>
void RunWithoutParameters() {
  CUserActionManager::Get()->ExecuteAction(T::ActionInfo, CParamList(), nullptr);
}

// The button of the open Spinner window, or null.
CRenderSpinnerButtonCorolla* OpenButton(int index) {
  const CSpinnerDialog* dialog = CSpinnerDialog::FindOpen();
  return dialog ? dialog->GetButton(index) : nullptr;
}

uint32_t SpinnerFlags() {
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  return preferences ? preferences->GetFlags() : 0;
}

// The sticky switches: the member turns over while the button is shown and enabled and there is a
// current character.
void ClickSticky(int index, const CMemberStructAtom<bool>& member) {
  CRenderSpinnerButtonCorolla* button = OpenButton(index);
  CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  if (!button || !preferences || !button->IsVisible() || button->IsDisabled()) return;
  if (!manager || !manager->GetCurrentCharacter()) return;
  bool value = false;
  if (&member == &CSpinnerPreferences::__StickyAim)
    value = preferences->GetStickyAim();
  else if (&member == &CSpinnerPreferences::__StickySecondAxis)
    value = preferences->GetStickySecondAxis();
  else
    value = preferences->GetStickySecondAxisKeepDirection();
  SetMemberValue(preferences, member, !value);
}

// I, O and P press the move, rotate and scale buttons, unless another command owns the key.
bool BindDefaultKeys() {
  UiKeyMap().emplace(Qt::Key_I, CAtom("SetSpinnerModeMove"));
  UiKeyMap().emplace(Qt::Key_O, CAtom("SetSpinnerModeRotate"));
  UiKeyMap().emplace(Qt::Key_P, CAtom("SetSpinnerModeScale"));
  return true;
}

[[maybe_unused]] const bool s_keysBound = BindDefaultKeys();

}  // namespace

void CActionSetSpinnerModeMove::SetSpinnerButton(CRenderSpinnerButtonCorolla* button, bool force) {
  if (!button || button->IsDisabled()) return;
  auto* behavior = dynamic_cast<CSpinnerButtonBehavior*>(button->GetBehavior());
  if (!behavior) return;
  if (!force && behavior->IsPushed()) return;
  CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  if (preferences && preferences->GetMode() != behavior->GetIndex())
    SetMemberValue(preferences, CSpinnerPreferences::__Mode, static_cast<int32_t>(behavior->GetIndex()));
}

void CActionSetSpinnerModeMove::Execute(const CParamListBase&, CParamList**) {
  SetSpinnerButton(OpenButton(CSpinnerDialog::ButtonMove), false);
}

void CActionSetSpinnerModeMove::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeMove>();
}

void CActionSetSpinnerModeRotate::Execute(const CParamListBase&, CParamList**) {
  const bool variant = (SpinnerFlags() & CSpinnerPreferences::FlagRotateVariant) != 0;
  CActionSetSpinnerModeMove::SetSpinnerButton(
      OpenButton(variant ? CSpinnerDialog::ButtonRotateInherentChildren : CSpinnerDialog::ButtonRotate),
      false);
}

void CActionSetSpinnerModeRotate::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeRotate>();
}

void CActionSetSpinnerModeScale::Execute(const CParamListBase&, CParamList**) {
  const bool variant = (SpinnerFlags() & CSpinnerPreferences::FlagScaleVariant) != 0;
  CActionSetSpinnerModeMove::SetSpinnerButton(
      OpenButton(variant ? CSpinnerDialog::ButtonScaleCompensate : CSpinnerDialog::ButtonScale), false);
}

void CActionSetSpinnerModeScale::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeScale>();
}

void CActionSetSpinnerStickyModeAim::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickyAim, CSpinnerPreferences::__StickyAim);
}

void CActionSetSpinnerStickyModeAim::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeAim>();
}

void CActionSetSpinnerStickyModeSecond::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickySecond, CSpinnerPreferences::__StickySecondAxis);
}

void CActionSetSpinnerStickyModeSecond::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeSecond>();
}

void CActionSetSpinnerStickyModeSecondKeepDirection::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickySecondDirection,
              CSpinnerPreferences::__StickySecondAxisKeepDirection);
}

void CActionSetSpinnerStickyModeSecondKeepDirection::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeSecondKeepDirection>();
}

void CActionSetSpinnerModeLocalFrame::SetSpinnerButton(unsigned frame) {
  if (!CSpinnerDialog::FindOpen()) return;
  // The frame buttons follow the preference at the window's next refresh.
  if (CSpinnerPreferences* preferences = CSpinnerPreferences::Find()) preferences->SetFrame(frame);
}

void CActionSetSpinnerModeLocalFrame::Execute(const CParamListBase&, CParamList**) {
  SetSpinnerButton(CSpinnerPreferences::OrientationLocal);
}

void CActionSetSpinnerModeLocalFrame::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeLocalFrame>();
}

void CActionSetSpinnerModeWorldFrame::Execute(const CParamListBase&, CParamList**) {
  CActionSetSpinnerModeLocalFrame::SetSpinnerButton(CSpinnerPreferences::OrientationWorld);
}

void CActionSetSpinnerModeWorldFrame::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeWorldFrame>();
}

void CActionSetSpinnerModeScreenFrame::Execute(const CParamListBase&, CParamList**) {
  CActionSetSpinnerModeLocalFrame::SetSpinnerButton(CSpinnerPreferences::OrientationScreen);
}

void CActionSetSpinnerModeScreenFrame::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerModeScreenFrame>();
}
