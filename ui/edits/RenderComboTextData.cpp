/*
 * Text combos whose selection mirrors an int member. RefreshValue copies the member to the
 * selection, WriteValue sends the selection back through CBoundMember with the command EditAction
 * names, and the reference callbacks request a refresh when the member changes or the object goes.
 * The on-scene variant swaps the command and rebinds to the current scene on refresh.
 */
#include "ui/edits/RenderComboTextData.h"

#include "app/actions/UserActionEdits.h"
#include "objectmodel/Atom.h"

#include <cstdarg>

CRenderComboTextDataParam::CRenderComboTextDataParam(unsigned count, ...) {
  va_list args;
  va_start(args, count);
  // Varargs carry no type or length: the caller must pass at least `count` values, each an
  // unsigned or a non-negative int.
  for (unsigned k = 0; k < count; ++k) ids.push_back(va_arg(args, unsigned));
  va_end(args);
}

namespace {

std::vector<QString> Texts(const CRenderComboTextDataParam& items) {
  std::vector<QString> texts;
  for (unsigned id : items.ids) texts.push_back(QString(CLocalString(id)));
  return texts;
}

}  // namespace

CRenderComboTextData::CRenderComboTextData(CRenderControl* parent, const CLocalString& name,
                                           CDataObject* object, const CMemberAtomBase& member,
                                           const CRenderComboTextDataParam& items)
    : CRenderComboText(parent, name), _bound(this, object, &member), _items(&items) {
  SizeToTexts(Texts(items));
  SetRefresh();
}

void CRenderComboTextData::GetString(unsigned index, QString& text) const {
  // With two items index 2 gives an empty text, and so does a -1 converted to unsigned.
  text = index < _items->ids.size() ? QString(CLocalString(_items->ids[index])) : QString();
}

void CRenderComboTextData::RefreshValue() {
  const void* stored = _bound.Read(CTypeAtom<int>::GetAtom());
  const int before = GetSel();
  StoreSel(stored ? *static_cast<const int*>(stored) : -1);
  // Re-read on refresh passes: only a changed value asks for a new frame.
  if (GetSel() != before) Invalidate();
}

void CRenderComboTextData::WriteValue() {
  // A selection of -1 means no item, so it must not reach the member as an index.
  if (GetSel() < 0) return;
  _bound.Write(EditAction(), GetSel());
}

const CUserActionInfoBase& CRenderComboTextData::EditAction() const {
  return CUserActionEditInt<int>::ActionInfo;
}

void CRenderComboTextData::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  if (target == _bound.GetObject()) _bound.Clear();
  RequestRefreshFromAnyThread();
}

void CRenderComboTextData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) RequestRefreshFromAnyThread();
}

CRenderComboTextDataOnScene::CRenderComboTextDataOnScene(CRenderControl* parent, const CLocalString& name,
                                                         CDataObject*, const CMemberAtomBase& member,
                                                         const CRenderComboTextDataParam& items)
    : CRenderComboTextData(parent, name, nullptr, member, items) {
  // The base was given no object but did record the member's name, which FollowScene uses to find
  // the scene's own descriptor.
  _bound.FollowScene(boundmember::CurrentScene());
}

const CUserActionInfoBase& CRenderComboTextDataOnScene::EditAction() const {
  return CUserActionEditIntOnScene<int>::ActionInfo;
}

void CRenderComboTextDataOnScene::OnRefresh() {
  CRenderComboTextData::OnRefresh();
  // A rebind brings a new value to show, so another refresh is requested; an unchanged scene asks
  // for nothing.
  if (_bound.FollowScene(boundmember::CurrentScene())) SetRefresh();
}
