/*
 * Carries out nine parameterless commands that act on the open Spinner window and the Spinner
 * preferences. Each SelfExec hands its class's ActionInfo to the user action manager, while
 * Execute holds the work. The mode commands pick a button and share one pressing step, which takes
 * the new mode from that button's behaviour; the sticky commands drive the button's switch
 * behaviour instead, and the frame commands write the preferences directly. Nothing is cached
 * here: the window and the preferences are looked up again on every run, so either may be absent
 * at any call.
 */
#include "transformui/SpinnerModeActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

// The string is written separately from the template argument, so renaming a class does not change
// the name given here.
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

// T needs only an accessible static ActionInfo. The parameter list is empty because the Execute
// methods here read none.
template <class T>
void RunWithoutParameters() {
  CUserActionManager::Get()->ExecuteAction(T::ActionInfo, CParamList(), nullptr);
}

// The button of the open Spinner window, or null.
CRenderSpinnerButtonCorolla* OpenButton(int index) {
  const CSpinnerDialog* dialog = CSpinnerDialog::FindOpen();
  return dialog ? dialog->GetButton(index) : nullptr;
}

// Absent preferences read as 0, so both variant tests fail and the rotate and scale commands fall
// back to their plain buttons.
uint32_t SpinnerFlags() {
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  return preferences ? preferences->GetFlags() : 0;
}

// The sticky switches: the command delivers a release to the button while it is shown and
// enabled, and its behaviour turns the member over (nothing without a current character). The
// window repaints after the command.
void ClickSticky(int index) {
  CRenderSpinnerButtonCorolla* button = OpenButton(index);
  // A hidden button stops a sticky switch, whereas the mode commands' SetSpinnerButton tests only
  // the disabled state.
  if (!button || !button->IsVisible() || button->IsDisabled()) return;
  // The cast gives null both for a button without a behaviour and for one whose behaviour is of
  // another kind, so the single test below covers both.
  auto* behavior = dynamic_cast<CSpinnerSwitchBehavior*>(button->GetBehavior());
  // The enabled state is that of the last refresh: the availability is asked again.
  if (!behavior || !behavior->IsAvailable()) return;
  behavior->OnDrop(true);
}

}  // namespace

void CActionSetSpinnerModeMove::SetSpinnerButton(CRenderSpinnerButtonCorolla* button, bool force) {
  // OpenButton returns null when no window is open, so this test also ends the mode commands in
  // that case.
  if (!button || button->IsDisabled()) return;
  auto* behavior = dynamic_cast<CSpinnerButtonBehavior*>(button->GetBehavior());
  if (!behavior) return;
  if (!force && behavior->IsPushed()) return;
  CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  // The pushed look changes only at the window's next refresh, so the stored mode is compared too.
  // With a mode of 0 and a behaviour index of 1, the first press writes 1; a second press before
  // the refresh gets past the pushed test but finds 1 equal to 1 and writes nothing.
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
  // The mask isolates one bit, so the rotate and scale choices are independent: flags of 4 select
  // the rotate variant and leave scale plain, while 12 selects both variants.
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

// The three sticky commands differ only in the button index they pass; ClickSticky makes all the
// checks.
void CActionSetSpinnerStickyModeAim::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickyAim);
}

void CActionSetSpinnerStickyModeAim::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeAim>();
}

void CActionSetSpinnerStickyModeSecond::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickySecond);
}

void CActionSetSpinnerStickyModeSecond::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeSecond>();
}

void CActionSetSpinnerStickyModeSecondKeepDirection::Execute(const CParamListBase&, CParamList**) {
  ClickSticky(CSpinnerDialog::ButtonStickySecondDirection);
}

void CActionSetSpinnerStickyModeSecondKeepDirection::SelfExec() {
  RunWithoutParameters<CActionSetSpinnerStickyModeSecondKeepDirection>();
}

// Only the window's presence is tested; the frame goes to the preferences without passing through
// a button's behaviour.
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
