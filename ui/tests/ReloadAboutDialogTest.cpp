// The reload question on real workspace documents (opening a modified open scene again asks it;
// "Cancel" keeps the document, "Reload" replaces it by the file), its layout with a path too long
// for one line, and the About window: its version text, its single instance and its close button.
#include "app/actions/ParamList.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/VersionNumber.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/ReloadFileDialog.h"
#include "ui/tests/TestFonts.h"

#include "tests/support/ActionTestSupport.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Drives the reload question and the About window through the real workspace and dialog manager,
// sending button presses straight to the controls. The fixture points the main root, the client
// rectangle and the workspace hooks at the test. For the reload question a document is saved,
// changed and loaded again from its path, then the dialog is looked up under the root and
// answered. Destruction is deferred: a dismissed window goes only when host.DestroyControls runs,
// so the tests call it before checking that a dialog is gone. TearDown clears the windows before
// the services they use.
class ReloadAboutDialogTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // Taken after the base set-up and before the change below, so TearDown puts back exactly what
    // was there.
    _savedHooks = WorkspaceHooks();
    // The test's documents hold their "Stage" as their scene, so that the workspace loads them.
    WorkspaceHooks().isScene = [](const CDataObject* object) {
      return object && object->GetName().GetName() == QLatin1String("Stage");
    };
    CHostServices::SetMainRoot(host.GetRoot());
    CHostServices::SetClientRect(QRectangle(0, 0, 799, 599));
    folder = pomtest::MakeTempFolder("reloaddialog");
  }
  void TearDown() override {
    host.CloseContextMenus();
    // Walks a copy, since destroying a window may change the root's own list. DestroyControls then
    // carries out the pending destructions while the main root is still set.
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CHostServices::SetMainRoot(nullptr);
    CDialogManager::Release();
    WorkspaceHooks() = _savedHooks;
    ActionTest::TearDown();
  }

  static CWorkspaceManager* Workspace() { return CWorkspaceManager::Get(); }
  // A document saved under `name` in the test folder, then given a child "Prop" by a command.
  CFileObject* SavedThenModified(const QString& name) {
    CFileObject* document = NewDocument();
    MakeNode(QStringLiteral("Stage"), document);
    // Queues the answer the save dialog will give, so it must come before SaveFileAs. The command
    // that adds Prop follows the save, which leaves Prop in memory but not in the file.
    fileDialogs.files.push_back(folder + name);
    EXPECT_TRUE(Workspace()->SaveFileAs(unsigned(Workspace()->IndexOf(document))));
    Run(CActionTestCreate::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(document), new CParameterDirect<QString>("Prop")));
    EXPECT_TRUE(document->IsModified());
    return document;
  }
  static bool HasChild(CFileObject* document, const char* name) {
    for (CDataObject* child : document->GetChildren())
      if (child->GetName().GetName() == QLatin1String(name)) return true;
    return false;
  }
  // Null when no reload question is open; one already dismissed but not yet destroyed does not
  // count.
  CReloadFileDialog* OpenReload() {
    for (CRenderControl* child : host.GetRoot()->GetChildren())
      if (auto* dialog = dynamic_cast<CReloadFileDialog*>(child);
          dialog && !host.IsPendingDestruction(dialog))
        return dialog;
    return nullptr;
  }
  // A click needs both halves, since the button acts on the release. The button must not be null.
  static void Press(CRenderControl* button) {
    button->OnLButtonDown(0, QPoint(), 0);
    button->OnLButtonUp(0, QPoint(), 0);
  }

  TestFonts fonts;
  CControlHost host;
  QString folder;
  pomtest::FileDialogAnswers fileDialogs;
  CWorkspaceHooks _savedHooks;
};

TEST_F(ReloadAboutDialogTest, OpeningAModifiedOpenSceneAsksAndEachAnswerDoesItsPart) {
  struct Case {
    unsigned button;
    bool replaced;
  };
  const Case cases[] = {{CReloadFileDialog::CancelText, false}, {CReloadFileDialog::ReloadText, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // One file for each answer, so the second case does not meet the document the first left open
    // and modified.
    const QString path = folder + QStringLiteral("Hero%1.pom").arg(c.button);
    CFileObject* document = SavedThenModified(QStringLiteral("Hero%1.pom").arg(c.button));
    // Comes back with the open document at once; the answer is given later, through the dialog.
    EXPECT_EQ(Workspace()->LoadFile(path, false), document);
    CReloadFileDialog* dialog = OpenReload();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host.GetModalTop(), dialog);
    EXPECT_EQ(dialog->GetMessage(), QStringLiteral("You are about to reload \"%1\".").arg(path));
    Press(dialog->GetChild(c.button));
    host.DestroyControls();
    EXPECT_EQ(OpenReload(), nullptr);
    EXPECT_EQ(host.GetModalTop(), nullptr);
    // Fetched again, because after Reload the old document pointer may no longer be valid. Prop
    // tells the two apart: it is there after Cancel and gone once the file is read back.
    CFileObject* current = Workspace()->GetCurrentDocument();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetName().GetName(), path);
    EXPECT_EQ(HasChild(current, "Prop"), !c.replaced);
    EXPECT_EQ(current->IsModified(), !c.replaced);
  }
}

TEST_F(ReloadAboutDialogTest, ButtonsReloadLeftCancelRightAndALongPathWidensTheBox) {
  const int line = CHostServices::GetFontHeight(3);
  const QRectangle client = CHostServices::GetClientRect();
  CRenderingFont* font = CHostServices::GetFont(3);
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* name;
    QString path;
  };
  // The space is where the long path can break: 400 characters before it, 60 and the file name
  // after.
  const Case cases[] = {{"short", QStringLiteral("/a.pom")},
                        {"long", QStringLiteral("/") + QString(400, QChar('d')) + QStringLiteral(" ") +
                                     QString(60, QChar('e')) + QStringLiteral("/scene.pom")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = new CReloadFileDialog(host.GetRoot(), c.path);
    const QRectangle box = dialog->GetLocalRect();
    CRenderControl* reload = dialog->GetChild(CReloadFileDialog::ReloadText);
    CRenderControl* cancel = dialog->GetChild(CReloadFileDialog::CancelText);
    const int w = dialog->GetButtonWidth();
    EXPECT_EQ(reload->GetLocalRect().Width(), w);
    EXPECT_EQ(cancel->GetLocalRect().Width(), w);
    EXPECT_LT(reload->GetLocalRect().right, cancel->GetLocalRect().left) << "Reload on the left";
    EXPECT_EQ(reload->GetLocalRect().top, cancel->GetLocalRect().top);
    // Right and bottom are inclusive, so -1 makes an empty rectangle for the call to fill.
    QRectangle text(0, 0, -1, -1);
    font->ComputeFormattedTextBox(dialog->GetMessage(), static_cast<unsigned>(client.Width()), text);
    // The wider of two needs wins: both buttons with their offset, or the text with one line
    // height on each side. With a line of 16, a 700 px text asks for 732.
    EXPECT_EQ(box.Width(), std::max(2 * w + CRenderEngine::CloseFileWidthOffset, text.Width() + 2 * line));
    EXPECT_EQ(box.left, (client.Width() - box.Width()) / 2);
    if (std::string(c.name) == "long") {
      EXPECT_GT(text.Height(), line) << "the path wraps";
      EXPECT_EQ(box.Width(), text.Width() + 2 * line) << "the box takes the wrapped text's width";
    }
    dialog->DestroyWindow();
    host.DestroyControls();
  }
}

TEST_F(ReloadAboutDialogTest, VersionTexts) {
  struct Case {
    VersionNumber version;
    const char* text;
  };
  // A first number of -1 reads as Beta, while 0 stays a number. The fifth field is not part of the
  // text.
  const Case cases[] = {{VersionNumber{20, 3, 13, 0, 0}, "Version: 20.3.13.0"},
                        {VersionNumber{-1, 3, 2, 7, 0}, "Version: Beta.3.2.7"},
                        {VersionNumber{0, 10, 0, 30, 0}, "Version: 0.10.0.30"}};
  for (const Case& c : cases) EXPECT_EQ(CRenderVersionNumber::TextFor(c.version), QLatin1String(c.text));
}

TEST_F(ReloadAboutDialogTest, AboutOpensOnceCentredAndItsCloseButtonEndsIt) {
  CDialogManager& dialogs = *CDialogManager::Get();
  CAboutDialog* about = OpenAboutDialog(host.GetRoot());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(OpenAboutDialog(host.GetRoot()), about) << "a second request finds the open one";
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle rect = about->GetLocalRect();
  EXPECT_EQ(rect.Width(), CRenderEngine::AboutWindowWidth);
  EXPECT_EQ(rect.left, (client.Width() - rect.Width()) / 2);
  EXPECT_EQ(rect.top, (client.Height() - rect.Height()) / 2);
  auto* version = dynamic_cast<CRenderVersionNumber*>(about->GetChild(CAboutDialog::VersionText));
  ASSERT_NE(version, nullptr);
  QString text;
  version->GetText(text);
  EXPECT_EQ(text, QStringLiteral("Version: 20.3.13.0"));
  const RGBAi colour = version->GetCurrentColor();
  EXPECT_EQ((std::array<int, 4>{colour.r, colour.g, colour.b, colour.a}),
            (std::array<int, 4>{242, 66, 53, 255}));
  EXPECT_NE(about->GetChild(CAboutDialog::EigenLinkText), nullptr);
  // Hands the dialog the id its close button would report, without mouse events. The manager is
  // asked about the window only after DestroyControls has run.
  about->OnMenuButtonClicked(CAboutDialog::CloseText);
  host.DestroyControls();
  EXPECT_EQ(dialogs.FindDialog(&CAboutDialog::DialogReg), nullptr);
}

}  // namespace
