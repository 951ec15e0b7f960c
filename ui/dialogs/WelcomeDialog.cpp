/*
 * Builds the start window as three images, nine rows of arrow and link, and a check box that
 * stores whether to skip it. The name of a link is also the identifier its click reports, which is
 * looked up first as a sample scene and then as a web page. Sample paths are resolved afresh at
 * each use, so a click sees the disk as it is then. OpenWelcomeDialog creates, centres and focuses
 * the window, and a hook installed during static initialisation lets start-up call it.
 */
#include "ui/dialogs/WelcomeDialog.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/services/AppTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogCentring.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/edits/RenderCheckBoxData.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

CDialogReg<CWelcomeDialog> CWelcomeDialog::DialogReg(nullptr, 0);

const unsigned CWelcomeDialog::SampleLinks[5] = {804, 824, 820, 823, 825};

namespace {

// The sample scenes of the template folder, in the order of SampleLinks.
const char* const kSampleFiles[5] = {"Nilo.pom", "Tilda.pom", "Maren.pom", "Oskar.pom", "Bram.pom"};
const unsigned kArrowIds[9] = {805, 807, 808, 809, 810, 811, 812, 813, 814};
// Row i pairs this entry with kArrowIds[i], so both arrays and the loop bound change together. The
// last five are the sample links; the first four have no sample path.
const unsigned kLinkIds[9] = {821, 827, 816, 828, 804, 824, 820, 823, 825};

constexpr int kMargin = 8;

}  // namespace

CWelcomeDialog::CWelcomeDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(817)) {
  ResizeWindow(CRenderEngine::WelcomeWindowWidth, CRenderEngine::WelcomeWindowHeight);
  // Has to be set before Init, which creates the title buttons from the style.
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  SetTitle(QString(CLocalString(817)));
  const int width = CRenderEngine::WelcomeWindowWidth;
  const int top = CRenderEngine::ControlWindowClosedHeight + 4;
  auto* banner = new CRenderStaticImage(this, CLocalString(815), QStringLiteral("Welcome_Banner.png"));
  banner->MoveWindow(kMargin, top);
  auto* logo = new CRenderStaticImage(this, CLocalString(822), QStringLiteral("About_Logo_Vlt.png"));
  logo->MoveWindow(width - kMargin - logo->GetLocalRect().Width(), top);
  auto* discover = new CRenderStaticImage(this, CLocalString(819), QStringLiteral("Welcome_Discover.png"));
  // The heading goes below the taller of the two images, whichever that is.
  const int bannerBottom = top + std::max(banner->GetLocalRect().Height(), logo->GetLocalRect().Height());
  discover->MoveWindow(kMargin, bannerBottom + 4);
  std::vector<CRenderStaticImage*> arrows;
  for (unsigned id : kArrowIds)
    arrows.push_back(new CRenderStaticImage(this, CLocalString(id), QStringLiteral("Welcome_arrow.png")));
  CRenderingFont* font = CHostServices::GetFont(4);
  // A row is one pixel taller than the font but at least 11: a font height of 14 gives 15, one of
  // 8 gives 11.
  const int pitch = std::max(11, CHostServices::GetFontHeight(4) + 1);
  // The heading must be in place by now: the rows start 6 px below its bottom edge, and the check
  // box is aligned to its top.
  int y = discover->GetLocalRect().bottom + 6;
  for (int i = 0; i < 9; ++i) {
    // A sample scene that is not installed greys its link, which then takes no click.
    const QString sample = SamplePath(kLinkIds[i]);
    // An empty path means the row is not a sample, so it is available without a file.
    const bool available = sample.isEmpty() || QFileInfo::exists(sample);
    auto* link =
        new CRenderText(this, CLocalString(kLinkIds[i]), font,
                        available ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorShade,
                        available ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorShade,
                        CRenderEngine::RenderTextOffset);
    link->ModifyStyle(
        available ? CRenderText::StyleTransparent | CRenderText::StyleLink : CRenderText::StyleTransparent,
        0);
    if (!available) link->EnableWindow(false);
    const QRectangle arrow = arrows[i]->GetLocalRect();
    // Arrow and link are each centred in the row: a pitch of 15 and an arrow 9 high put the arrow
    // 3 px down.
    arrows[i]->MoveWindow(kMargin, y + (pitch - arrow.Height()) / 2);
    link->MoveWindow(kMargin + arrow.Width() + 4, y + (pitch - link->GetLocalRect().Height()) / 2);
    y += pitch;
  }
  _skip = new CRenderCheckBoxData(this, CLocalString(818),
                                  CPreferences::Get()->GetPrefNode<CGeneralPreferences>(),
                                  CGeneralPreferences::__SkipWelcomeWindow);
  _skip->MoveWindow(width - kMargin - _skip->GetLocalRect().Width(), discover->GetLocalRect().top - 2);
}

// Returns an empty string only for an identifier that is no sample. The copy in the public
// documents folder wins over the shipped one; when neither exists that folder's path is still
// returned, so callers can tell a sample that is not installed from a link of another kind.
QString CWelcomeDialog::SamplePath(unsigned id) {
  for (int i = 0; i < 5; ++i) {
    if (SampleLinks[i] != id) continue;
    const QString name = QStringLiteral("Templates/") + QLatin1String(kSampleFiles[i]);
    QString folder;
    apptools::GetPublicDocumentsDirectory(folder);
    const QString user = QDir(folder).filePath(name);
    if (QFileInfo::exists(user)) return user;
    // The sample characters built with the program lie in its resource folder.
    const QString shipped = apptools::GetResourcePath(name);
    return QFileInfo::exists(shipped) ? shipped : user;
  }
  return QString();
}

// An unknown identifier gives an empty string, which the click handler takes as nothing to open.
QString CWelcomeDialog::LinkAddress(unsigned id) {
  const QString base = CWebPages::BaseAddress();
  switch (id) {
    case LinkManual:
      return base + QStringLiteral("/manual");
    case LinkTutorials:
      return base + QStringLiteral("/tutorials");
    case LinkForum:
      return base + QStringLiteral("/forum");
    case LinkHome:
      return base;
    default:
      return QString();
  }
}

void CWelcomeDialog::OnMenuButtonClicked(unsigned id) {
  const QString sample = SamplePath(id);
  if (!sample.isEmpty()) {
    // A sample scene removed since the window opened makes its greyed link do nothing.
    if (QFileInfo::exists(sample))
      if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->LoadFile(sample, false);
  } else {
    const QString address = LinkAddress(id);
    if (!address.isEmpty()) CWebPages::Open(address);
  }
  // Runs for every identifier, since those of the title buttons match neither lookup and are left
  // to the base class.
  CGenericDialog::OnMenuButtonClicked(id);
}

void CWelcomeDialog::Init() {
  CRenderDialog::Init();
  OnResize();  // puts the title buttons just made at the band's right end
}

void CWelcomeDialog::OnLoseCapture() {
  CGenericDialog::OnLoseCapture();
  // A drag ends with the loss of capture, and positions are saved per interface context; the base
  // handler runs first, then the contexts are made to agree.
  UnifyWindowPositionsInBothContexts();
}

CWelcomeDialog* OpenWelcomeDialog(CRenderControl* root) {
  if (!root) return nullptr;
  // The registration is made for CWelcomeDialog, which is what the unchecked cast relies on.
  auto* dialog = static_cast<CWelcomeDialog*>(CWelcomeDialog::DialogReg.CreateDialog(root));
  dialogcentring::CentreAndStore(dialog, true);
  dialog->SetFocus();
  // An error box that opened before the welcome window stays above it.
  CRenderMsgBox::RaiseBoxesKeptOnTop(root);
  return dialog;
}

namespace {

// The application's start-up opens the dialog on the main interface's root control.
const bool s_installed = [] {
  // The hook's argument is ignored in favour of the main root. While there is no root,
  // OpenWelcomeDialog returns null and nothing opens.
  AppShellHooks().openWelcomeDialog = [](CCustomControlGL*) {
    OpenWelcomeDialog(CHostServices::GetMainRoot());
  };
  return true;
}();

}  // namespace
