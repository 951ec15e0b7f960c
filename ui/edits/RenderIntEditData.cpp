/*
 * Connects the integer edit to a member of a data object through _bound. A validated value passes
 * from WriteValue to ExecuteAction, which hands it to _bound.Write with the matching action, while
 * change and deletion notices come back as refresh requests. Those requests use the any-thread
 * form because a notice may arrive outside the GUI thread.
 */
#include "ui/edits/RenderIntEditData.h"

#include "app/actions/UserActionEdits.h"
#include "app/preferences/IntEditBounds.h"
#include "objectmodel/Atom.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"

namespace {

constexpr int kInterfaceTextFont = 3;

}  // namespace

template <class T>
CRenderIntEditData<T>::CRenderIntEditData(CRenderControl* parent, const CLocalString& name,
                                          CDataObject* object, const CMemberAtomBase& member,
                                          const CRenderIntEditDataParam<T>& param)
    : CRenderIntEditBase<T>(parent, name, CHostServices::GetFont(kInterfaceTextFont),
                            param.style | CRenderEdit::EditFramed),
      _bound(this, object, &member) {
  // No step is passed, so it stays 1 and typed numbers are not rounded.
  this->SetRange(param.minimum, param.maximum);
  this->ModifyStyle(CRenderEdit::StyleRightAligned, 0);
  const int height = CHostServices::GetFontHeight(kInterfaceTextFont);
  this->ResizeWindow(6 * height, height + CRenderEngine::RenderEditVerticalHalfOffset);
  this->SetRefresh();
}

template <class T>
int CRenderIntEditData<T>::ReadValue(T* out) const {
  const void* stored = _bound.Read(CTypeAtom<T>::GetAtom());
  if (!stored) return CRenderIntEditBase<T>::ValueNone;
  if (out) *out = *static_cast<const T*>(stored);
  return CRenderIntEditBase<T>::ValueEditable;
}

template <class T>
void CRenderIntEditData<T>::WriteValue(T value) {
  // Going through the virtual ExecuteAction lets a subclass replace the action alone, as
  // CRenderIntEditDataOnScene does.
  ExecuteAction(value);
}

template <class T>
void CRenderIntEditData<T>::ExecuteAction(T value) {
  _bound.Write(CUserActionEditInt<T>::ActionInfo, value);
}

template <class T>
void CRenderIntEditData<T>::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  // The binding is cleared first so that the refresh requested next does not read the deleted
  // object.
  if (target == _bound.GetObject()) _bound.Clear();
  this->RequestRefreshFromAnyThread();
}

template <class T>
void CRenderIntEditData<T>::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) this->RequestRefreshFromAnyThread();
}

template class CRenderIntEditData<int>;
template class CRenderIntEditData<unsigned int>;
template class CRenderIntEditData<unsigned short>;
