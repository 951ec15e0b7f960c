/*
 * Ties a fraction edit to a float member, with the limits applied at the write rather than while
 * typing. The base class scans the text and calls WriteValue, which clamps the number and stores
 * it through an accessor. Notices from the object drive the way back: deletion clears the binding,
 * and a change of the bound member requests a refresh.
 */
#include "ui/edits/RenderObjectMemberEditData.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"
#include "ui/edits/ValueEditRules.h"

#include <QCoreApplication>
#include <QThread>

CRenderObjectMemberEditData::CRenderObjectMemberEditData(CRenderControl* parent, const CLocalString& name,
                                                         CRenderingFont* font, CDataObject* object,
                                                         const CMemberAtomBase& member, float minimum,
                                                         float maximum, unsigned flags)
    : CRenderValueEditBase(parent, name, font, flags),
      _bound(this, object, &member),
      _minimum(minimum),
      _maximum(maximum) {
  SetRefresh();
}

void CRenderObjectMemberEditData::OpenInPlace(int left, int top, int width) {
  constexpr int kInterfaceTextFont = 3;
  MoveWindow(left, top);
  ResizeWindow(
      width, CHostServices::GetFontHeight(kInterfaceTextFont) + CRenderEngine::RenderEditVerticalHalfOffset);
  SetFocus();
}

int CRenderObjectMemberEditData::ReadValue(float* out) const {
  const void* stored = _bound.Read(CTypeAtom<float>::GetAtom());
  if (!stored) return ValueNone;
  if (out) *out = *static_cast<const float*>(stored);
  return ValueEditable;
}

void CRenderObjectMemberEditData::WriteValue(const float& value) {
  // A null read means there is no float to write to, so this returns before GetMember is
  // dereferenced and the storage is cast. Past it the value is clamped: with a maximum of 1, a
  // typed 5, padded to 500, is stored as 1.
  if (!_bound.Read(CTypeAtom<float>::GetAtom())) return;
  CAccessorBase accessor(_bound.GetObject(), *_bound.GetMember());
  *static_cast<float*>(accessor.GetValuePtr()) = valueedit::ClampFloat(value, _minimum, _maximum);
}

void CRenderObjectMemberEditData::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  if (target == _bound.GetObject()) _bound.Clear();
  RequestRefreshFromAnyThread();
}

void CRenderObjectMemberEditData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // Past this test the focus is dropped even when another member changed; whether the bound one
  // did is checked last.
  if (target != _bound.GetObject()) return;
  // The focus belongs to the GUI thread; a notice from the command worker only refreshes.
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object the calling thread counts as the GUI thread.
  const bool guiThread = !app || QThread::currentThread() == app->thread();
  if (guiThread && GetHost()) GetHost()->SetFocus(nullptr);
  if (_bound.Concerns(target, name)) RequestRefreshFromAnyThread();
}

// RefreshValue calls this override, so 0.256 shows as 0.26 where the base edit shows .25.
void CRenderObjectMemberEditDataSlide::FormatText(float x) {
  SetText(valueedit::FormatFractionSlide(x));
}
