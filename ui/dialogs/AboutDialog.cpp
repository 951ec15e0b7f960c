/*
 * Builds and paints the About window and opens it on request. The constructor creates the logos
 * and texts first and places them afterwards, because the positions depend on the sizes the
 * controls have once built. Clicks on the close button and on the link arrive by control id in
 * OnMenuButtonClicked. OpenAboutDialog uses the class's registration both to find an open window
 * through the dialog manager and to create a new one, so the two always speak of the same kind of
 * dialog.
 */
#include "ui/dialogs/AboutDialog.h"

#include "objectmodel/VersionNumber.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

CDialogReg<CAboutDialog> CAboutDialog::DialogReg(nullptr, 0);

const RGBAi CAboutDialog::VersionColour{242, 66, 53, 255};
const char* const CAboutDialog::EigenAddress = "https://eigen.tuxfamily.org";

namespace {

constexpr int kMargin = 12;
constexpr int kTextFont = 4;

}  // namespace

// Version text ------------------------------------------------------------------------------------

CRenderVersionNumber::CRenderVersionNumber(CRenderControl* parent, const CLocalString& name,
                                           CRenderingFont* font, const RGBAi& colour)
    : CRenderText(parent, name, TextFor(VersionNumber::Current()), font, colour,
                  CRenderEngine::RenderTextOffset) {}

void CRenderVersionNumber::GetText(QString& text) {
  // Replaces whatever the caller passed in and ignores the string given to the base constructor,
  // so both must come from TextFor to agree.
  text = TextFor(VersionNumber::Current());
}

QString CRenderVersionNumber::TextFor(const VersionNumber& version) {
  QString text = QStringLiteral("Version: ");
  // A negative year is the mark of a beta and its value is not shown: year -1, package 2, minor 5,
  // wip 1 gives "Version: Beta.2.5.1".
  text += version.year < 0 ? QStringLiteral("Beta.") : QStringLiteral("%1.").arg(version.year);
  text += QStringLiteral("%1.%2.%3").arg(version.package).arg(version.minor).arg(version.wip);
  return text;
}

// Dialog ------------------------------------------------------------------------------------------

CAboutDialog::CAboutDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(NameText)) {
  ResizeWindow(CRenderEngine::AboutWindowWidth, CRenderEngine::AboutWindowHeight);
  // The first argument holds the style bits to set, the second those to clear. DialogFixedPosition
  // also makes CDialogManager::RestoreDialogPositions leave a dialog where it is.
  ModifyDialogStyle(DialogCloseButton | DialogActivationOnlyToFront | DialogFixedPosition, DialogFoldable);
  const int width = CRenderEngine::AboutWindowWidth;
  const int top = CRenderEngine::ControlWindowClosedHeight + kMargin;
  auto* product =
      new CRenderStaticImage(this, CLocalString(ProductLogoText), QStringLiteral("About_Logo_Pome.png"));
  // Centred from the logo's own width: a 200 wide logo in a 500 wide window starts at 150. The top
  // lies below the height of a closed control window plus the margin.
  product->MoveWindow((width - product->GetLocalRect().Width()) / 2, top);
  auto* maker =
      new CRenderStaticImage(this, CLocalString(MakerLogoText), QStringLiteral("About_Logo_Vlt.png"));
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  auto* version = new CRenderVersionNumber(this, CLocalString(VersionText), font, VersionColour);
  version->ModifyStyle(CRenderText::StyleTransparent, 0);
  auto* eigen = new CRenderText(this, CLocalString(EigenText), font, CInterfaceDrawEngine::colorText,
                                CInterfaceDrawEngine::colorText, CRenderEngine::RenderTextOffset);
  eigen->ModifyStyle(CRenderText::StyleTransparent, 0);
  // The second colour differs from the first only for this text; the plain credit above passes the
  // same colour twice.
  auto* link = new CRenderText(this, CLocalString(EigenLinkText), font, CInterfaceDrawEngine::colorText,
                               CInterfaceDrawEngine::colorHighlight, CRenderEngine::RenderTextOffset);
  link->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
  // The version under the product's logo, the credit and its link at the bottom left, the maker's
  // logo at the bottom right.
  int y = product->GetLocalRect().bottom + kMargin / 2;
  // Centred with the width of the version text at construction, so the place does not follow a
  // later change of the text's length.
  version->MoveWindow((width - version->GetLocalRect().Width()) / 2, y);
  const int height = CRenderEngine::AboutWindowHeight;
  // The bottom left is laid out upwards: the link's top is found first, then the credit is put
  // directly on it. With height 300, margin 12 and both texts 20 high, the link starts at 268 and
  // the credit at 248.
  const int linkTop = height - kMargin - link->GetLocalRect().Height();
  link->MoveWindow(kMargin, linkTop);
  eigen->MoveWindow(kMargin, linkTop - eigen->GetLocalRect().Height());
  maker->MoveWindow(width - kMargin - maker->GetLocalRect().Width(),
                    height - kMargin - maker->GetLocalRect().Height());
}

void CAboutDialog::Init() {
  CRenderDialog::Init();
  // Runs after the base Init, which has to finish its own set-up before the layout is redone.
  OnResize();  // puts the close button at the band's right end
}

void CAboutDialog::OnMenuButtonClicked(unsigned id) {
  if (id == CloseText) {
    // Returns at once, so the base handler does not run for a window that was just destroyed.
    DestroyWindow();
    return;
  }
  // The result can be ignored because Open reports a failure to the user itself. The click still
  // goes on to the base class.
  if (id == EigenLinkText) CWebPages::Open(QString::fromLatin1(EigenAddress));
  CGenericDialog::OnMenuButtonClicked(id);
}

void CAboutDialog::Paint() {
  // No title band: the background gradient fills the whole window, framed like the other dialogs.
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CInterfaceDrawEngine* draw = CInterfaceDrawEngine::GetOrNot();
  // Without a render engine or an interface draw engine there is nothing to draw with, so the
  // paint is skipped.
  if (!engine || !draw) return;
  CControlHost* host = GetHost();
  // The frame is highlighted only while the host names this dialog as its active one; without a
  // host it counts as inactive.
  const bool active = host && host->GetActiveDialog() == this;
  const RGBAi frame = active ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorBlack;
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  const QRectangle rect = GetDrawRect();
  draw->DrawBackGradient(QRectangle(0, 0, rect.right - rect.left, rect.bottom - rect.top), false,
                         CInterfaceDrawEngine::colorBackTop, CInterfaceDrawEngine::colorBackBottom);
  draw->DrawBorders(rect, draw->stampCornerFill, draw->stampCorner, frame);
}

CAboutDialog* OpenAboutDialog(CRenderControl* parent) {
  if (!parent) return nullptr;
  // A window that is already open is returned as it stands: it is neither centred again nor given
  // the focus.
  if (CDialogManager* dialogs = CDialogManager::GetOrNot())
    if (CRenderDialog* open = dialogs->FindDialog(&CAboutDialog::DialogReg))
      return static_cast<CAboutDialog*>(open);
  auto* dialog = static_cast<CAboutDialog*>(CAboutDialog::DialogReg.CreateDialog(parent));
  if (!dialog) return nullptr;
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle rect = dialog->GetLocalRect();
  dialog->MoveWindow((client.Width() - rect.Width()) / 2, (client.Height() - rect.Height()) / 2);
  dialog->SetFocus();
  return dialog;
}
