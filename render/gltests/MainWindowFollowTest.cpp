// The main window with its real OpenGL host and workspace: the dialog layout follows the current
// scene's interface context and the document tab the user activates, and the view background
// follows the colours preferences, each at the next frame.
#include "ui/host/CustomControlGL.h"

#include "animeditors/AnimBankDialog.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/CharacterBank.h"
#include "rig/HierarchyTree.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "shell/PomeliaWindow.h"
#include "tests/support/HostSurfaceFormat.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/controls/WorkspaceTabCtrl.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/pages/PropertiesDialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QSurfaceFormat>

#include <cmath>
#include <memory>

namespace {

class MainWindowFollow : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    _savedFormat = pomtest::UseHostSurfaceFormat();
    _window = std::make_unique<PomeliaWindow>();
    _window->init();
    _host = _window->GetGLHost();
    ASSERT_NE(_host, nullptr);
    QSignalSpy loaded(_host, &CCustomControlGL::loaded);
    _window->resize(1000, 700);
    _window->show();
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
  }
  void TearDown() override {
    if (_window) _window->deInit();
    _window.reset();
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
    QSurfaceFormat::setDefaultFormat(_savedFormat);
  }

  // A new document made current, as the "New" command does; its scene.
  static CScene* NewDocument() {
    CWorkspaceManager::Get()->NewFile();
    return CWorkspaceManager::Get()->GetCurrentScene<CScene>();
  }
  // The scene's interface context switched as the mode switch does: the member written through an
  // accessor and the command's step closed.
  static void SwitchContext(CScene* scene, uint8_t context) {
    SetMemberValue(scene, CScene::__InterfaceContextIndex, context);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Switch"), 0);
  }
  static CGenericDialog* Properties() {
    return static_cast<CGenericDialog*>(CDialogManager::Get()->FindDialog(&CPropertiesDialog::DialogReg));
  }
  static CGenericDialog* Open(CDialogRegBase& reg) {
    return static_cast<CGenericDialog*>(CDialogManager::Get()->FindDialog(&reg));
  }
  // The row the left column's first dialog is placed at: the character bank in the Rigging context
  // (0.1225 of the height), the animation bank in the Animation context (0.119167).
  int ColumnTop(int context) const {
    return int(std::trunc((context == 0 ? 0.1225f : 0.119167f) * float(_host->height())));
  }
  // Checks that the left column stands where `context` places it: its first dialog at its saved
  // row, the Tree docked below it and the properties dialog below the Tree, folded in the
  // Animation context.
  void ExpectLayoutOf(int context) {
    CGenericDialog* head = Open(context == 0 ? static_cast<CDialogRegBase&>(CCharacterBankDialog::DialogReg)
                                             : static_cast<CDialogRegBase&>(CAnimBankDialog::DialogReg));
    CGenericDialog* tree = Open(CHierarchyDialog::DialogReg);
    CGenericDialog* properties = Properties();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(head->GetLocalRect().top, ColumnTop(context));
    EXPECT_EQ(head->GetLocalRect().left, 10);
    EXPECT_EQ(tree->GetLocalRect().left, 10);
    EXPECT_EQ(properties->GetLocalRect().left, 10);
    EXPECT_GT(tree->GetLocalRect().top, head->GetLocalRect().top);
    EXPECT_GT(properties->GetLocalRect().top, tree->GetLocalRect().top);
    EXPECT_EQ(properties->IsFolded(), context == 1);
  }

  QSurfaceFormat _savedFormat;
  std::unique_ptr<PomeliaWindow> _window;
  CCustomControlGL* _host = nullptr;
};

TEST_F(MainWindowFollow, TheScenesContextSwitchPlacesTheDialogsOfThatContextAtTheNextFrame) {
  CScene* scene = NewDocument();
  ASSERT_NE(scene, nullptr);
  _host->grabFramebuffer();
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), scene);
  ExpectLayoutOf(0);
  for (uint8_t context : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(int(context));
    SwitchContext(scene, context);
    _host->grabFramebuffer();
    ExpectLayoutOf(context);
  }
}

TEST_F(MainWindowFollow, ActivatingTheOtherDocumentsTabShowsItsSceneAndItsLayout) {
  CScene* first = NewDocument();
  ASSERT_NE(first, nullptr);
  SwitchContext(first, 1);
  CScene* second = NewDocument();
  ASSERT_NE(second, nullptr);
  _host->grabFramebuffer();
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), second);
  ExpectLayoutOf(0);

  // The user clicks the first document's tab.
  auto* tabs = static_cast<CWorkspaceTabCtrl*>(_host->GetWorkspaceTabs());
  ASSERT_NE(tabs, nullptr);
  tabs->OnTabClicked(0);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), first);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentCharacter(),
            static_cast<CDataObject*>(first->GetCurrentCharacter()));
  EXPECT_TRUE(_host->NeedsRepaint());
  _host->grabFramebuffer();
  ExpectLayoutOf(1);
  // And back to the second.
  tabs->OnTabClicked(1);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), second);
  _host->grabFramebuffer();
  ExpectLayoutOf(0);
}

// Near within the dithering of the gradient.
testing::AssertionResult Near(QRgb actual, int r, int g, int b) {
  if (std::abs(qRed(actual) - r) <= 3 && std::abs(qGreen(actual) - g) <= 3 &&
      std::abs(qBlue(actual) - b) <= 3)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected about (" << r << ", " << g << ", " << b << "), got ("
                                     << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual)
                                     << ")";
}

TEST_F(MainWindowFollow, EachBackgroundColourChangedInThePreferencesShowsInTheNextFrame) {
  ASSERT_NE(NewDocument(), nullptr);
  // A point of the views that no dialog covers (left of the Spinner), half-way down: the middle of
  // the gradient.
  QImage frame = _host->grabFramebuffer();
  const QPoint point(frame.width() / 3, frame.height() / 2);
  const float t = float(point.y()) / float(frame.height() - 1);
  auto mix = [t](int top, int bottom) { return int(std::lround(top + (bottom - top) * t)); };
  EXPECT_TRUE(Near(frame.pixel(point), mix(68, 25), mix(68, 29), mix(89, 51)));

  CColorsPreferences* colors = CPreferences::Get()->GetPrefNode<CColorsPreferences>();
  ASSERT_NE(colors, nullptr);
  // As the colour box writes the colour it was given.
  SetMemberValue(colors, CColorsPreferences::__FirstColorGradient, RGBAi{250, 10, 10, 255});
  EXPECT_TRUE(_host->NeedsRepaint());
  frame = _host->grabFramebuffer();
  EXPECT_TRUE(Near(frame.pixel(point), mix(250, 25), mix(10, 29), mix(10, 51)));
  SetMemberValue(colors, CColorsPreferences::__SecondColorGradient, RGBAi{10, 250, 10, 255});
  EXPECT_TRUE(_host->NeedsRepaint());
  frame = _host->grabFramebuffer();
  EXPECT_TRUE(Near(frame.pixel(point), mix(250, 10), mix(10, 250), mix(10, 10)));
}

// The dialog manager outlives the main window (tests, a window made again): it must not keep
// placing dialogs under the root of a host that is gone.
TEST_F(MainWindowFollow, TheDialogManagerForgetsTheRootOfAHostThatIsGone) {
  CDialogManager* dialogs = CDialogManager::Get();
  ASSERT_NE(dialogs->GetRoot(), nullptr);
  _window->deInit();
  _window.reset();
  EXPECT_EQ(dialogs->GetRoot(), nullptr);
}

}  // namespace
