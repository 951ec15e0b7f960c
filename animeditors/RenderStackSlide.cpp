/*
 * Turns a thumb drag into one mouse action on the layer: the start opens it, each value is
 * executed in it, and the end closes it. `_actionOpen` ties the three steps together, so a value
 * that arrives outside a drag changes nothing.
 */
#include "animeditors/RenderStackSlide.h"

#include "animeditors/ActionSetStackOpacity.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"

namespace {

constexpr unsigned kNameText = 359;  // "Layer Weight"

}  // namespace

CRenderStackSlide::CRenderStackSlide(CRenderControl* parent, CAnimStack* stack)
    : CRenderSlide<float>(parent, CLocalString(kNameText)) {
  _stack = stack;
}

float CRenderStackSlide::GetValue() const {
  const CAnimStack* stack = _stack.Get();
  return stack ? stack->GetOpacity() : 0.f;
}

void CRenderStackSlide::SetValue(float value) {
  CAnimStack* stack = _stack.Get();
  // ExecuteMouseAction is given no action of its own; it relies on the one OnStartDrag began.
  if (!stack || !_actionOpen) return;
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<float>(value)), nullptr);
  Invalidate();
}

void CRenderStackSlide::OnStartDrag() {
  if (!_stack.Get()) return;
  CUserActionManager::Get()->BeginMouseAction(CActionSetStackOpacity::ActionInfo);
  _actionOpen = true;
}

void CRenderStackSlide::OnEndDrag() {
  // Tests the flag and not the layer, so a drag whose layer was deleted midway still closes its
  // action.
  if (!_actionOpen) return;
  _actionOpen = false;
  if (CUserActionManager* manager = CUserActionManager::GetOrNot()) manager->EndMouseAction();
}

RGBAi CRenderStackSlide::GetColor() const {
  const CAnimStack* stack = _stack.Get();
  return stack ? stack->GetColor() : CRenderSlide<float>::GetColor();
}

void CRenderStackSlide::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_stack) _stack = nullptr;
  Invalidate();
}

void CRenderStackSlide::OnRefValueChanged(const CDataObject*, const CAtom&) {
  Invalidate();
}
