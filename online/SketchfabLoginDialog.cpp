/*
 * Builds the sign-in window and turns its button clicks into requests to the service. The
 * constructor creates the controls, places them once from their measured sizes and then erases the
 * remembered credentials. A press of the login button hands the two typed texts to CSketchfabFn,
 * which keeps the token and the account name in static data, so nothing has to be passed on to the
 * upload window that opens next.
 */
#include "online/SketchfabLoginDialog.h"

#include "app/text/LocalString.h"
#include "online/RenderStringHiddenEdit.h"
#include "online/SketchfabExportDialog.h"
#include "online/SketchfabFn.h"
#include "online/internal/HostingDialogLayout.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"

#include <algorithm>

CDialogReg<CSketchfabLoginDialog> CSketchfabLoginDialog::DialogReg(nullptr, 0);

namespace {
// The same index as in HostingDialogLayout.cpp, whose RowHeight() measures that font. With another
// font here the fields would get a height computed for the wrong one.
constexpr int kInterfaceFont = 3;
}  // namespace

CSketchfabLoginDialog::CSketchfabLoginDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  using namespace hostingdialog;
  const int width = CRenderEngine::SketchfabLoginWindowWidth;
  const int height = CRenderEngine::SketchfabLoginWindowHeight;
  Frame(this, width, height);
  SetTitle(QString(CLocalString(TitleText)));

  const int top = CRenderEngine::ControlWindowClosedHeight + 6;
  auto* picture = new CRenderStaticImage(this, CLocalString(18), QStringLiteral("Sketchfab_Login.png"));
  picture->MoveWindow((width - picture->GetLocalRect().Width()) / 2, top);
  CRenderText* userLabel = Label(this, 550);
  _userName = new CRenderStringEdit(this, CLocalString(UserNameEdit), CHostServices::GetFont(kInterfaceFont),
                                    CRenderEdit::EditFramed, CRenderEdit::UnlimitedLength, QString());
  CRenderText* passwordLabel = Label(this, 542);
  _password =
      new CRenderStringHiddenEdit(this, CLocalString(PasswordEdit), CHostServices::GetFont(kInterfaceFont),
                                  CRenderEdit::EditFramed, CRenderEdit::UnlimitedLength, QString());
  // The text's identifier is also the one OnMenuButtonClicked compares with for a click on the
  // link.
  CRenderText* signUp = Link(this, SignUpLink);
  auto* login = new CRenderButtonText(this, CLocalString(LoginButton));

  // Labels in one column, fields after the widest, then the link and the button centred below.
  const int row = RowHeight();
  // The wider label decides where both fields begin: widths of 60 and 75 put them at Margin + 83.
  const int labelWidth = std::max(userLabel->GetLocalRect().Width(), passwordLabel->GetLocalRect().Width());
  const int fieldX = Margin + labelWidth + 8;
  const int fieldWidth = width - fieldX - Margin;
  int y = picture->GetLocalRect().bottom + 14;
  for (auto [label, field] : {std::pair<CRenderText*, CRenderStringEdit*>{userLabel, _userName},
                              std::pair<CRenderText*, CRenderStringEdit*>{passwordLabel, _password}}) {
    field->ResizeWindow(fieldWidth, row);
    field->MoveWindow(fieldX, y);
    // Centres the label on its field. Label() makes it at least a row high, so the offset is zero,
    // or negative for a taller text: row 20 and label 24 give -2.
    label->MoveWindow(Margin, y + (row - label->GetLocalRect().Height()) / 2);
    y += row + 10;
  }
  signUp->MoveWindow((width - signUp->GetLocalRect().Width()) / 2, y);
  // At least 120 wide, else the text plus 24: a text of 80 gives 120, one of 110 gives 134.
  const int buttonWidth = std::max(120, login->GetLocalRect().Width() + 24);
  login->ResizeWindow(buttonWidth, row + row / 2);
  login->MoveWindow((width - buttonWidth) / 2, height - Margin - (row + row / 2));

  // Opening the window forgets what was remembered: a user who closes it stays signed out.
  CSketchfabFn::EraseClientCredentials();
}

void CSketchfabLoginDialog::Init() {
  CRenderDialog::Init();
  OnResize();  // puts the title buttons just made at the band's right end
}

void CSketchfabLoginDialog::OnMenuButtonClicked(unsigned id) {
  if (id == LoginButton) {
    // The account query needs the token of the sign-in, so it runs second and only after a
    // success. If either fails, control goes on to the base class and the window stays.
    if (CSketchfabFn::OAuthAuthorization(_userName->GetString(), _password->GetString()) &&
        CSketchfabFn::GetSketchfabAccountData()) {
      OpenHostingDialog(CSketchfabExportDialog::DialogReg);
      // Comes last, with a return after it, so that no member is used once the window is
      // destroyed.
      DestroyWindow();
      return;
    }
  } else if (id == SignUpLink) {
    CWebPages::Open(CSketchfabFn::SignUpUrl());
  }
  CGenericDialog::OnMenuButtonClicked(id);
}
