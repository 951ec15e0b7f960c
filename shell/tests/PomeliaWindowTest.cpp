#include "shell/PomeliaWindow.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/AppShellHooks.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"

#include "tests/support/ActionTestSupport.h"
#include "tests/support/ShownMessageBoxes.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <thread>
#include <vector>

namespace {

// Drag and drop events are handed to the window's handlers directly: Qt's own delivery of a drop
// needs a drag in progress.
class DropWindow : public PomeliaWindow {
 public:
  using PomeliaWindow::dragEnterEvent;
  using PomeliaWindow::dropEvent;
};

// Records what the workspace and the window show: the files handed to the workspace are empty or
// missing, so a document file gives its failure box and a model file the import's reading line.
class PomeliaWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    s_failedLoads.clear();
    s_exitDialogs = 0;
    _savedWorkspaceHooks = WorkspaceHooks();
    _savedShellHooks = AppShellHooks();
    WorkspaceHooks().showMessage = [](const QString& text) {
      s_failedLoads.push_back(text.section('\n', 0, 0));
    };
    WorkspaceHooks().openExitDialog = [] { ++s_exitDialogs; };
    _folder = pomtest::MakeTempFolder("drops");
  }
  void TearDown() override {
    pomtest::ReleaseWorkspace();
    WorkspaceHooks() = _savedWorkspaceHooks;
    AppShellHooks() = _savedShellHooks;
    EXPECT_TRUE(pomtest::TakeShownMessageBoxes().empty()) << "a message box the test did not check";
  }

  static QString FailedLoad(const QString& path) { return "Pomelia was unable to open " + path + " file."; }
  // The import's first log line for a model file.
  static QString Import(const QString& path) {
    return CLogProgressManager::FormatLine(QString(CLocalString(972)).arg(path),
                                           CLogProgressManager::LogInformation);
  }
  // The import lines of the log, one per model file handed to the workspace.
  static std::vector<QString> Imports() {
    std::vector<QString> imports;
    if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
      for (const QString& line : log->GetMessages())
        if (line.contains("Reading file")) imports.push_back(line);
    return imports;
  }

  QString MakeFile(const QString& name) {
    QFile file(_folder + name);
    file.open(QIODevice::WriteOnly);
    return _folder + name;
  }

  static QMimeData* Urls(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
  }

  static bool DragAccepted(DropWindow& window, const QStringList& paths) {
    std::unique_ptr<QMimeData> data(Urls(paths));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    window.dragEnterEvent(&event);
    return event.isAccepted();
  }

  static void Drop(DropWindow& window, const QStringList& paths) {
    std::unique_ptr<QMimeData> data(Urls(paths));
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    window.dropEvent(&event);
  }

  QString _folder;
  CWorkspaceHooks _savedWorkspaceHooks;
  CAppShellHooks _savedShellHooks;
  static std::vector<QString> s_failedLoads;
  static int s_exitDialogs;
};

std::vector<QString> PomeliaWindowTest::s_failedLoads;
int PomeliaWindowTest::s_exitDialogs = 0;

TEST_F(PomeliaWindowTest, ADragIsAcceptedWhenExactlyOneLocalFileHasAModelSuffix) {
  DropWindow window;
  struct Case {
    QStringList paths;
    bool accepted;
  };
  const Case cases[] = {
      {{"/m/scene.POM"}, true},
      {{"/m/a.fbx"}, true},
      {{"/m/a.Obj"}, true},
      {{"/m/a.dae"}, true},
      {{"/m/a.bvh"}, true},
      {{"/m/notes.txt"}, false},
      {{"/m/pom"}, false},
      {{"/m/a.fbx", "/m/notes.txt"}, true},  // others do not prevent acceptance
      {{"/m/a.fbx", "/m/b.fbx"}, false},
      {{"https://example.invalid/a.fbx"}, false},  // not a local file
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.join(", ").toStdString());
    EXPECT_EQ(DragAccepted(window, c.paths), c.accepted);
  }
}

TEST_F(PomeliaWindowTest, ADropOpensOneExistingFileAndRefusesSeveral) {
  DropWindow window;
  const QString scene = MakeFile("Scene.POM");
  const QString model = MakeFile("model.fbx");

  // A suffix in capitals still makes a document file: the workspace loads it (and, the file being
  // empty, says it could not).
  Drop(window, {scene});
  EXPECT_EQ(s_failedLoads, std::vector<QString>{FailedLoad(scene)});
  EXPECT_TRUE(Imports().empty());

  s_failedLoads.clear();
  Drop(window, {_folder + "vanished.fbx"});
  Drop(window, {_folder});  // a folder is not opened either
  EXPECT_TRUE(s_failedLoads.empty());
  EXPECT_TRUE(Imports().empty());
  EXPECT_TRUE(pomtest::TakeShownMessageBoxes().empty()) << "a missing file is ignored silently";

  Drop(window, {model, MakeFile("notes.txt")});
  Drop(window, {});
  EXPECT_TRUE(s_failedLoads.empty());
  EXPECT_TRUE(Imports().empty());
  const std::vector<QString> messages = pomtest::TakeShownMessageBoxes();
  EXPECT_EQ(messages, std::vector<QString>(2, "Please open one file at once."));
  EXPECT_EQ(QString(CLocalString(364)), "Please open one file at once.");

  Drop(window, {model});
  EXPECT_EQ(Imports(), std::vector<QString>{Import(model)});
}

TEST_F(PomeliaWindowTest, LoadFileAndHandOverPassTheSuffixAndSkipEmptyPaths) {
  PomeliaWindow window;
  window.loadFile("");
  EXPECT_TRUE(s_failedLoads.empty());
  EXPECT_TRUE(Imports().empty());
  window.slotHandleAppOpenMessage("/m/model.obj");
  EXPECT_EQ(Imports(), std::vector<QString>{Import("/m/model.obj")});
  window.slotHandleAppOpenMessage("/m/scene.pom");
  EXPECT_EQ(s_failedLoads, std::vector<QString>{FailedLoad("/m/scene.pom")});
}

TEST_F(PomeliaWindowTest, ClosingFollowsTheWorkspaceAnswer) {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  workspace->NewFile();
  PomeliaWindow window;
  window.show();

  // A modified document: the workspace asks first, and the window stays.
  CFileObject* document = workspace->GetCurrentDocument();
  CUserActionManager::Get()->ExecuteAction(
      CActionTestCreate::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(document->GetScene()),
                 new CParameterDirect<QString>("Prop")),
      nullptr);
  CUserActionManager::Get()->AfterMessage();
  ASSERT_TRUE(document->IsModified());
  EXPECT_FALSE(window.close());
  EXPECT_EQ(s_exitDialogs, 1);
  EXPECT_TRUE(window.isVisible());

  // Nothing modified: the window closes without a question.
  workspace->ExitDiscardAll();
  EXPECT_TRUE(window.close());
  EXPECT_EQ(s_exitDialogs, 1);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(PomeliaWindowTest, SizeAndRequestsFromOtherThreads) {
  PomeliaWindow window(PomeliaWindow::GLHost::None);
  EXPECT_EQ(window.minimumSize(), QSize(600, 400));
  EXPECT_TRUE(window.acceptDrops());
  window.init();
  EXPECT_EQ(window.GetGLHost(), nullptr) << "a window made without a host never makes one";
  EXPECT_EQ(window.centralWidget(), nullptr);
  // Without a host the host's requests are served as nothing.
  window.PostInit();
  window.SetTimer(nullptr, 10);
  window.SendFakeMouseMove();
  window.RequestCursorRefresh();
  QCoreApplication::processEvents();

  static int computed = 0;
  computed = 0;
  AppShellHooks().computeAudioTexture = [](CAudioEntry*) { ++computed; };
  auto* entry = reinterpret_cast<CAudioEntry*>(&computed);

  // On the GUI thread nothing is queued: the caller computes the texture itself.
  EXPECT_FALSE(window.RequestComputeAudioTextureFromThread(entry));
  QCoreApplication::processEvents();
  EXPECT_EQ(computed, 0);

  // From a worker the request is queued and served on the GUI thread.
  bool queued = false;
  // A std::thread, whose join race checkers see (Qt's own thread hand-offs are invisible to them).
  std::thread worker([&] { queued = window.RequestComputeAudioTextureFromThread(entry); });
  worker.join();
  EXPECT_TRUE(queued);
  EXPECT_EQ(computed, 0) << "not served on the worker";
  QCoreApplication::processEvents();
  EXPECT_EQ(computed, 1);
}

}  // namespace
