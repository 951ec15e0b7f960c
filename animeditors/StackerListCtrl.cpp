/*
 * Shows the current animation's layers as rows and turns user input on them into commands. The row
 * methods look the animation and layer up again on each call; the stored snapshot, _followed,
 * serves only to detect change. On refresh, Follow compares that snapshot with the present state
 * and sets _rebuild, and OnRefresh then has UpdateControls replace the row controls. Paint only
 * compares and asks for another pass.
 */
#include "animeditors/StackerListCtrl.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/StackListActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/host/GLHostAccess.h"

#include <algorithm>

namespace {

constexpr unsigned kNameText = 351;  // "Stackers list"

// Several callers pass the address of a local vector in the parameters, so those arrays are valid
// only until this call returns.
void Run(const CUserActionInfoBase& action, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(action, params, nullptr);
}

}  // namespace

CStackerListCtrl::CStackerListCtrl(CRenderControl* parent)
    : CRenderListCtrl(parent, CLocalString(kNameText)) {
  ModifyStyle(StyleNoBackground | StyleNoFocusFrame | StyleFullWidthSelection, StyleBordered);
}

CAnimation* CStackerListCtrl::GetAnimation() const {
  CDialogManager* manager = CDialogManager::GetOrNot();
  // A dynamic_cast of null gives null, so a missing manager, no current animation and an animation
  // of another type all end in the same answer.
  return dynamic_cast<CAnimation*>(manager ? manager->GetCurrentAnimation() : nullptr);
}

CAnimStack* CStackerListCtrl::GetStack(unsigned row) const {
  const CAnimation* animation = GetAnimation();
  if (!animation || row >= animation->GetStackList().GetCount()) return nullptr;
  return animation->GetStackList()[row];
}

// Rows without a layer are dropped, so the result can be shorter than `rows`; the order is kept.
std::vector<CAnimStack*> CStackerListCtrl::StacksOf(const std::vector<unsigned>& rows) const {
  std::vector<CAnimStack*> stacks;
  for (unsigned row : rows)
    if (CAnimStack* stack = GetStack(row)) stacks.push_back(stack);
  return stacks;
}

void CStackerListCtrl::SetRenameToolItem() {
  CRenameDialog::CreateOrUpdateDialog(MainGLHost());
}

void CStackerListCtrl::OnRightClickMenu(QPoint point, unsigned) {
  const CAnimation* animation = GetAnimation();
  CAnimStack* current = animation ? animation->GetCurrentStack() : nullptr;
  if (!current) return;
  std::vector<unsigned> entries;
  current->SetupMixerRMBContextMenu(entries, this);
  // The menu receives a bare pointer without a length, so the ids must end with a 0. One is added
  // unless the layer's own list already ends with it; the empty test comes first because back()
  // needs an element.
  if (entries.empty() || entries.back() != 0) entries.push_back(0);
  auto* menu = new CContextMenu(new CContextMenuCallback<CStackerListCtrl>(this), entries.data(), 0, 0, 0, 0);
  menu->Open(point, nullptr);
}

void CStackerListCtrl::OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) {
  CRenderListCtrl::OnContextMenuClicked(context, index, id, userData);
  if (id != SetAdditiveText && id != SetOverrideText) return;
  const unsigned type = id == SetAdditiveText ? CActionSetStackType::Additive : CActionSetStackType::Override;
  const unsigned count = GetCount();
  for (unsigned row = 0; row < count; ++row) {
    CAnimStack* stack = GetStack(row);
    // The type goes to every selected layer, one command each, although the menu was built from
    // the current layer. Empty slots are skipped.
    if (!stack || !IsSelected(row)) continue;
    Run(CActionSetStackType::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned>(type)));
  }
  Invalidate();
}

// Empty slots count as rows too, so a row number is always an index into the layer list.
unsigned CStackerListCtrl::GetCount() const {
  const CAnimation* animation = GetAnimation();
  return animation ? static_cast<unsigned>(animation->GetStackList().GetCount()) : 0;
}

void CStackerListCtrl::GetString(unsigned row, QString& text) const {
  const CAnimStack* stack = GetStack(row);
  text = stack ? stack->GetName().GetName() : QString();
}

void CStackerListCtrl::Rename(unsigned row, QString const& text) const {
  CAnimStack* stack = GetStack(row);
  if (!stack) return;
  Run(CActionStackRename::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(text)));
}

bool CStackerListCtrl::IsSelected(unsigned row) {
  const CAnimStack* stack = GetStack(row);
  // A layer was found, so GetAnimation() is not null and can be used unchecked here.
  return stack && GetAnimation()->GetSelectedStackList().IndexOf(stack) >= 0;
}

void CStackerListCtrl::UnselectAll() {
  if (CAnimation* animation = GetAnimation())
    Run(CActionDeselectAllStacks::ActionInfo, CParamList(1, new CParameterDirect<CAnimation*>(animation)));
}

void CStackerListCtrl::ActivateData(unsigned row) {
  CAnimation* animation = GetAnimation();
  CAnimStack* stack = GetStack(row);
  if (!animation || !stack) return;
  Run(CActionSetCurrentStack::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimation*>(animation), new CParameterDirect<CAnimStack*>(stack)));
}

void CStackerListCtrl::SelectDataArray(std::vector<unsigned> const& rows) {
  std::vector<CAnimStack*> stacks = StacksOf(rows);
  // With no layer left after the lookup, no command is run.
  if (stacks.empty()) return;
  Run(CActionSelectStackArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CAnimStack*>*>(&stacks)));
}

void CStackerListCtrl::UnselectDataArray(std::vector<unsigned> const& rows) {
  std::vector<CAnimStack*> stacks = StacksOf(rows);
  if (stacks.empty()) return;
  Run(CActionDeselectStackArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CAnimStack*>*>(&stacks)));
}

bool CStackerListCtrl::IsAdditive(unsigned row) const {
  const CAnimStack* stack = GetStack(row);
  return stack && stack->IsAdditive();
}

bool CStackerListCtrl::DrawIcon(unsigned, int& x, int, RGBAi const&) {
  // Moves the name's start right by two row heights: with rows 20 high, x = 5 becomes 45.
  // GetIconRect uses the same width, so the two must change together.
  x += 2 * GetItemHeight();
  return true;
}

QRectangle CStackerListCtrl::GetIconRect() {
  return QRectangle(0, 0, 2 * GetItemHeight() - 1, GetItemHeight() - 1);
}

void CStackerListCtrl::Drop(unsigned row) {
  CAnimation* animation = GetAnimation();
  if (!animation) return;
  const unsigned count = GetCount();
  std::vector<unsigned> dragged = GetDraggedIndices();
  // With no recorded drag indices, the rows selected now are taken instead.
  if (dragged.empty()) {
    for (unsigned i = 0; i < count; ++i)
      if (CanDrag(i) && IsSelected(i)) dragged.push_back(i);
  }
  // Rows past the end are removed, then the rest is sorted, which unique needs to find duplicates.
  // With 4 rows, 3, 1, 3, 7 becomes 1, 3.
  dragged.erase(std::remove_if(dragged.begin(), dragged.end(), [count](unsigned i) { return i >= count; }),
                dragged.end());
  std::sort(dragged.begin(), dragged.end());
  dragged.erase(std::unique(dragged.begin(), dragged.end()), dragged.end());
  if (dragged.empty()) return;
  std::vector<unsigned> order = CActionMixerReorderStacks::DropOrder(count, dragged, row);
  Run(CActionMixerReorderStacks::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimation*>(animation),
                 new CParameterDirect<std::vector<unsigned>*>(&order)));
}

bool CStackerListCtrl::IsDefaultFocus(unsigned row) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  const CAnimStack* stack = GetStack(row);
  // The test for a layer comes first: an empty row would otherwise match a manager without a
  // current layer, null against null.
  return stack && manager && manager->GetCurrentStack() == stack;
}

CStackerListCtrl::Followed CStackerListCtrl::ReadFollowed() const {
  Followed followed;
  const CAnimation* animation = GetAnimation();
  followed.animation = animation;
  if (!animation) return followed;
  const auto& list = animation->GetStackList();
  // Empty slots are kept as null, so positions in the snapshot equal row numbers.
  for (size_t i = 0; i < list.GetCount(); ++i) followed.stacks.push_back(list.GetAt(i));
  followed.current = animation->GetCurrentStack();
  return followed;
}

void CStackerListCtrl::Follow() {
  Followed now = ReadFollowed();
  if (now == _followed) return;
  // This must be worked out before _followed is overwritten. A change of the current layer alone
  // rebuilds the controls but leaves the row count, so it needs no scroll update.
  const bool recount = now.animation != _followed.animation || now.stacks != _followed.stacks;
  _followed = std::move(now);
  _rebuild = true;
  if (recount) RequestScrollUpdate();
  // The current layer's row becomes the list's current item.
  const auto at = std::find(_followed.stacks.begin(), _followed.stacks.end(), _followed.current);
  // The null check matters because a null current layer could match an empty slot. If the current
  // layer is not in the list, the focus stays where it was.
  if (_followed.current && at != _followed.stacks.end())
    SetFocusIndex(static_cast<unsigned>(at - _followed.stacks.begin()));
  Invalidate();
}

void CStackerListCtrl::OnRefresh() {
  Follow();
  CRenderListCtrl::OnRefresh();
  // _rebuild starts out true, so the first refresh builds the controls even when Follow finds
  // nothing different from the empty snapshot.
  if (_rebuild) {
    UpdateControls();
    _rebuild = false;
  }
}

// _followed is left alone here. Storing the new state would make the next Follow see no difference
// and skip the rebuild.
void CStackerListCtrl::Paint() {
  // What the rows show is re-read at each paint; a change since the last refresh waits for it.
  if (!(ReadFollowed() == _followed)) Invalidate();
  CRenderListCtrl::Paint();
}

void CStackerListCtrl::OnDestroy() {
  DestroyRowControls();
  CRenderListCtrl::OnDestroy();
}

void CStackerListCtrl::DestroyRowControls() {
  for (auto* controls : {&_special, &_show, &_edit}) {
    // The reference lets the loop clear the vector's own slot, so a second call, such as OnDestroy
    // after a rebuild, does not destroy a control twice.
    for (CRenderControl*& control : *controls) {
      if (control) control->DestroyWindow();
      control = nullptr;
    }
  }
}

void CStackerListCtrl::UpdateControls() {
  DestroyRowControls();
  const unsigned count = GetCount();
  // One null slot per row is laid out before the loop, because each layer is handed its slots to
  // fill. A slot stays null where no control is made, so readers must check, as the fade limit
  // below does for row 0.
  _special.assign(count, nullptr);
  _show.assign(count, nullptr);
  _edit.assign(count, nullptr);
  const int h = GetItemHeight();
  // Row controls are children of the list: placed in its own coordinates.
  const QRectangle draw = GetDrawRect();
  // The draw rectangle is moved to the origin: one 300 wide and 200 high becomes 0, 0, 299, 199.
  const QRectangle rect(0, 0, draw.Width() - 1, draw.Height() - 1);
  for (unsigned row = 0; row < count; ++row) {
    if (CAnimStack* stack = GetStack(row))
      stack->MixerCreateStackControls(static_cast<int>(row) * h, this, _special[row], _show[row], _edit[row],
                                      rect, h);
  }
  // Long names fade out before the sliders.
  if (count > 0 && _special[0]) SetFadeLimit(_special[0]->GetLocalRect().left - 1);
  Invalidate();
}
