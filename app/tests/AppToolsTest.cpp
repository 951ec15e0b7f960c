/*
 * Checks where the application's folder functions point, that they create missing folders, and
 * which warnings they give when a folder is blocked or absent. The tests redirect the home and XDG
 * variables to temporary folders before asking Qt for a location, so expected and actual paths
 * come from the same environment. MessageCapture collects the warnings during a block, and the
 * tests compare them or require that there are none.
 */
#include "app/services/AppTools.h"

#include "app/services/internal/ResourcePath.h"
#include "tests/support/EnvOverride.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>


namespace {

using pomtest::EnvOverride;

// Collects the Qt debug-stream messages written while it lives.
class MessageCapture {
 public:
  // The list is shared by all captures, so a nested capture would clear what the outer one has
  // collected.
  MessageCapture() {
    Messages().clear();
    _previous = qInstallMessageHandler(&MessageCapture::Handle);
  }
  ~MessageCapture() { qInstallMessageHandler(_previous); }
  const QStringList& Get() const { return Messages(); }

 private:
  // Qt's message handler is a plain function pointer without a context argument, so the messages
  // go to static storage.
  static QStringList& Messages() {
    static QStringList messages;
    return messages;
  }
  // Messages are kept here and not passed on to the previous handler.
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) { Messages() << message; }
  QtMessageHandler _previous;
};

// QStandardPaths gives folders without a trailing separator, while the functions under test add
// one.
QString Slash(const QString& folder) {
  return folder.endsWith('/') ? folder : folder + '/';
}

// Every writable folder function in a fresh home: the folder exists, the path is absolute and ends
// with a separator, and its last component is the expected name.
TEST(AppToolsTest, WritableFoldersAreCreatedWithTrailingSeparator) {
  const QString home = pomtest::MakeTempFolder("folders");
  EnvOverride homeVar("HOME", home);
  EnvOverride dataVar("XDG_DATA_HOME", home + "not/yet/share");  // missing parents
  // On Linux Qt reads the documents folder from user-dirs.dirs in the configuration folder and
  // falls back to one under HOME, so both variables are redirected.
  EnvOverride configVar("XDG_CONFIG_HOME", home + ".config");
  const QString appData = Slash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  const QString documents = Slash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // Confirms that the redirection took effect before anything is created, and that the data folder
  // really starts out missing.
  ASSERT_TRUE(appData.startsWith(home + "not/yet/share/"));
  ASSERT_FALSE(QFileInfo::exists(appData));

  struct Case {
    void (*get)(QString&);
    QString expected;
  };
  // The order matters: the first entry has to create the whole chain of parents, which the later
  // entries then find in place.
  const Case cases[] = {
      {apptools::GetAppDataTempDirectory, appData + "pomelia/Temp/"},  // before the data folder exists
      {apptools::GetAppDataDirectory, appData + "pomelia/"},
      {apptools::GetAppDataCrashDirectory, appData + "pomelia/Breakpad/"},
      {apptools::GetDocumentsDirectory, documents + "pomelia/"},
      {apptools::GetPublicDocumentsDirectory, documents + "pomelia/"},
      {apptools::GetDazToPomeliaDirectory, documents + "DazToPomelia/"},
  };
  MessageCapture messages;
  for (const Case& c : cases) {
    // The initial text shows that the function replaces the string and does not append to it.
    QString path = "unchanged";
    c.get(path);
    EXPECT_EQ(path, c.expected);
    EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    // A second call finds the existing folder.
    QString again;
    c.get(again);
    EXPECT_EQ(again, path);
  }
  EXPECT_TRUE(messages.Get().isEmpty()) << messages.Get().join('\n').toStdString();
}

TEST(AppToolsTest, FolderBlockedByAFileWarnsAndGivesTheLocation) {
  const QString home = pomtest::MakeTempFolder("blocked");
  EnvOverride homeVar("HOME", home);
  EnvOverride configVar("XDG_CONFIG_HOME", home + ".config");
  const QString documents = Slash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // The parent has to exist so that the last component is the one thing that fails.
  ASSERT_TRUE(QDir().mkpath(documents));
  QFile blocker(documents + "pomelia");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  MessageCapture messages;
  QString path;
  apptools::GetDocumentsDirectory(path);
  // The result falls back to the parent folder, still with its separator.
  EXPECT_EQ(path, documents);
  // A fatal check, because the next lines index the first message.
  ASSERT_EQ(messages.Get().size(), 1);
  EXPECT_TRUE(messages.Get()[0].startsWith("Cannot go into")) << messages.Get()[0].toStdString();
  EXPECT_TRUE(messages.Get()[0].contains("\"pomelia\""));
  EXPECT_TRUE(QFileInfo(documents + "pomelia").isFile());  // the file is left alone
}

TEST(AppToolsTest, EnsureDirectoryCreatesNestedFolders) {
  const QString base = pomtest::MakeTempFolder("ensure");
  QDir dir(base);
  // The call also moves dir into the new folder, which the next check reads back.
  EnsureDirectory(dir, "a/b/c");
  EXPECT_EQ(Slash(dir.absolutePath()), base + "a/b/c/");
  EXPECT_TRUE(dir.exists());
}

TEST(AppToolsTest, ExecutableAndResourceFolders) {
  const QString exe = apptools::GetExePath();
  EXPECT_EQ(exe, QCoreApplication::applicationDirPath() + "/");

  // The build lays out <build>/Resources/Resource beside <build>/bin.
  MessageCapture messages;
  const QString font = apptools::GetResourcePath("DejaVuSans.ttf");
  // cleanPath folds the step up: "/b/bin/../Resources" becomes "/b/Resources".
  EXPECT_EQ(font, QDir::cleanPath(exe + "../Resources/Resource/DejaVuSans.ttf"));
  EXPECT_TRUE(QFileInfo(font).isFile()) << font.toStdString();
  EXPECT_TRUE(messages.Get().isEmpty());
}

// Builds the layout one level at a time. Each missing level gives its own warning, outer one
// first, and the path stays at the deepest level found: the parent of bin, then Resources, then
// Resources/Resource. Each block has its own capture, so its list starts empty.
TEST(AppToolsTest, MissingResourceFoldersWarnAndFallBack) {
  const QString base = pomtest::MakeTempFolder("layout");
  ASSERT_TRUE(QDir().mkpath(base + "bin"));
  {
    MessageCapture messages;
    EXPECT_EQ(ResourcePathBeside(base + "bin", "Pic.png"), base + "Pic.png");
    EXPECT_EQ(messages.Get(), QStringList({"Resources directory not found", "Resource directory not found"}));
  }
  ASSERT_TRUE(QDir().mkpath(base + "Resources"));
  {
    MessageCapture messages;
    EXPECT_EQ(ResourcePathBeside(base + "bin", "Pic.png"), base + "Resources/Pic.png");
    EXPECT_EQ(messages.Get(), QStringList({"Resource directory not found"}));
  }
  ASSERT_TRUE(QDir().mkpath(base + "Resources/Resource"));
  {
    MessageCapture messages;
    EXPECT_EQ(ResourcePathBeside(base + "bin", "Pic.png"), base + "Resources/Resource/Pic.png");
    EXPECT_TRUE(messages.Get().isEmpty());
  }
}

}  // namespace
