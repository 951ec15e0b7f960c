/*
 * Extends the finished base layout: a link goes under the message, the box grows by the link's
 * height and an offset, and OK moves to the new bottom. Only then does the box become modal. Link
 * clicks open the page and leave the box open, while OK stores the preference through its hook
 * before the base class destroys the box.
 */
#include "ui/dialogs/UserDataConsentMsgBox.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/WebPages.h"

#include <algorithm>

using E = CInterfaceDrawEngine;

namespace {

// Has to match the font the base class paints the message with, because the link's place is
// computed from a measurement made here.
constexpr int kTextFont = 3;
constexpr int kTitleFont = 2;
constexpr unsigned kTitleText = 192;

}  // namespace

// Only the OK button is placed again; a Cancel button would stay where the base class put it.
CUserDataConsentMsgBox::CUserDataConsentMsgBox(CRenderControl* parent, const QString& message, unsigned flags,
                                               const CLocalString& okCaption)
    : CRenderMsgBox(parent, message, flags, okCaption, false) {
  const QRectangle client = CHostServices::GetClientRect();
  const int h = CHostServices::GetFontHeight(kTextFont);
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  QRectangle box;
  if (font) font->ComputeFormattedTextBox(message, static_cast<unsigned>(std::max(client.Width(), 0)), box);

  // The link shows the address it opens, built from the configured base address.
  _link = new CRenderText(this, LinkId, CWebPages::PrivacyPolicyAddress(), font, E::colorText,
                          E::colorHighlight, CRenderEngine::RenderTextOffset);
  _link->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
  // Paint moves the message down by the same offset plus h, so the link starts one pixel below the
  // text. A text bottom of 59, h = 16 and an offset of 30 give 106.
  _link->MoveWindow(CRenderEngine::MsgBoxHorizontalOffset,
                    (box.IsEmpty() ? 0 : box.bottom) + h + CRenderEngine::UserDataConsentTopOffset + 1);

  const QRectangle link = _link->GetLocalRect();
  // The stored height and the window size are changed together, since Paint draws the inner panel
  // from the stored one.
  SetBoxHeight(GetBoxHeight() + link.Height() + CRenderEngine::UserDataConsentTopOffset);
  ResizeWindow(GetBoxWidth(), GetBoxHeight());

  CRenderButtonText* ok = GetOkButton();
  const QRectangle okRect = ok->GetLocalRect();
  ok->MoveWindow(GetBoxWidth() / 2 - okRect.Width() / 2,
                 GetBoxHeight() - okRect.Height() - CRenderEngine::UserDataConsentOtherOffset);
  // The base constructor was told not modal and has already done its raise, so both steps are done
  // here, in this order.
  SetModal();
  // An error box that opened before the notice stays above it and keeps the clicks.
  RaiseBoxesKeptOnTop(parent);
}

void CUserDataConsentMsgBox::OnMenuButtonClicked(unsigned id) {
  if (id == LinkId) CWebPages::Open(CWebPages::PrivacyPolicyAddress());
  // The link's identifier matches neither button, so the base class returns without closing the
  // box.
  CRenderMsgBox::OnMenuButtonClicked(id);
}

void CUserDataConsentMsgBox::OnMenuButtonOkClicked() {
  CPreferences* preferences = CPreferences::Get();
  CGeneralPreferences* general = preferences ? preferences->GetPrefNode<CGeneralPreferences>() : nullptr;
  // Without preferences the box still closes; the choice is just not recorded.
  if (general) SetMemberValue(general, CGeneralPreferences::__SkipUserDataConsentMsgBox, true);
}

void CUserDataConsentMsgBox::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  PaintBackground();
  const int w = GetBoxWidth(), hBox = GetBoxHeight();
  const int other = CRenderEngine::UserDataConsentOtherOffset, top = CRenderEngine::UserDataConsentTopOffset;
  // Edges are inclusive: a width of 400 and an offset of 10 give 10 to 389, leaving 10 px on both
  // sides.
  engine->DrawRect(QRectangle(other, top, w - other - 1, hBox - other - 1), E::colorBlack);
  if (CRenderingFont* title = CHostServices::GetFont(kTitleFont)) {
    title->PaintText(QString(CLocalString(kTitleText)), CRenderEngine::UserDataConsentTitleLeftOffset,
                     CRenderEngine::UserDataConsentTitleTopOffset, E::colorHighlight, 1.f);
  }
  const int h = CHostServices::GetFontHeight(kTextFont);
  PaintMessage(controlpaint::Moved(
      GetDrawRect(), CRenderEngine::MsgBoxHorizontalOffset - CRenderEngine::MsgBoxHorizontalFirstOffset,
      top + h));
}
