/*
 * Shows an object's colour member as a swatch and opens a picker on the same member when pressed.
 * The object is held through a reference that reports value changes, which trigger the repaint.
 * Box and picker point at each other, so whichever goes first has to clear the other's pointer.
 */
#include "ui/controls/ColorBox.h"

#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/edits/ColorPickerData.h"
#include "ui/core/HostServices.h"

#include <memory>

// Only the address of the member is kept, so it must outlive the box.
CRenderColorBox::CRenderColorBox(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                                 const CMemberAtomBase& member, RGBAi defaultColor)
    : CRenderControl(parent, name), _defaultColor(defaultColor), _target(this), _member(&member) {
  _target = object;
  ModifyStyle(StyleVisible | StyleNotClipped, 0);
  const int side = static_cast<int>(static_cast<float>(CHostServices::GetFontHeight(3)) * 1.4f);
  ResizeWindow(CRenderEngine::CheckBoxHorizontalOffset + side + 50, side);
}

CRenderColorBox::~CRenderColorBox() {
  ClosePicker();
}

// The destructor closes the picker too; whichever call comes second finds a null pointer and does
// nothing.
void CRenderColorBox::OnDestroy() {
  ClosePicker();
}

void CRenderColorBox::ClosePicker() {
  if (!_picker) return;
  CRenderColorPicker* picker = _picker;
  // Cleared before the picker is destroyed, so a call back into ForgetPicker no longer matches and
  // returns at once.
  _picker = nullptr;
  picker->ForgetBox();
  picker->DestroyWindow();
}

void CRenderColorBox::ForgetPicker(CRenderColorPicker* picker) {
  if (_picker != picker) return;
  _picker = nullptr;
  Invalidate();
}

void CRenderColorBox::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target == _target.Get() && name == _member->GetNameAtom()) Invalidate();
}

RGBAi CRenderColorBox::GetColor() {
  CDataObject* object = _target.Get();
  // The type test guards the cast below: a member of another type gives opaque black too.
  if (!object || _member->GetValueTypeAtom() != CTypeAtom<RGBAi>::GetAtom()) return RGBAi{0, 0, 0, 255};
  // The object updates the member before its storage is read directly.
  object->DoUpdateMemberValue(*_member);
  return *static_cast<const RGBAi*>(_member->GetPtr(static_cast<const CDataObjectBase*>(object)));
}

void CRenderColorBox::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  QRectangle inner = GetDrawRect();
  inner.left += CRenderEngine::CheckBoxLeftDeflateRect;
  inner.top += CRenderEngine::CheckBoxTopDeflateRect;
  inner.right -= CRenderEngine::CheckBoxRightDeflateRect;
  inner.bottom -= CRenderEngine::CheckBoxBottomDeflateRect;
  engine->DrawRect(inner, GetColor());
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (!lines) return;
  lines->SetAntialiasing(false);
  lines->SetWidth(1.f);
  lines->Begin();
  lines->DrawLineRect(QRectangle(inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1),
                      CInterfaceDrawEngine::colorBlack);
  lines->End();
}

void CRenderColorBox::PaintPick(unsigned& pickId) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->DrawRect(GetDrawRect(), GetPickColor_(pickId));
  // The id advances even without an engine, so the numbering of the controls after it stays the
  // same.
  ++pickId;
}

void CRenderColorBox::OnLButtonDown(unsigned, QPoint, unsigned) {
  if (!_target.Get()) return;
  // An existing picker is shown again rather than replaced; after ForgetPicker has cleared the
  // pointer, the next press builds a new one.
  if (!_picker) {
    const float scale = CRenderEngine::ResourcesScale;
    _picker = new CRenderColorPickerData(this, GetName(), _target.Get(), *_member, _defaultColor,
                                         scale * 180.f, 200.f * scale);
  }
  _picker->Show();
  if (GetParent()) GetParent()->Invalidate();
}
