/*
 * Links radio buttons into a group through one head, whose member list turns a button into an
 * index and whose value says which index is selected. A press takes the capture, and a release
 * over the button stores its index in the head and repaints the group. Painting asks the head
 * whether this button's index is the stored one, so no button keeps a selected flag of its own.
 */
#include "ui/buttons/RenderRadioButton.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderCheckBox.h"

#include <algorithm>

namespace {

constexpr int kLabelFont = 3;

}  // namespace

CRenderRadioButton::CRenderRadioButton(CRenderControl* parent, const CLocalString& name)
    : CRenderControl(parent, name) {
  const int side = CRenderCheckBox::BoxSide();
  ResizeWindow(CRenderCheckBox::LabelWidth(QString(name)) + side + CRenderEngine::RadioButtonHorizontalOffset,
               side);
}

CRenderRadioButton::~CRenderRadioButton() {
  // The list must not keep a button that is gone.
  if (_head) {
    // Erasing moves every later member down one index.
    auto& members = _head->_members;
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
  }
  // When the head itself goes, its members lose the pointer to it, and GetHead then returns each
  // member itself.
  for (CRenderRadioButton* member : _members)
    if (member != this) member->_head = nullptr;
}

CRenderRadioButton* CRenderRadioButton::AddChild(CRenderRadioButton* button) {
  _members.push_back(button);
  // The head's own pointer stays null, which is how GetHead recognises it.
  if (button != this) button->_head = this;
  return button;
}

size_t CRenderRadioButton::IndexOf(const CRenderRadioButton* button) const {
  return static_cast<size_t>(std::find(_members.begin(), _members.end(), button) - _members.begin());
}

void CRenderRadioButton::InvalidateMembers() {
  // Going through GetHead lets any member of the group start the repaint.
  for (CRenderRadioButton* member : GetHead()->_members) member->Invalidate();
}

void CRenderRadioButton::OnSetRadio(CRenderRadioButton* button) {
  SetValue(static_cast<unsigned char>(IndexOf(button)));
  InvalidateMembers();
}

bool CRenderRadioButton::IsRadioSet(CRenderRadioButton* button) {
  CRenderRadioButton* head = GetHead();
  // The index is looked up in the head's list, since the other members' lists are not filled by
  // joining a group: the third button added has index 2 and is set when the value is 2.
  const size_t index = head->IndexOf(button);
  // An index past a byte never matches a stored byte.
  return index <= 0xFF && head->GetValue() == static_cast<unsigned char>(index);
}

void CRenderRadioButton::OnLButtonDown(unsigned, QPoint, unsigned) {
  if (IsDisabled()) return;
  _pressed = true;
  if (GetParent()) GetParent()->Invalidate();
  SetCapture();
}

void CRenderRadioButton::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  // While pressed, only part 0 counts as hovering, so dragging off the button drops the hover
  // look.
  const bool hover = _pressed ? part == 0 : true;
  if (hover != _hover) {
    _hover = hover;
    if (GetParent()) GetParent()->Invalidate();
  }
  CRenderControl::OnMouseMove(flags, point, part);
}

void CRenderRadioButton::OnMouseLeave(CRenderControl* newHover) {
  if (_hover && GetParent()) GetParent()->Invalidate();
  _hover = false;
  CRenderControl::OnMouseLeave(newHover);
}

void CRenderRadioButton::OnLoseCapture() {
  _pressed = false;
  if (GetParent()) GetParent()->Invalidate();
  ReleaseCapture();
}

void CRenderRadioButton::OnLButtonUp(unsigned, QPoint, unsigned part) {
  if (!_pressed) return;
  OnLoseCapture();
  if (part != 0) return;
  CRenderRadioButton* head = GetHead();
  const size_t index = head->IndexOf(this);
  // A larger index would wrap in the byte: 256 would become 0 and select the first button.
  if (index > 0xFF) return;
  head->SetValue(static_cast<unsigned char>(index));
  InvalidateMembers();
}

void CRenderRadioButton::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // Both images are loaded together at the first paint, at half the resource scale; if either is
  // missing, the next paint tries again.
  if (!_ringImage || !_dotImage) {
    const float scale = CRenderEngine::ResourcesScale * 0.5f;
    _ringImage = controlpaint::LoadImage(QStringLiteral("Radio_But_1_2.png"), scale);
    _dotImage = controlpaint::LoadImage(QStringLiteral("Radio_But_2_2.png"), scale);
  }
  const QRectangle draw = GetDrawRect();
  const int h = draw.bottom - draw.top + 1;
  const QRectangle square(draw.left, draw.top, draw.left + h - 1, draw.bottom);
  // The full square stands in when the ring image is missing, so the dot still has a rectangle.
  QRectangle ring = square;
  if (_ringImage) {
    ring = controlpaint::CenteredIn(square, _ringImage->width, _ringImage->height);
    controlpaint::DrawTextureTinted(_ringImage, ring, CInterfaceDrawEngine::colorText);
  } else {
    controlpaint::DrawMissingImage(square);
  }
  RGBAi dot = _hover ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorBlack;
  // Being selected outranks hovering, so a selected dot keeps its colour under the pointer. A dot
  // colour with alpha 0 means that none was set.
  if (IsRadioSet(this)) dot = _dotColor.a != 0 ? _dotColor : CInterfaceDrawEngine::colorHighlight;
  controlpaint::DrawTextureTinted(_dotImage, ring, dot);
  if (CRenderingFont* font = CHostServices::GetFont(kLabelFont)) {
    const int y = draw.top + (draw.bottom - draw.top + 1) / 2 - CHostServices::GetFontHeight(kLabelFont) / 2;
    font->PaintText(QString(GetName()),
                    draw.left + (draw.bottom - draw.top) + CRenderEngine::RadioButtonTextGap + 1, y,
                    CInterfaceDrawEngine::colorText);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderRadioButton::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
