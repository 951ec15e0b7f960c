/*
 * Keeps no copy of the flag: the pushed, selected and current states are read from the layer at
 * each query, and a release over the switch passes the change to the action manager. Both
 * reference callbacks repaint, so the switch follows changes made to the layer elsewhere. Every
 * query accepts a null layer.
 */
#include "animeditors/RenderStackFlagButton.h"

#include "animation/Animation.h"
#include "animeditors/ActionToggleStackerFlag.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "render/InterfaceDrawEngine.h"

#include <algorithm>

CRenderStackFlagButton::CRenderStackFlagButton(CRenderControl* parent, const CLocalString& name,
                                               CAnimStack* stack, const QString& image, uint32_t flag)
    : CRenderButtonSwitch(parent, name, image), _flag(flag) {
  _stack = stack;
}

void CRenderStackFlagButton::OnDrop(bool over) {
  CRenderButtonSwitch::OnDrop(over);
  CAnimStack* stack = _stack.Get();
  if (!over || !stack) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionToggleStackerFlag::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned int>(_flag)),
      nullptr);
}

bool CRenderStackFlagButton::GetDrawColor(RGBAi& colour) {
  // On false `colour` is left unwritten, so the caller must not read it.
  if (IsSelected() || IsPushed()) return false;
  colour = CInterfaceDrawEngine::colorFlagButton;
  if (IsHover()) {
    // The sums are ints, so they can be capped before the cast: 230 + 40 = 270 becomes 255, where
    // a bare cast would wrap to 14.
    colour.r = static_cast<uint8_t>(std::min(255, colour.r + 40));
    colour.g = static_cast<uint8_t>(std::min(255, colour.g + 40));
    colour.b = static_cast<uint8_t>(std::min(255, colour.b + 40));
  }
  return true;
}

bool CRenderStackFlagButton::IsPushed() {
  const CAnimStack* stack = _stack.Get();
  // With a mask of several bits one set bit is enough: flags 2 against mask 6 reads as pushed.
  return stack && (stack->GetFlags() & _flag) != 0;
}

bool CRenderStackFlagButton::IsSelected() {
  const CAnimStack* stack = _stack.Get();
  const CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  return animation && animation->GetSelectedStackList().IndexOf(stack) >= 0;
}

bool CRenderStackFlagButton::IsLastSelected() {
  const CAnimStack* stack = _stack.Get();
  const CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  return animation && animation->GetCurrentStack() == stack;
}

void CRenderStackFlagButton::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_stack) _stack = nullptr;
  Invalidate();
}

void CRenderStackFlagButton::OnRefValueChanged(const CDataObject*, const CAtom&) {
  Invalidate();
}
