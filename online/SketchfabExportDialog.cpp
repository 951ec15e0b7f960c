/*
 * Lays out the upload window, sends its texts to CSketchfabFn, and decides whether this window or
 * the sign-in window opens. OpenHostingDialogForUpload signs in and fetches the account first,
 * because the constructor reads the account name that this leaves in CSketchfabFn. The controls
 * are made first and placed afterwards, since the positions depend on their measured sizes. Upload
 * and change of account both end by destroying the window.
 */
#include "online/SketchfabExportDialog.h"

#include "app/text/LocalString.h"
#include "online/RenderComboCategories.h"
#include "online/RenderPublishableCheckBox.h"
#include "online/SketchfabFn.h"
#include "online/SketchfabLoginDialog.h"
#include "online/internal/HostingDialogLayout.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"

#include <algorithm>

CDialogReg<CSketchfabExportDialog> CSketchfabExportDialog::DialogReg(nullptr, 0);

namespace {
constexpr int kInterfaceFont = 3;
}  // namespace

CSketchfabExportDialog::CSketchfabExportDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  using namespace hostingdialog;
  const int width = CRenderEngine::SketchfabExportWindowWidth;
  const int height = CRenderEngine::SketchfabExportWindowHeight;
  Frame(this, width, height);
  SetTitle(QString(CLocalString(TitleText)));

  const int top = CRenderEngine::ControlWindowClosedHeight + 6;
  auto* picture = new CRenderStaticImage(this, CLocalString(18), QStringLiteral("Sketchfab_Login.png"));
  CRenderText* accountLabel = Label(this, 511);
  auto* account = new CRenderText(this, CLocalString(AccountText), CSketchfabFn::_sAccountName,
                                  CHostServices::GetFont(kInterfaceFont), CInterfaceDrawEngine::colorText,
                                  CRenderEngine::RenderTextOffset);
  account->ModifyStyle(CRenderText::StyleTransparent, 0);
  // Keeps the text's width but makes it at least one row high.
  account->ResizeWindow(account->GetLocalRect().Width(),
                        std::max(account->GetLocalRect().Height(), RowHeight()));
  CRenderText* change = Link(this, ChangeAccountLink);
  CRenderText* titleLabel = Label(this, 548);
  _title = Field(this, TitleEdit, FieldLength, TitleEdit, 0);
  CRenderText* descriptionLabel = Label(this, 535);
  _description = Field(this, DescriptionEdit, FieldLength, DescriptionEdit, 0);
  CRenderText* tagsLabel = Label(this, 546);
  _tags = Field(this, TagsEdit, FieldLength, TagsEdit, 0);
  CRenderText* categoryLabel = Label(this, 513);
  _category =
      new CRenderComboCategories(this, CLocalString(CategoryCombo), CHostServices::GetFont(kInterfaceFont));
  CRenderText* draftLabel = Label(this, 544);
  _draft = new CRenderPublishableCheckBox(this, CLocalString(DraftBox));
  auto* upload = new CRenderButtonText(this, CLocalString(UploadButton));

  // The picture on the left, the account and the fields on the right, the button below them.
  const int row = RowHeight();
  picture->MoveWindow(Margin, top + 4);
  const int columnX = picture->GetLocalRect().right + 1 + 16;
  int labelWidth = 0;
  // The widest of these labels decides where the fields start: a width of 80 gives fieldX =
  // columnX + 88. The fields then take what is left up to the right margin.
  for (CRenderText* label : {accountLabel, titleLabel, descriptionLabel, tagsLabel, categoryLabel})
    labelWidth = std::max(labelWidth, label->GetLocalRect().Width());
  const int fieldX = columnX + labelWidth + 8;
  const int fieldWidth = width - fieldX - Margin;
  int y = top + 4;
  // Centres the label in its row: a height of 14 in a row of 20 moves it down by 3. The rows below
  // do the same.
  accountLabel->MoveWindow(columnX, y + (row - accountLabel->GetLocalRect().Height()) / 2);
  account->MoveWindow(fieldX, y + (row - account->GetLocalRect().Height()) / 2);
  y += row;
  change->MoveWindow(fieldX, y + (row - change->GetLocalRect().Height()) / 2);
  y += row + 8;
  for (auto [label, field] : {std::pair<CRenderText*, CRenderStringEdit*>{titleLabel, _title},
                              std::pair<CRenderText*, CRenderStringEdit*>{descriptionLabel, _description},
                              std::pair<CRenderText*, CRenderStringEdit*>{tagsLabel, _tags}}) {
    field->ResizeWindow(fieldWidth, row);
    field->MoveWindow(fieldX, y);
    label->MoveWindow(columnX, y + (row - label->GetLocalRect().Height()) / 2);
    y += row + 8;
  }
  // Half the field width is the minimum; a combo already sized wider to its texts keeps its width.
  _category->ResizeWindow(std::max(_category->GetLocalRect().Width(), fieldWidth / 2), row);
  _category->MoveWindow(fieldX, y);
  categoryLabel->MoveWindow(columnX, y + (row - categoryLabel->GetLocalRect().Height()) / 2);
  y += row + 10;
  draftLabel->MoveWindow(columnX, y);
  _draft->MoveWindow(fieldX, y);
  // A text 80 wide gives max(120, 104) = 120, one 110 wide gives 134. The button is placed from
  // the bottom right corner, so it does not follow y.
  const int buttonWidth = std::max(120, upload->GetLocalRect().Width() + 24);
  upload->ResizeWindow(buttonWidth, row + row / 2);
  upload->MoveWindow(width - Margin - buttonWidth, height - Margin - (row + row / 2));
}

void CSketchfabExportDialog::Init() {
  CRenderDialog::Init();
  OnResize();  // puts the title buttons just made at the band's right end
}

// The result is never empty, so UploadFile always adds the "tags" field.
QString CSketchfabExportDialog::TagsFor(const QString& typed) {
  return typed.isEmpty() ? QStringLiteral("pomelia") : QStringLiteral("pomelia ") + typed;
}

void CSketchfabExportDialog::OnMenuButtonClicked(unsigned id) {
  if (id == UploadButton) {
    // The private flag is fixed at "0", so UploadFile sends it but adds no model password; the
    // empty license and options are left out of the form. The window must still exist here, as its
    // controls supply the texts.
    CSketchfabFn::UploadModel(_title->GetString(), QStringLiteral("0"), QString(), QString(),
                              TagsFor(_tags->GetString()), _category->GetSelectedSlug(), _draft->GetString(),
                              _description->GetString(), QString());
    DestroyWindow();
    return;
  }
  if (id == ChangeAccountLink) {
    // This window closes even when the sign-in window could not be opened, because the result is
    // not looked at.
    OpenHostingDialog(CSketchfabLoginDialog::DialogReg);
    DestroyWindow();
    return;
  }
  CGenericDialog::OnMenuButtonClicked(id);
}

// The cast is unchecked, so `reg` must create a class derived from CGenericDialog. Null is also
// returned when the registration creates nothing.
CGenericDialog* OpenHostingDialog(CDialogRegBase& reg) {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return nullptr;
  auto* dialog = static_cast<CGenericDialog*>(reg.CreateDialog(root));
  if (!dialog) return nullptr;
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle own = dialog->GetLocalRect();
  // A 600 by 400 dialog in a 1000 by 700 client area goes to (200, 150). A dialog larger than the
  // area gets a negative position and sticks out equally on both sides.
  dialog->MoveWindow((client.Width() - own.Width()) / 2, (client.Height() - own.Height()) / 2);
  dialog->SetFocus();
  return dialog;
}

// The order of the three calls matters. HaveClientCredentials may load the name and password from
// the keyring, OAuthAuthorization trades them for the access token, and GetSketchfabAccountData
// sends that token. The first failure skips the rest, so nothing is sent without credentials.
CGenericDialog* OpenHostingDialogForUpload() {
  const bool signedIn =
      CSketchfabFn::HaveClientCredentials() &&
      CSketchfabFn::OAuthAuthorization(CSketchfabFn::_sUsername, CSketchfabFn::_sPassword) &&
      CSketchfabFn::GetSketchfabAccountData();
  // The two registrations are different types, so both are cast to their common base for the
  // conditional to compile.
  return OpenHostingDialog(signedIn ? static_cast<CDialogRegBase&>(CSketchfabExportDialog::DialogReg)
                                    : static_cast<CDialogRegBase&>(CSketchfabLoginDialog::DialogReg));
}
