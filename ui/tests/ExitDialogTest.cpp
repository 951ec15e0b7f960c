// The quit and close confirmations on real workspace documents, the file dialogs answered by the
// test: rows of modified documents, their buttons, "Save All", "Discard All", "Cancel", and a close
// that keeps the document when its save fails.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "render/RenderEngine.h"
#include "shell/PomeliaWindow.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/CloseFileDialog.h"
#include "ui/dialogs/ExitDialog.h"
#include "ui/tests/TestFonts.h"

#include "tests/support/ActionTestSupport.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <vector>

namespace {

QStringList s_messages;
std::vector<bool> s_autosave;

class ExitDialogTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _savedHooks = WorkspaceHooks();
    s_messages.clear();
    s_autosave.clear();
    CWorkspaceHooks& hooks = WorkspaceHooks();
    hooks.showMessage = [](const QString& text) { s_messages << text; };
    hooks.enableAutosave = [](bool enable) { s_autosave.push_back(enable); };
    CHostServices::SetMainRoot(host.GetRoot());
    folder = pomtest::MakeTempFolder("exitdialog");
  }
  void TearDown() override {
    host.CloseContextMenus();
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CHostServices::SetMainRoot(nullptr);
    WorkspaceHooks() = _savedHooks;
    ActionTest::TearDown();
  }

  static CWorkspaceManager* Workspace() { return CWorkspaceManager::Get(); }
  // A change through a command, as a user edit: the document becomes modified.
  void Modify(CFileObject* document) {
    CFileObject* current = Workspace()->GetCurrentDocument();
    MakeCurrent(document);
    Run(CActionTestCreate::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(document), new CParameterDirect<QString>("Prop")));
    MakeCurrent(current);
    ASSERT_TRUE(document->IsModified());
  }
  // A document saved once under `name` in the test folder, then modified.
  CFileObject* TitledModified(const QString& name) {
    CFileObject* document = NewDocument();
    fileDialogs.files.push_back(folder + name);
    EXPECT_TRUE(Workspace()->SaveFileAs(unsigned(Workspace()->IndexOf(document))));
    EXPECT_FALSE(document->IsUntitled());
    Modify(document);
    return document;
  }
  template <class T>
  T* Open() {
    for (CRenderControl* child : host.GetRoot()->GetChildren()) {
      if (auto* dialog = dynamic_cast<T*>(child); dialog && !host.IsPendingDestruction(dialog)) return dialog;
    }
    return nullptr;
  }
  static void Press(CRenderControl* button) {
    button->OnLButtonDown(0, QPoint(), 0);
    button->OnLButtonUp(0, QPoint(), 0);  // released over it
  }
  static CRenderButtonText* Button(CRenderControl* dialog, unsigned id) {
    return static_cast<CRenderButtonText*>(dialog->GetChild(id));
  }

  TestFonts fonts;
  CControlHost host;
  QString folder;
  // The workspace's file dialogs, answered as a user would.
  pomtest::FileDialogAnswers fileDialogs;
  CWorkspaceHooks _savedHooks;
};

TEST_F(ExitDialogTest, RowsOfModifiedDocumentsAndTheirButtons) {
  // The fixture's empty document stays unmodified; one titled and one untitled document are modified.
  CFileObject* titled = TitledModified("Hero.pom");
  CFileObject* untitled = NewDocument();
  Modify(untitled);
  EXPECT_FALSE(Workspace()->Exit());
  EXPECT_EQ(s_autosave, std::vector<bool>{false});
  CExitDialog* dialog = Open<CExitDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(host.GetModalTop(), dialog);
  CExitFileListControl* list = dialog->GetList();
  list->OnRefresh();
  ASSERT_EQ(list->GetCount(), 2u);
  QString text;
  list->GetString(0, text);
  EXPECT_EQ(text, QStringLiteral("Hero.pom"));
  list->GetString(1, text);
  EXPECT_EQ(text, untitled->GetName().GetName());
  EXPECT_FALSE(list->GetSaveButtons()[0]->IsDisabled());
  EXPECT_TRUE(list->GetSaveButtons()[1]->IsDisabled());
  EXPECT_TRUE(Button(dialog, CExitDialog::SaveAllText)->IsDisabled());
  // The row buttons stand in the columns of the dialog's buttons, the names fade before them.
  EXPECT_EQ(list->GetDiscardButtons()[1]->GetLocalRect().left,
            dialog->GetDiscardAllX() - CRenderEngine::ExitDialogButtonsWidthOffset);
  EXPECT_EQ(list->GetFadeLimit(), list->GetSaveButtons()[0]->GetLocalRect().left);
  // Save As on the untitled row: once saved its row goes and "Save All" is enabled.
  fileDialogs.files.push_back(folder + "Untitled.pom");
  Press(list->GetSaveAsButtons()[1]);
  list->OnRefresh();
  EXPECT_FALSE(untitled->IsModified());
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_FALSE(Button(dialog, CExitDialog::SaveAllText)->IsDisabled());
  // Saving the last row leaves nothing: the dialog goes.
  Press(list->GetSaveButtons()[0]);
  EXPECT_FALSE(titled->IsModified());
  list->OnRefresh();
  EXPECT_EQ(Open<CExitDialog>(), nullptr);
  EXPECT_TRUE(Workspace()->Exit());
}

TEST_F(ExitDialogTest, DiscardingRowsOneByOneClosesTheMainWindowAtTheLast) {
  PomeliaWindow window(PomeliaWindow::GLHost::None);
  window.show();
  std::vector<CFileObject*> documents;
  for (int i = 0; i < 2; ++i) {
    documents.push_back(NewDocument());
    Modify(documents.back());
  }
  ASSERT_FALSE(window.close());  // the question opens, the window stays
  CExitDialog* dialog = Open<CExitDialog>();
  ASSERT_NE(dialog, nullptr);
  CExitFileListControl* list = dialog->GetList();
  list->OnRefresh();
  ASSERT_EQ(list->GetCount(), 2u);
  Press(list->GetDiscardButtons()[1]);
  list->OnRefresh();
  EXPECT_EQ(Workspace()->IndexOf(documents[1]), -1);
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(Open<CExitDialog>(), dialog);
  EXPECT_TRUE(window.isVisible());
  Press(list->GetDiscardButtons()[0]);
  list->OnRefresh();
  EXPECT_EQ(Open<CExitDialog>(), nullptr);
  EXPECT_FALSE(window.isVisible());  // closed again: nothing modified is left, the quit goes on
}

TEST_F(ExitDialogTest, DiscardAllClosesFromTheLastToTheFirst) {
  std::vector<CFileObject*> documents;
  for (int i = 0; i < 3; ++i) {
    documents.push_back(NewDocument());
    Modify(documents.back());
  }
  ASSERT_FALSE(Workspace()->Exit());
  CExitDialog* dialog = Open<CExitDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->GetList()->OnRefresh();
  ASSERT_EQ(dialog->GetList()->GetCount(), 3u);
  const size_t before = Workspace()->GetDocumentCount();
  dialog->OnMenuButtonClicked(CExitDialog::DiscardAllText);
  EXPECT_EQ(Workspace()->GetDocumentCount(), before - 3);
  for (CFileObject* document : documents) EXPECT_EQ(Workspace()->IndexOf(document), -1);
  dialog->GetList()->OnRefresh();
  EXPECT_EQ(Open<CExitDialog>(), nullptr);
  EXPECT_TRUE(Workspace()->Exit());
}

TEST_F(ExitDialogTest, CancelKeepsTheDocumentsModifiedAndAutosaveOn) {
  CFileObject* document = NewDocument();
  Modify(document);
  ASSERT_FALSE(Workspace()->Exit());
  CExitDialog* dialog = Open<CExitDialog>();
  ASSERT_NE(dialog, nullptr);
  Press(Button(dialog, CExitDialog::CancelText));
  EXPECT_EQ(Open<CExitDialog>(), nullptr);
  EXPECT_EQ(host.GetModalTop(), nullptr);
  EXPECT_TRUE(document->IsModified());
  EXPECT_GE(Workspace()->IndexOf(document), 0);
  EXPECT_EQ(s_autosave, (std::vector<bool>{false, true}));
}

TEST_F(ExitDialogTest, ClosingADocumentThatIsNotCurrent) {
  CFileObject* first = Workspace()->GetCurrentDocument();
  CFileObject* other = NewDocument();
  Modify(other);
  const unsigned index = unsigned(Workspace()->IndexOf(other));
  Workspace()->TryCloseFile(index);
  CCloseFileDialog* dialog = Open<CCloseFileDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Workspace()->GetCurrentDocument(), other);  // shown while asked
  EXPECT_EQ(dialog->GetPreviousCurrent(), first);
  Press(Button(dialog, CCloseFileDialog::DiscardText));
  EXPECT_EQ(Workspace()->IndexOf(other), -1);
  EXPECT_EQ(Workspace()->GetCurrentDocument(), first);
  EXPECT_EQ(Open<CCloseFileDialog>(), nullptr);

  // Cancel keeps the document open and current.
  CFileObject* kept = NewDocument();
  Modify(kept);
  Workspace()->TryCloseFile(unsigned(Workspace()->IndexOf(kept)));
  dialog = Open<CCloseFileDialog>();
  ASSERT_NE(dialog, nullptr);
  Press(Button(dialog, CCloseFileDialog::CancelText));
  EXPECT_GE(Workspace()->IndexOf(kept), 0);
  EXPECT_EQ(Workspace()->GetCurrentDocument(), kept);
  EXPECT_TRUE(kept->IsModified());
}

TEST_F(ExitDialogTest, AFailedOrCancelledSaveKeepsTheDocumentOpen) {
  // Untitled, the path request cancelled.
  CFileObject* untitled = NewDocument();
  Modify(untitled);
  Workspace()->TryCloseFile(unsigned(Workspace()->IndexOf(untitled)));
  CCloseFileDialog* dialog = Open<CCloseFileDialog>();
  ASSERT_NE(dialog, nullptr);
  Press(Button(dialog, CCloseFileDialog::SaveText));
  EXPECT_EQ(Open<CCloseFileDialog>(), dialog);
  EXPECT_GE(Workspace()->IndexOf(untitled), 0);
  Press(Button(dialog, CCloseFileDialog::CancelText));

  // Titled, its folder gone: the save fails, the document and the dialog stay.
  const QString sub = folder + "gone/";
  ASSERT_TRUE(QDir().mkpath(sub));
  CFileObject* titled = NewDocument();
  fileDialogs.files.push_back(sub + "Lost.pom");
  ASSERT_TRUE(Workspace()->SaveFileAs(unsigned(Workspace()->IndexOf(titled))));
  Modify(titled);
  ASSERT_TRUE(QDir(sub).removeRecursively());
  Workspace()->TryCloseFile(unsigned(Workspace()->IndexOf(titled)));
  dialog = Open<CCloseFileDialog>();
  ASSERT_NE(dialog, nullptr);
  Press(Button(dialog, CCloseFileDialog::SaveText));
  EXPECT_GE(Workspace()->IndexOf(titled), 0);
  EXPECT_TRUE(titled->IsModified());
  EXPECT_EQ(Open<CCloseFileDialog>(), dialog);

  // Saved once the folder is back: the document closes.
  ASSERT_TRUE(QDir().mkpath(sub));
  Press(Button(dialog, CCloseFileDialog::SaveText));
  EXPECT_EQ(Workspace()->IndexOf(titled), -1);
  EXPECT_EQ(Open<CCloseFileDialog>(), nullptr);
}

}  // namespace
