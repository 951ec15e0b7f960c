/*
 * Exercises the window's handling of dragged, dropped and handed-over files, of closing, and of
 * audio texture requests made on another thread. The fixture replaces callbacks of the workspace
 * and the shell with lambdas that write to static members, so a test acts on a window and then
 * reads what reached those callbacks. The callback tables are global and outlive a test; SetUp
 * therefore clears the records and TearDown restores the tables. No scene is loaded, because the
 * load request ends in a lambda that only records it.
 */
#include "app/shell/PomeliaWindow.h"

#include "app/shell/AppShellHooks.h"
#include "app/shell/internal/ShellWorkspace.h"
#include "app/text/LocalString.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <thread>
#include <utility>
#include <vector>

namespace {

// Drag and drop events are handed to the window's handlers directly: Qt's own delivery of a drop
// needs a drag in progress.
class DropWindow : public PomeliaWindow {
 public:
  using PomeliaWindow::dragEnterEvent;
  using PomeliaWindow::dropEvent;
};

// Records what the window asks of the workspace and of the message boxes.
class PomeliaWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    s_opened.clear();
    s_messages.clear();
    s_exitAnswer = true;
    ShellWorkspace().choseLoadOrImport = [](const QString& path, const QString& suffix) {
      s_opened.emplace_back(path, suffix);
    };
    // The answer is read when the window asks, so a test can change s_exitAnswer between two
    // attempts to close without installing the callback again.
    ShellWorkspace().exit = [] { return s_exitAnswer; };
    // The expectations sit inside the callback, so a message box with other flags, caption or
    // modality fails the test that raised it even when its text is right.
    AppShellHooks().showMessageBox = [](const QString& text, unsigned flags, uint32_t okCaption, bool modal) {
      EXPECT_EQ(flags, 1u);
      EXPECT_EQ(okCaption, 0u);
      EXPECT_TRUE(modal);
      s_messages.push_back(text);
    };
    _folder = pomtest::MakeTempFolder("drops");
  }
  void TearDown() override {
    ResetShellWorkspace();
    // Assigning a fresh table also drops callbacks that a single test installed, such as
    // computeAudioTexture.
    AppShellHooks() = CAppShellHooks();
  }

  // Opening for writing is enough to create the empty file, and the QFile destructor closes it.
  // The name is appended to _folder without a separator.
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
    // The event keeps only a raw pointer to the data, so the data is declared first and destroyed
    // last.
    std::unique_ptr<QMimeData> data(Urls(paths));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Clears the accept flag, so that a true result can only come from the handler.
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
  static std::vector<std::pair<QString, QString>> s_opened;
  static std::vector<QString> s_messages;
  static bool s_exitAnswer;
};

std::vector<std::pair<QString, QString>> PomeliaWindowTest::s_opened;
std::vector<QString> PomeliaWindowTest::s_messages;
bool PomeliaWindowTest::s_exitAnswer = true;

// Model files are counted, not entries: one .fbx beside a .txt passes, two .fbx files do not. The
// suffix is compared without regard to case, and "/m/pom" fails because it has no dot.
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

// A drop is stricter than a drag. A model together with notes.txt is accepted while dragging, yet
// dropping such a pair opens nothing and shows the message, as does a drop without files.
TEST_F(PomeliaWindowTest, ADropOpensOneExistingFileAndRefusesSeveral) {
  DropWindow window;
  const QString scene = MakeFile("Scene.POM");
  const QString model = MakeFile("model.fbx");

  Drop(window, {scene});
  ASSERT_EQ(s_opened.size(), 1u);
  EXPECT_EQ(s_opened[0].first, scene);
  EXPECT_EQ(s_opened[0].second, "POM") << "the suffix goes to the workspace unchanged";

  s_opened.clear();
  Drop(window, {_folder + "vanished.fbx"});
  Drop(window, {_folder});  // a folder is not opened either
  EXPECT_TRUE(s_opened.empty());
  EXPECT_TRUE(s_messages.empty()) << "a missing file is ignored silently";

  Drop(window, {model, MakeFile("notes.txt")});
  Drop(window, {});
  EXPECT_TRUE(s_opened.empty());
  ASSERT_EQ(s_messages.size(), 2u);
  // Checked against both the string table and the literal, which ties number 364 to its English
  // text.
  EXPECT_EQ(s_messages[0], QString(CLocalString(364)));
  EXPECT_EQ(s_messages[0], "Please open one file at once.");
}

TEST_F(PomeliaWindowTest, LoadFileAndHandOverPassTheSuffixAndSkipEmptyPaths) {
  PomeliaWindow window;
  window.loadFile("");
  EXPECT_TRUE(s_opened.empty());
  // No file is created at this path and the request must still arrive: unlike a drop, a hand-over
  // does not depend on the file being there.
  window.slotHandleAppOpenMessage("/m/model.obj");
  ASSERT_EQ(s_opened.size(), 1u);
  EXPECT_EQ(s_opened[0].second, "obj");
}

TEST_F(PomeliaWindowTest, ClosingFollowsTheWorkspaceAnswer) {
  PomeliaWindow window;
  window.show();
  s_exitAnswer = false;
  // QWidget::close returns false when the close event is ignored, and the window then stays
  // visible and can be closed later.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  s_exitAnswer = true;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(PomeliaWindowTest, SizeAndRequestsFromOtherThreads) {
  PomeliaWindow window;
  EXPECT_EQ(window.minimumSize(), QSize(600, 400));
  EXPECT_TRUE(window.acceptDrops());
  EXPECT_EQ(window.GetGLHost(), nullptr) << "no host without the render subsystem";

  // Static so that the lambda reaches it without a capture, and reset because a static keeps its
  // value when the test is repeated in one process.
  static int computed = 0;
  computed = 0;
  AppShellHooks().computeAudioTexture = [](CAudioEntry*) { ++computed; };
  // Merely a non-null address that the window has to pass on unread; there is no audio entry
  // behind it.
  auto* entry = reinterpret_cast<CAudioEntry*>(&computed);

  // On the GUI thread nothing is queued: the caller computes the texture itself.
  EXPECT_FALSE(window.RequestComputeAudioTextureFromThread(entry));
  // Runs whatever might have been posted, so the zero below shows that no request was waiting.
  QCoreApplication::processEvents();
  EXPECT_EQ(computed, 0);

  // From a worker the request is queued and served on the GUI thread.
  bool queued = false;
  // A std::thread, whose join race checkers see (Qt's own thread hand-offs are invisible to them).
  std::thread worker([&] { queued = window.RequestComputeAudioTextureFromThread(entry); });
  // The join has to come before the read of `queued`: it makes the worker's write visible here.
  worker.join();
  EXPECT_TRUE(queued);
  EXPECT_EQ(computed, 0) << "not served on the worker";
  QCoreApplication::processEvents();
  EXPECT_EQ(computed, 1);
}

}  // namespace
