// The online services in the running program: the data-protection page of the preferences window
// (compared with its golden picture) whose check box lets the analytics hits out, the machine
// description the start wrote beside the crash archive, and a crash of the program in a child
// process, which leaves the archive with the stack text and a copy of every open document, and
// whose next start reports the crash once.
#include "shell/tests/program/UserSession.h"

#include "app/preferences/Preferences.h"
#include "app/services/AppTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "online/CustomGoogleAnalytics.h"
#include "online/DataProtectionPreferences.h"
#include "online/RenderTextPrivacyPolicyHyperlink.h"
#include "shell/tests/program/CrashChild.h"
#include "tests/support/LocalCollector.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/WebPages.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <map>

namespace {

using pomtest::LocalCollector;
using pomtest::TestCertificates;

// Integer halves round down, so a rectangle from 10 to 21 gives 15. Callers pass window
// rectangles, which makes the result a point that Click takes as it is.
QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// The exit code stays -1 when the program never started, so a check for 0 also catches a tool that
// is not installed.
struct Output {
  int exitCode = -1;
  QString text;
};

// Runs a system tool and blocks until it is done. The arguments go to the program directly, with
// no shell to split or expand them, and only standard output is returned. A tool that does not
// start within 20 seconds gives empty text, which then fails the caller's comparison.
Output RunPeer(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  Output out;
  if (!process.waitForStarted(20000)) return out;
  process.waitForFinished(120000);
  out.exitCode = process.exitCode();
  out.text = QString::fromUtf8(process.readAllStandardOutput());
  return out;
}

// The value after `label` on the first line of `text` that holds it, trimmed.
QString After(const QString& text, const QString& label) {
  // The label may stand anywhere in a line and the first match wins, so "model name" in a listing
  // with one block per processor gives the first processor's. "MemTotal:   16316412 kB" with the
  // label "MemTotal:" gives "16316412 kB". No match gives an empty string.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const int at = line.indexOf(label);
    if (at >= 0) return line.mid(at + label.size()).trimmed();
  }
  return QString();
}

// Takes the addresses the program hands to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Qt keeps one handler per scheme for the whole process and calls it by the method name given
  // here, so Open has to stay a slot under that name. The destructor must take the handler back,
  // or Qt would be left pointing at a dead object.
  UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
  QStringList opened;
 public slots:
  void Open(const QUrl& url) { opened << url.toString(); }
};

// Fixture for tests that change consents and the collector address. Both outlive a single test, so
// they are put back after each one.
class OnlineSession : public UserSession {
 protected:
  // The consents are withdrawn before the base class tears the session down, while the preference
  // node can still be found; without a node there is nothing to reset.
  void TearDown() override {
    if (CDataProtectionPreferences* node = CDataProtectionPreferences::Find()) {
      SetMemberValue(node, CDataProtectionPreferences::__GoogleAnalyticsUserConsent, false);
      SetMemberValue(node, CDataProtectionPreferences::__CrashFolderUserConsent, false);
    }
    // A test's collector ends with the test, but the stored setting does not. Pointing it at the
    // local machine keeps later hits from going to a real service.
    QSettings().setValue(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey),
                         QStringLiteral("https://127.0.0.1:9/collect"));
    UserSession::TearDown();
  }

  // The point of `node`'s row in the navigation column of the preferences window, found by picking
  // down the column (row r is the column's client part 1 + 2r); (-1, -1) when it shows none.
  QPoint NavigationRowOf(CPreferencesDialog* window, CPreferenceNode* node) {
    const std::vector<CPreferenceNode*> nodes = window->GetNavigationNodes();
    const auto at = std::find(nodes.begin(), nodes.end(), node);
    if (at == nodes.end()) return QPoint(-1, -1);
    // The added 4 is the distance between a client part and the part number the pick reports. The
    // third node (r = 2) has client part 1 + 4 = 5, so the scan looks for 9.
    const unsigned wanted = 4 + 1 + 2 * static_cast<unsigned>(at - nodes.begin());
    CRenderControl* column = window->GetNavigation();
    const QRectangle rect = column->GetWindowRect();
    const int x = (rect.left + rect.right) / 2;
    QPoint found(-1, -1);
    // The pick runs with the host's GL context current; every path from here reaches the matching
    // doneCurrent.
    _host->makeCurrent();
    for (int y = rect.top; y <= rect.bottom && found.y() < 0; ++y) {
      unsigned part = 0;
      // The scan goes down the column's middle one pixel at a time, so the first match is the
      // row's top edge. Four pixels further down the click lands inside the row instead of on its
      // border. A row that is never met leaves (-1, -1).
      if (_host->InterfacePick(QPoint(x, y), part) == column && part == wanted) found = QPoint(x, y + 4);
    }
    _host->doneCurrent();
    return found;
  }

  // Opens the preferences window and clicks the data-protection page's entry in its navigation.
  CPreferencesDialog* OpenDataProtectionPage() {
    CPreferencesDialog* window = OpenPreferencesDialog(_host->GetControlHost()->GetRoot());
    // A frame has to be drawn between opening and picking, so that the column has its place on
    // screen when the row is searched.
    Frame();
    const QPoint entry = NavigationRowOf(window, CDataProtectionPreferences::Find());
    // An ASSERT cannot be used in a function that returns a value, so a missing entry is recorded
    // here and the helper carries on.
    EXPECT_GE(entry.y(), 0) << "the navigation shows the data-protection page's entry";
    Click(entry);
    Frame();
    return window;
  }

  // The check boxes of the page, in row order.
  static std::vector<CRenderCheckBoxData*> CheckBoxes(CPreferencesDialog* window) {
    std::vector<CRenderCheckBoxData*> boxes;
    // Children of other types, such as the hyperlink row, fail the cast and are left out, so the
    // indices count check boxes only.
    for (CRenderControl* child : window->GetPanel()->GetChildren())
      if (auto* box = dynamic_cast<CRenderCheckBoxData*>(child)) boxes.push_back(box);
    return boxes;
  }
};

TEST_F(OnlineSession, TheConsentPageLetsTheAnalyticsHitsOut) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.IsValid()) << "openssl (package openssl) made no test certificates";
  // The collector's certificate comes from this test's own authority, so a TLS connection to it
  // would be refused unless the process trusts that authority first.
  certificates.TrustInThisProcess();
  LocalCollector collector(certificates);
  ASSERT_TRUE(collector.IsRunning()) << "the collector did not start (package python3)";
  QSettings().setValue(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey), collector.Address());

  CPreferencesDialog* window = OpenDataProtectionPage();
  ASSERT_EQ(window->GetActivePreferences(), CDataProtectionPreferences::Find());
  // The picture is taken before any click, since a ticked box would change it, and it is cropped
  // to the panel so that the rest of the window cannot affect the comparison.
  const QRectangle rect = window->GetPanel()->GetWindowRect();
  const QImage frame = Frame();
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/DataProtectionPage.png")));

  // The privacy-policy row opens the page in the browser and leaves its member as it was.
  CRenderTextPrivacyPolicyHyperlink* link = nullptr;
  for (CRenderControl* child : window->GetPanel()->GetChildren())
    if (auto* found = dynamic_cast<CRenderTextPrivacyPolicyHyperlink*>(child)) link = found;
  ASSERT_NE(link, nullptr);
  {
    // The braces end the catcher's life right after the click, which gives the https scheme back
    // to the desktop.
    UrlCatcher browser;
    Click(Centre(link->GetWindowRect()));
    Frame();
    EXPECT_EQ(browser.opened, QStringList{CWebPages::PrivacyPolicyAddress()});
  }

  // Without consent the interface context switch (Tab) runs and nothing leaves.
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  // Hits arrive asynchronously, so an empty list means something only after they have had time to
  // come in.
  Wait(300);
  EXPECT_TRUE(collector.Hits().isEmpty());

  // The first check box, "Send software analytics...", gives the consent: each switch is one hit.
  const std::vector<CRenderCheckBoxData*> boxes = CheckBoxes(window);
  ASSERT_EQ(boxes.size(), 2u);
  Click(Centre(boxes[0]->GetWindowRect()));
  Frame();
  EXPECT_TRUE(CDataProtectionPreferences::AnalyticsConsent());
  // The second consent must still be off, which shows that the two boxes write to separate
  // members.
  EXPECT_FALSE(CDataProtectionPreferences::CrashReportConsent());
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_TRUE(collector.WaitForHits(2));
  // WaitForHits covers hits that are late; this extra pause lets a surplus one show up, so that
  // the exact count of 2 also rules out duplicates.
  Wait(300);
  ASSERT_EQ(collector.Hits().size(), 2);
  for (const pomtest::CollectedHit& hit : collector.Hits()) {
    EXPECT_EQ(hit.Field("ec"), QStringLiteral("ChangeInterfaceContext"));
    EXPECT_EQ(hit.Field("cid"), CCustomGoogleAnalytics::Get()->GetClientId().toString());
  }
  // A document read sends its version.
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  ASSERT_TRUE(collector.WaitForHits(3));
  // Exactly two hits were counted before the document was opened, so index 2 is the first one that
  // came after.
  EXPECT_TRUE(collector.Hits()[2].Field("ec").startsWith(QLatin1String("VersionOfLoadedFile : ")));
}

TEST_F(OnlineSession, TheMachineDescriptionMatchesWhatTheSystemSays) {
  QString crash;
  apptools::GetAppDataCrashDirectory(crash);
  QFile file(crash + QStringLiteral("config.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the start wrote no config.txt";
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  // Ten lines are compared below. The eleventh piece is only counted: splitting text that ends in
  // a newline yields one more, empty, element.
  ASSERT_EQ(lines.size(), 11);

  const QString meminfo = RunPeer("/usr/bin/cat", {"/proc/meminfo"}).text;
  const qulonglong kilobytes = After(meminfo, "MemTotal:").split(' ').first().toULongLong();
  // The line reads "model name : X", so the value after the label still starts with the colon;
  // mid(1) drops it.
  const QString cpu = After(RunPeer("/usr/bin/cat", {"/proc/cpuinfo"}).text, "model name").mid(1).trimmed();
  const Output glx = RunPeer("/usr/bin/glxinfo", {"-B"});
  // Three of the expected lines come from this output, so the test stops here when the tool fails.
  ASSERT_EQ(glx.exitCode, 0) << "glxinfo (package mesa-utils) failed";
  const QString dimensions = After(RunPeer("/usr/bin/xdpyinfo", {}).text, "dimensions:").split(' ').first();
  const QString nproc = RunPeer("/usr/bin/nproc", {}).text.trimmed();
  const QString version = After(glx.text, "OpenGL core profile version string:").split(' ').first();

  // The order is that of the lines in the file. Memory is in whole decimal gigabytes, rounded
  // down: 16316412 kB times 1024 is 16708005888 bytes, giving 16. A screen reported as "1920x1080"
  // becomes "1920 x 1080".
  const QStringList expected = {
      "Pomelia version: " + CCustomGoogleAnalytics::GetPomeliaVersion(),
      "RAM: " + QString::number(kilobytes * 1024ull / 1000000000ull),
      "OS: Linux",
      "CPU : " + cpu,
      "Architecture: 64",
      "Vendor GPU: " + After(glx.text, "OpenGL vendor string:"),
      "GPU: " + After(glx.text, "OpenGL renderer string:"),
      "OpenGL: " + version,
      "Core Number: " + nproc,
      "Screen Resolution: " + QString(dimensions).replace('x', " x "),
  };
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
}

// An exit code of -1 means the child did not start or was killed for taking too long.
struct ChildRun {
  int exitCode = -1;
  QString out;
};

// Starts this same test executable again without arguments; the environment variables alone tell
// it which part to play. An empty collector or authority adds no variable.
ChildRun RunChild(const QString& home, const char* mode, const QString& collector = QString(),
                  const QString& authority = QString()) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(pomtest::crashchild::ModeVariable, QString::fromLatin1(mode));
  environment.insert(pomtest::crashchild::HomeVariable, home);
  if (!collector.isEmpty()) environment.insert(pomtest::crashchild::CollectorVariable, collector);
  if (!authority.isEmpty()) environment.insert(pomtest::crashchild::AuthorityVariable, authority);
  child.setProcessEnvironment(environment);
  // The caller searches standard output for labelled lines, so error output must not be mixed into
  // it.
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(), QStringList());
  ChildRun run;
  if (!child.waitForStarted(20000)) return run;
  if (!child.waitForFinished(300000)) {
    // The second wait collects the killed process before its QProcess is destroyed.
    child.kill();
    child.waitForFinished(5000);
    return run;
  }
  run.exitCode = child.exitCode();
  run.out = QString::fromUtf8(child.readAllStandardOutput());
  // A crash run is meant to exit with a non-zero code, so that alone is no failure. The end of the
  // error output is added only when the child failed before naming its crash folder, to explain
  // the failed assertion.
  if (run.exitCode != 0 && !run.out.contains("CRASH_FOLDER"))
    run.out += QString::fromUtf8(child.readAllStandardError()).right(4000);
  return run;
}

TEST_F(OnlineSession, ACrashLeavesTheArchiveAndACopyOfEveryOpenDocument) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.IsValid()) << "openssl (package openssl) made no test certificates";
  certificates.TrustInThisProcess();
  LocalCollector collector(certificates);
  ASSERT_TRUE(collector.IsRunning()) << "the collector did not start (package python3)";

  struct Case {
    const char* mode;
    int signal;
    const char* name;
  } cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case gets its own home, so the second cannot find the archive or marker of the first.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ChildRun crashed = RunChild(home.path(), c.mode);
    // The exit code follows the shell's convention of 128 plus the signal: SIGSEGV is 11, so 139,
    // and SIGABRT is 6, so 134.
    ASSERT_EQ(crashed.exitCode, 128 + c.signal) << crashed.out.toStdString();
    const QString folder = After(crashed.out, "CRASH_FOLDER ");
    const QString documents = After(crashed.out, "DOCUMENTS ");
    const QString work = After(crashed.out, "WORK ");
    ASSERT_FALSE(folder.isEmpty());

    // The crash folder keeps the archive and the marker only.
    QStringList kept = QDir(folder).entryList(QDir::Files);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"crash.zip", "crashForGoogleAnalytics.txt"}));
    const QString archive = folder + "crash.zip";
    EXPECT_EQ(RunPeer("/usr/bin/unzip", {"-t", "-q", archive}).exitCode, 0) << "package unzip";
    EXPECT_TRUE(RunPeer("/usr/bin/unzip", {"-z", archive}).text.contains("Sign+"));
    const QString listing = RunPeer("/usr/bin/unzip", {"-l", archive}).text;
    for (const char* name : {".dmp", "config.txt", "Log.log", "Pref.pom", "screenshot1.png"})
      EXPECT_TRUE(listing.contains(QString::fromLatin1(name))) << name << " missing from\n"
                                                               << listing.toStdString();
    const Output methods =
        RunPeer("/usr/bin/python3", {"-c",
                                     "import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "print(sorted({i.compress_type for i in z.infolist()}))\n"
                                     "print(all(not i.filename.startswith('/') and '..' not in i.filename "
                                     "for i in z.infolist()))\n",
                                     archive});
    // The first line holds the distinct compression methods: [8] means every entry is deflated,
    // while one stored entry would give [0, 8]. True means no entry has an absolute path or "..",
    // so unpacking stays inside the target folder.
    EXPECT_EQ(methods.text, QStringLiteral("[8]\nTrue\n"));

    // The stack text names the signal.
    const QString dump = RunPeer("/usr/bin/sh", {"-c", "unzip -p \"$1\" '*.dmp'", "sh", archive}).text;
    // The pattern is quoted for the shell, so unzip itself matches it against the archive's
    // entries. The text should begin like "Signal: 11 (SIGSEGV)".
    EXPECT_TRUE(dump.startsWith(QStringLiteral("Signal: %1 (%2)").arg(c.signal).arg(c.name)))
        << dump.toStdString();
    EXPECT_TRUE(dump.contains("Stack:\n"));
    EXPECT_GE(dump.count('\n'), 8) << "a stack of a few frames";

    // The capture of the main window has the window's size.
    QTemporaryDir unpacked;
    RunPeer("/usr/bin/unzip", {"-q", archive, "screenshot1.png", "-d", unpacked.path()});
    const QImage shot(unpacked.filePath("screenshot1.png"));
    EXPECT_EQ(shot.size(),
              QSize(After(crashed.out, "Width:").toInt(), After(crashed.out, "Height:").toInt()));
    EXPECT_GT(shot.width(), 100);

    // Every open document has its copy; the user's files are as they were.
    for (const QString& copy :
         {work + "a_crash.pom", work + "B_crash.POM", work + "x.pom/b_crash.pom",
          documents + "Autosave/Scene_crash.pom", documents + "Autosave/Scene_crash_2.pom"}) {
      SCOPED_TRACE(copy.toStdString());
      // The suffix goes before the extension and keeps its case, B.POM giving B_crash.POM. In
      // x.pom/b_crash.pom only the file name changes, not the folder that also ends in .pom. A
      // second Scene copy gets _2 instead of replacing the first.
      EXPECT_TRUE(QFile::exists(copy));
    }
    QFile b(work + "B.POM");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The child printed this hash itself, so equality shows that the crash left the file's bytes
    // alone. toHex writes lower case, and the child's line has to match that.
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(b.readAll(), QCryptographicHash::Sha1).toHex()),
              After(crashed.out, "B_SHA1 "));
    for (const QString& copy : {work + "a_crash.pom", documents + "Autosave/Scene_crash.pom"}) {
      SCOPED_TRACE(copy.toStdString());
      CFileObject* opened = CWorkspaceManager::Get()->LoadFile(copy, false);
      EXPECT_NE(opened, nullptr) << "the crash copy does not load";
    }

    // The next start reports the crash once and removes the marker; the archive stays.
    const int before = collector.Hits().size();
    // The same home lets this start find the marker. The authority's path is passed along because
    // the trust set up above holds for this process only.
    const ChildRun next = RunChild(home.path(), "restart", collector.Address(), certificates.CaPath());
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
    // Both cases share one collector, so hits are counted from the number seen before this start.
    ASSERT_TRUE(collector.WaitForHits(before + 2));
    int crashHits = 0;
    for (int i = before; i < collector.Hits().size(); ++i)
      if (collector.Hits()[i].Field("cd10") == QStringLiteral("crash")) ++crashHits;
    // The start sends other hits too, so only those carrying the crash value are counted, and
    // there must be exactly one.
    EXPECT_EQ(crashHits, 1);
    EXPECT_FALSE(QFile::exists(folder + "crashForGoogleAnalytics.txt"));
    EXPECT_TRUE(QFile::exists(archive));
  }
}

}  // namespace

#include "OnlineSessionTest.moc"
