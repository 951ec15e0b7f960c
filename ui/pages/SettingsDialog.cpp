/*
 * Lays out and paints a pop-up that stays attached to an owner dialog. Open picks the side, has
 * the page create its controls, fits the height to them and fixes the offset from the owner;
 * OnRefresh turns that offset into a position again whenever the owner has moved. Paint mirrors
 * the band, the fill image and the title when the pop-up sits above. Until Open has set an owner,
 * and after OnDestroy has cleared it, the handlers that follow or notify the owner do nothing with
 * it.
 */
#include "ui/pages/SettingsDialog.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/HostServices.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/buttons/RenderButtonStamp.h"

#include <QString>

CDialogReg<CSettingsDialog> CSettingsDialog::DialogReg(nullptr, 0);

namespace {

// The dialog manager finds open pop-ups through this registration.
const bool s_registered = [] {
  CDialogManager::SettingsDialogReg() = &CSettingsDialog::DialogReg;
  return true;
}();

// Height assumed while the side is chosen; the real one is known only after the page has created
// its controls.
constexpr int kProvisionalHeight = 150;

}  // namespace

CSettingsDialog::CSettingsDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(464)),
      _borderFillTexture(controlpaint::LoadImage(QStringLiteral("Opt_Border_Fill.png"),
                                                 CRenderEngine::ResourcesScale * 0.5f)),
      _borderTexture(
          controlpaint::LoadImage(QStringLiteral("Opt_Border.png"), CRenderEngine::ResourcesScale * 0.5f)),
      _closeButton(new CRenderButtonStamp(this, CLocalString(CloseSettingsId),
                                          QStringLiteral("Win_Full_Wheel.png"), QString())) {
  ModifyDialogStyle(DialogFixedPosition, DialogFoldable);
  _closeButton->ModifyStyle(CRenderButton::StyleReportAtPress, 0);
  const QRectangle draw = GetDrawRect();
  const QRectangle button = _closeButton->GetLocalRect();
  _closeButton->MoveWindow(
      draw.Width() - button.Width() - CRenderEngine::GenericDialogHelpAndPrefButtonsRightOffset,
      CRenderEngine::GenericDialogHelpAndPrefButtonsTopOffset);
}

void CSettingsDialog::Open(CRenderDialog* owner, CDataObjectRegBase* nodeClass, const QPoint* offset,
                           int topOffset, unsigned width) {
  _owner = owner;
  SetOwner(owner);
  CPreferences* preferences = CPreferences::Get();
  CDataObject* node = nodeClass ? preferences->GetPrefNodeOfClass(nodeClass) : nullptr;
  const int w = width == 0xFFFFFFFFu ? GetLocalRect().Width() : static_cast<int>(width);
  ResizeWindow(w, kProvisionalHeight);
  _offset = offset ? *offset : QPoint(0, 0);
  const QRectangle client = CHostServices::GetClientRect();
  // The side must be settled before the page is created, because the first row's position depends
  // on it. With a client height of 800, an owner whose top is at 700 gives 850 and opens above;
  // one at 650 gives exactly 800 and stays below.
  _openAbove = topOffset == 0 && owner && owner->GetLocalRect().top + kProvisionalHeight > client.Height();
  const int bw = _closeButton->GetLocalRect().Width();
  const int bh = _closeButton->GetLocalRect().Height();
  _closeButton->MoveWindow(w - bw - 4, 5);
  // Above, the band is at the bottom, so rows start at 3. Below, they must clear the button:
  // topOffset 0 and a button height of 20 give 32.
  _pageTop = _openAbove ? 3 : topOffset + bh + 12;
  int y = _pageTop;
  const CInterfaceInformation* page = nodeClass ? nodeClass->GetInterfaceInformation() : nullptr;
  // Without a page or a node, y stays at _pageTop and the height becomes _pageTop + 3.
  if (page && node) y = page->CreateControls(this, node, y);
  const int height = y + 3;
  ResizeWindow(w, height);
  if (_openAbove) {
    // Above the owner the band is the last rows: the pop-up's bottom stays 10 px below the owner's
    // top edge plus the button's height, whatever height the page gives it.
    _closeButton->MoveWindow(w - bw - 4, height - bh - 5);
    // With a button height of 20, a height of 203 and an offset of 0, this gives -173, so the
    // bottom edge lands 30 below the owner's top.
    _offset.setY(_offset.y() + bh + 10 - height);
  }
  // Moves the pop-up to its place now instead of at the next refresh.
  OnRefresh();
  SetFocus();
}

void CSettingsDialog::OnRefresh() {
  if (!_owner) return;
  const QRectangle owner = _owner->GetLocalRect();
  const QRectangle own = GetLocalRect();
  const int x = owner.left + _offset.x();
  const int y = owner.top + _offset.y();
  if (own.left != x || own.top != y) MoveWindow(x, y);
}

void CSettingsDialog::OnGetFocus() {
  if (_owner) _owner->Invalidate();
}

void CSettingsDialog::OnLoseFocus() {
  if (_owner) _owner->Invalidate();
}

void CSettingsDialog::OnInvalidate() {
  if (_owner) _owner->Invalidate();
}

void CSettingsDialog::OnMenuButtonClicked(unsigned id) {
  if (id != CloseSettingsId) {
    CGenericDialog::OnMenuButtonClicked(id);
    return;
  }
  // OnDestroy clears _owner, so the pointer is copied before the window is destroyed and only the
  // copy is used afterwards.
  CRenderDialog* owner = _owner;
  DestroyWindow();
  if (owner) owner->SetFocus();
}

// The owner is activated last, once the base class has finished its own teardown and _owner is
// cleared. The two styles are combined, so DialogActivationOnlyToFront on either dialog is enough
// to skip the activation.
void CSettingsDialog::OnDestroy() {
  CRenderDialog* owner = _owner;
  CGenericDialog::OnDestroy();
  _owner = nullptr;
  if (!owner) return;
  if ((GetDialogStyle() | owner->GetDialogStyle()) & DialogActivationOnlyToFront) return;
  owner->SetActiveDialog();
}

bool CSettingsDialog::IsActiveWithOwner() const {
  CRenderControl* active = GetActiveDialog();
  // The null test matters: with no active dialog and no owner, active == _owner would compare two
  // null pointers and report true.
  return active && (active == this || active == _owner);
}

void CSettingsDialog::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::Get();
  engine->EnableBlend(true);
  engine->SetBlendFunc(0x0302, 0x0303, 0x0302, 0x0303);  // source alpha, one minus source alpha
  const bool active = IsActiveWithOwner();
  const RGBAi band = active ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorBlack;
  const RGBAi title = active ? CInterfaceDrawEngine::colorBlack : CInterfaceDrawEngine::colorText;
  const QRectangle draw = GetDrawRect();
  const int bandHeight = CRenderEngine::ControlWindowClosedHeight;
  if (_openAbove) {
    engine->DrawRect(QRectangle(draw.left, draw.bottom - bandHeight + 1, draw.right, draw.bottom), band);
    look->DrawBackGradient(QRectangle(draw.left, draw.top, draw.right, draw.bottom - bandHeight), false,
                           CInterfaceDrawEngine::colorBackTop, CInterfaceDrawEngine::colorBackBottom);
  } else {
    engine->DrawRect(QRectangle(draw.left, draw.top, draw.right, draw.top + bandHeight - 1), band);
    look->DrawBackGradient(QRectangle(draw.left, draw.top + bandHeight, draw.right, draw.bottom), false,
                           CInterfaceDrawEngine::colorBackTop, CInterfaceDrawEngine::colorBackBottom);
  }
  look->DrawBorders(draw, look->stampCornerFill, look->stampCorner, band);
  if (_borderFillTexture && _borderFillTexture->width > 0) {
    const int w = _borderFillTexture->width, h = _borderFillTexture->height;
    // Rectangle edges are inclusive, hence the 1s: a width of 30 covers right - 29 to right.
    // Above, the same 22 px inset is measured from the bottom, and the v coordinates below are
    // swapped to flip the image.
    QRectangle rect(draw.right - w + 1, draw.top + 22, draw.right, draw.top + 22 + h - 1);
    if (_openAbove)
      rect = QRectangle(draw.right - w + 1, draw.bottom - 22 - h + 1, draw.right, draw.bottom - 22);
    CShaderManager* manager = CShaderManager::Get();
    CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
    if (program) program->Activate();
    engine->SetTexture(0, _borderFillTexture->textureId);
    engine->SetColor(band);
    engine->DrawRectUV(rect, 0.f, 1.f, _openAbove ? 1.f : 0.f, _openAbove ? 0.f : 1.f);
    if (program) program->Deactivate();
    // Texture and colour are engine state; left set, they would carry over into whatever is drawn
    // next.
    engine->SetTexture(0, 0);
    engine->SetColor(CRenderEngine::_colorReset);
  }
  if (_owner && !_owner->GetTitle().isEmpty())
    if (CRenderingFont* font = CHostServices::GetFont(0))
      font->PaintText(_owner->GetTitle(), _owner->GetTitleIndent() + 7, _openAbove ? draw.Height() - 17 : 5,
                      title, 1.f);
}
