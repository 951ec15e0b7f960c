#include "animeditors/StackerListCtrl.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "ui/dialogs/DialogManager.h"

namespace {

constexpr unsigned kNameText = 351;  // "Stackers list"

}  // namespace

CStackerListCtrl::CStackerListCtrl(CRenderControl* parent)
    : CRenderListCtrl(parent, CLocalString(kNameText)) {
  ModifyStyle(StyleNoBackground | StyleNoFocusFrame | StyleFullWidthSelection, StyleBordered);
}

CAnimation* CStackerListCtrl::GetAnimation() const {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return dynamic_cast<CAnimation*>(manager ? manager->GetCurrentAnimation() : nullptr);
}

CAnimStack* CStackerListCtrl::GetStack(unsigned row) const {
  const CAnimation* animation = GetAnimation();
  if (!animation || row >= animation->GetStackList().GetCount()) return nullptr;
  return animation->GetStackList()[row];
}

unsigned CStackerListCtrl::GetCount() const {
  const CAnimation* animation = GetAnimation();
  return animation ? static_cast<unsigned>(animation->GetStackList().GetCount()) : 0;
}

void CStackerListCtrl::GetString(unsigned row, QString& text) const {
  const CAnimStack* stack = GetStack(row);
  text = stack ? stack->GetName().GetName() : QString();
}

bool CStackerListCtrl::IsSelected(unsigned row) {
  const CAnimStack* stack = GetStack(row);
  return stack && GetAnimation()->GetSelectedStackList().IndexOf(stack) >= 0;
}

bool CStackerListCtrl::IsAdditive(unsigned row) const {
  const CAnimStack* stack = GetStack(row);
  return stack && stack->IsAdditive();
}

bool CStackerListCtrl::DrawIcon(unsigned, int& x, int, RGBAi const&) {
  x += 2 * GetItemHeight();
  return true;
}

QRectangle CStackerListCtrl::GetIconRect() {
  return QRectangle(0, 0, 2 * GetItemHeight() - 1, GetItemHeight() - 1);
}
