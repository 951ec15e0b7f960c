/*
 * Supplies the float edit with the value of a bound member. ReadValue and WriteValue pass through
 * CBoundMember, with ExecuteAction as the overridable last step, and the reference callbacks
 * request a refresh when the member changes or the object is deleted. The degrees variant replaces
 * only the text conversion, so clamping and the decision to write stay in the base class.
 */
#include "ui/edits/RenderFloatEditData.h"

#include "app/actions/UserActionEdits.h"
#include "objectmodel/Atom.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"
#include "ui/edits/ValueEditRules.h"

namespace {

constexpr int kInterfaceTextFont = 3;

}  // namespace

CRenderFloatEditData::CRenderFloatEditData(CRenderControl* parent, const CLocalString& name,
                                           CDataObject* object, const CMemberAtomBase& member,
                                           CRenderingFont* font, unsigned flags)
    : CRenderFloatEditBase(parent, name, font, flags), _bound(this, object, &member) {
  // Requested here rather than in the base class, which has no bound member to read.
  SetRefresh();
}

CRenderFloatEditData::CRenderFloatEditData(CRenderControl* parent, const CLocalString& name,
                                           CDataObject* object, const CMemberAtomBase& member,
                                           const CRenderFloatEditDataParam& param)
    : CRenderFloatEditBase(parent, name, CHostServices::GetFont(kInterfaceTextFont),
                           param.flags | EditFramed),
      _bound(this, object, &member) {
  SetRange(param.minimum, param.maximum);
  ModifyStyle(StyleRightAligned, 0);
  const int height = CHostServices::GetFontHeight(kInterfaceTextFont);
  // Sized from the font: a height of 14 gives a width of 84.
  ResizeWindow(6 * height, height + CRenderEngine::RenderEditVerticalHalfOffset);
  SetRefresh();
}

int CRenderFloatEditData::ReadValue(float* out) const {
  const void* stored = _bound.Read(CTypeAtom<float>::GetAtom());
  if (!stored) return ValueNone;
  if (out) *out = *static_cast<const float*>(stored);
  return ValueEditable;
}

void CRenderFloatEditData::WriteValue(const float& value) {
  ExecuteAction(value);
}

// For an object outside a scene, Write ignores the command and goes through an accessor.
void CRenderFloatEditData::ExecuteAction(float value) {
  _bound.Write(CUserActionEditFloat::ActionInfo, value);
}

void CRenderFloatEditData::SetObject(CDataObject* object) {
  _bound.SetObject(object);
  SetRefresh();
}

void CRenderFloatEditData::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  // After Clear, ReadValue answers ValueNone, so the refresh requested below empties and disables
  // the edit.
  if (target == _bound.GetObject()) _bound.Clear();
  RequestRefreshFromAnyThread();
}

void CRenderFloatEditData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) RequestRefreshFromAnyThread();
}

QString CRenderFloatEditDataDegrees::FormatText(float x) {
  return valueedit::FormatDegrees(x, GetDecimals());
}

void CRenderFloatEditDataDegrees::ScanText(float* out) {
  // A rejected text leaves `out` as it was, so ValidateValue carries on with the old value it put
  // there first.
  valueedit::ScanDegrees(GetText(), out);
}
