// Runs the real pomelia program under the test's X server: start-up stages, the maximised window
// showing the OpenGL host's background, closing with status 0 after the preferences are saved, and
// the hand-over of files between two starts.
#include "X11Windows.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "ui/host/CustomControlGL.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocalSocket>
#include <QLockFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace {

// ms; a guard against a hang, not a measure: a sanitizer build of the program starting on a
// loaded machine has taken more than a minute.
constexpr int kDeadline = 180000;

QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + "/pomelia";
}

// One run of the program, its start-up milestones read from its error stream.
class Program {
 public:
  explicit Program(const QStringList& arguments, const QString& workingFolder = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "pomelia.shell.info=true");
    // These runs check exit codes. Leaks of a whole run are GLLeakCheckTest's concern; here the
    // leak checker's thread tracer, which has crashed at exit on a loaded machine, would turn a
    // clean exit into a failure of the checker's own.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    _process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty()) _process.setWorkingDirectory(workingFolder);
    QObject::connect(&_process, &QProcess::readyReadStandardError,
                     [this] { _log += QString::fromLocal8Bit(_process.readAllStandardError()); });
    _process.start(ProgramPath(), arguments);
  }
  ~Program() {
    if (_process.state() != QProcess::NotRunning) {
      _process.kill();
      _process.waitForFinished(kDeadline);
    }
  }

  // Waits, with the test's event loop running, until the log holds `line`.
  bool WaitFor(const QString& line) {
    return QTest::qWaitFor([&] { return _log.contains(line) || _process.state() == QProcess::NotRunning; },
                           kDeadline) &&
           _log.contains(line);
  }
  bool WaitForExit() {
    return QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, kDeadline);
  }
  const QString& Log() const { return _log; }
  qint64 Pid() const { return _process.processId(); }
  QProcess& Process() { return _process; }

 private:
  QProcess _process;
  QString _log;
};

// The largest viewable window of the process, once it has one of at least `minWidth` pixels.
bool WaitForWindow(qint64 pid, int minWidth, x11test::WindowInfo& found) {
  return QTest::qWaitFor(
      [&] {
        x11test::WindowInfo windows[16];
        int count = 0;
        x11test::FindWindowsOfProcess(pid, windows, 16, count);
        found = x11test::WindowInfo();
        for (int i = 0; i < count; ++i)
          if (windows[i].width >= minWidth && windows[i].width > found.width) found = windows[i];
        return found.id != 0;
      },
      kDeadline);
}

// A pixel of the view background, which runs from (68, 68, 89) at the top to (25, 29, 51) at the
// bottom without a colours preference.
bool IsBackground(QRgb pixel) {
  return qRed(pixel) >= 23 && qRed(pixel) <= 70 && qGreen(pixel) >= 27 && qGreen(pixel) <= 70 &&
         qBlue(pixel) >= 49 && qBlue(pixel) <= 91 && qBlue(pixel) > qRed(pixel);
}

// Whether a message box covers a 601 x 41 band at the centre of `shot`: most of its pixels have a
// message box's background colour, (55, 55, 54), and none has a strong colour. The welcome window
// has the same background but draws orange arrows in that band beside its links, the data-privacy
// notice is black inside, and the view background is bluish.
bool MessageBoxCoversCentre(const QImage& shot, double& boxShare, int& colouredPixels) {
  const QPoint centre(shot.width() / 2, shot.height() / 2);
  int box = 0;
  int total = 0;
  colouredPixels = 0;
  for (int y = centre.y() - 20; y <= centre.y() + 20; ++y) {
    for (int x = centre.x() - 300; x <= centre.x() + 300; ++x, ++total) {
      const QRgb pixel = shot.pixel(x, y);
      const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
      if (std::abs(r - 55) <= 3 && std::abs(g - 55) <= 3 && std::abs(b - 54) <= 3) ++box;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++colouredPixels;
    }
  }
  boxShare = double(box) / total;
  return boxShare > 0.6 && colouredPixels == 0;
}

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(ProgramPath()));
    // The running program's own version: the start-up update check finds nothing newer and shows
    // nothing.
    _versions.Answer(200, "20.3.13");
    QSettings settings;
    settings.setValue("Updates/VersionTextAddress", _versions.Url());
    settings.sync();
  }

  // A copy of a scene document written by the program (one character).
  static QString CopyScene(const QString& folder, const QString& name) {
    QFile::copy(QStringLiteral(POM_SOURCE_DIR "/render/tests/data/Scene.pom"), folder + name);
    return folder + name;
  }
  // A copy of the scene document with `groups` x `perGroup` more objects under its scene: a load that
  // lasts. Groups keep the sibling lists short, so writing the file is quick.
  static QString WriteLargeScene(const QString& folder, const QString& name, int groups, int perGroup) {
    CDataObjectContentRegManager::FinalizeAll();
    QFile input(QStringLiteral(POM_SOURCE_DIR "/render/tests/data/Scene.pom"));
    if (!input.open(QIODevice::ReadOnly)) return QString();
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    {
      CFileStream stream(&input, false, false);
      document->Load(stream, nullptr);
    }
    CDataObject* scene = *document->GetChildren().begin();
    for (int g = 0; g < groups; ++g) {
      CDummy* group = CDummy::Create_();
      group->SetName(CAtom(QStringLiteral("Group%1").arg(g)));
      group->SetParent(scene);
      for (int i = 0; i < perGroup; ++i) {
        CDummy* dummy = CDummy::Create_();
        dummy->SetName(CAtom(QStringLiteral("Filler%1").arg(i)));
        dummy->SetParent(group);
      }
    }
    const bool saved = document->Save(folder + name, nullptr, false, false);
    document->Destroy();
    return saved ? folder + name : QString();
  }
  // Sends `path` to the running instance as a later start of the program does (its local server,
  // named from the application data folder and the user; a length-prefixed UTF-8 frame) and waits
  // for the acknowledgement.
  static bool SendHandOver(const QString& path) {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    const QByteArray key = folder.toUtf8() + '|' + QByteArray::number(uint(getuid()));
    const QString server =
        QStringLiteral("pomelia-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(kDeadline)) return false;
    const QByteArray text = path.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(text.size());
    socket.write(frame + text);
    if (!socket.waitForBytesWritten(kDeadline)) return false;
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(kDeadline)) return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == '\x06';
  }
  static QString WriteText(const QString& folder, const QString& name) {
    QFile file(folder + name);
    file.open(QIODevice::WriteOnly);
    file.write("notes");
    return folder + name;
  }

  pomtest::LocalHttpServer _versions;
};

TEST_F(ProgramRun, SplashThenMaximizedWindowShowingTheGLBackgroundThenCleanExit) {
  Program program({});
  ASSERT_TRUE(program.WaitFor("splash screen shown")) << program.Log().toStdString();
  // Started without allocator settings, the pomelia command started the program with its own.
  if (!qEnvironmentVariableIsSet("GLIBC_TUNABLES")) {
    const int settings = program.Log().indexOf("allocator settings in effect");
    EXPECT_GE(settings, 0) << program.Log().toStdString();
    EXPECT_LT(settings, program.Log().indexOf("splash screen shown"));
  }
  x11test::WindowInfo splash;
  ASSERT_TRUE(WaitForWindow(program.Pid(), 100, splash)) << "the splash screen is shown";
  EXPECT_LT(splash.width, QGuiApplication::primaryScreen()->geometry().width());

  ASSERT_TRUE(program.WaitFor("post-initialisation done")) << program.Log().toStdString();
  const int initLine = program.Log().indexOf("initialisation\n");
  EXPECT_LT(program.Log().indexOf("splash screen shown"), initLine);
  EXPECT_LT(program.Log().indexOf("main window shown maximized"),
            program.Log().indexOf("post-initialisation done"));
  // The time to the main screen's first frame is logged once, after the window is shown.
  ASSERT_TRUE(program.WaitFor("first frame after ")) << program.Log().toStdString();
  EXPECT_LT(program.Log().indexOf("main window shown maximized"),
            program.Log().indexOf("first frame after "));
  EXPECT_EQ(program.Log().count("first frame after "), 1);

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  x11test::WindowInfo window;
  ASSERT_TRUE(WaitForWindow(program.Pid(), screen.width() / 2, window));
  EXPECT_TRUE(window.maximized);
  EXPECT_EQ(window.width, screen.width());
  EXPECT_EQ(window.height, screen.height());

  // The OpenGL host paints the view background behind the interface: not blank, not black. The
  // probes keep clear of the dialogs a first start opens (welcome and data notice in the centre,
  // properties on the left).
  QImage shot;
  const QPoint probes[] = {QPoint(screen.width() / 2, screen.height() / 6),
                           QPoint(screen.width() / 4, screen.height() / 3),
                           QPoint(screen.width() * 3 / 4, screen.height() * 2 / 3)};
  const bool painted = QTest::qWaitFor(
      [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        for (const QPoint& p : probes)
          if (!IsBackground(shot.pixel(p))) return false;
        return true;
      },
      kDeadline);
  EXPECT_TRUE(painted) << "first probe " << std::hex << shot.pixel(probes[0]);
  if (!painted) shot.save(pomtest::TestHome() + "/screenshot.png");

  // The start-up update check asked the version server (and, up to date, showed nothing).
  EXPECT_TRUE(QTest::qWaitFor([&] { return _versions.Requests() >= 1; }, kDeadline));

  ASSERT_TRUE(x11test::RequestClose(window.id));
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.Process().exitCode(), 0) << program.Log().toStdString();
  EXPECT_TRUE(program.Log().contains("shutdown done"));

  // The preferences were saved at exit, with the first-use counter that start-up set.
  ASSERT_TRUE(QFile::exists(CPreferences::GetDefaultPath()));
  CDataObjectContentRegManager::FinalizeAll();
  auto* general = CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetPomeliaUsageWitness(), 1);
  CPreferences::Release();
}

TEST_F(ProgramRun, CommandLineFileThenHandOversFromLaterStarts) {
  const QString folder = pomtest::MakeTempFolder("files");
  const QString first = CopyScene(folder, "first.pom");
  const QString second = CopyScene(folder, "second scene.POM");
  const QString text = WriteText(folder, "notes.txt");

  // The command-line document replaces the untouched new one.
  Program running({first});
  ASSERT_TRUE(running.WaitFor("opening command-line file \"" + first + "\"")) << running.Log().toStdString();
  ASSERT_TRUE(running.WaitFor("current document \"" + first + "\" of 1")) << running.Log().toStdString();
  ASSERT_TRUE(running.WaitFor("post-initialisation done"));

  // A later start with a relative path hands the absolute path over and ends with 0 at once.
  {
    Program later({"second scene.POM"}, folder);
    ASSERT_TRUE(later.WaitForExit()) << later.Log().toStdString();
    EXPECT_EQ(later.Process().exitCode(), 0) << later.Log().toStdString();
    EXPECT_FALSE(later.Log().contains("splash screen shown")) << "a hand-over shows no splash screen";
  }
  EXPECT_TRUE(running.WaitFor("hand-over received \"" + second + "\"")) << running.Log().toStdString();
  EXPECT_TRUE(running.WaitFor("current document \"" + second + "\" of 2")) << running.Log().toStdString();

  // Only model files that exist are opened.
  for (const QString& path : {text, folder + "missing.pom"}) {
    SCOPED_TRACE(path.toStdString());
    Program later({path});
    ASSERT_TRUE(later.WaitForExit()) << later.Log().toStdString();
    EXPECT_EQ(later.Process().exitCode(), 0);
    EXPECT_TRUE(running.WaitFor("Ignoring a hand-over that is not a model file: \"" + path + "\""));
  }
  EXPECT_FALSE(running.Log().contains(" of 3")) << "nothing else was opened";

  x11test::WindowInfo window;
  ASSERT_TRUE(WaitForWindow(running.Pid(), 500, window));
  ASSERT_TRUE(x11test::RequestClose(window.id));
  ASSERT_TRUE(running.WaitForExit());
  EXPECT_EQ(running.Process().exitCode(), 0) << running.Log().toStdString();
}

TEST_F(ProgramRun, AFileHandedOverWhileTheCommandLineFileLoadsOpensAfterIt) {
  const QString folder = pomtest::MakeTempFolder("long");
  const QString large = WriteLargeScene(folder, "large.pom", 400, 500);
  ASSERT_FALSE(large.isEmpty());
  const QString small = CopyScene(folder, "small.pom");

  Program running({large});
  ASSERT_TRUE(running.WaitFor("opening command-line file \"" + large + "\"")) << running.Log().toStdString();
  // The hand-over a later start sends, sent at once: a later program would start too slowly to
  // come while the load runs.
  ASSERT_TRUE(SendHandOver(small));
  const QString largeOpened = "current document \"" + large + "\" of 1";
  const QString smallOpened = "current document \"" + small + "\" of 2";
  ASSERT_TRUE(running.WaitFor(smallOpened)) << running.Log().toStdString();
  const QString& log = running.Log();
  EXPECT_LT(log.indexOf(largeOpened), log.indexOf(smallOpened)) << log.toStdString();
  EXPECT_FALSE(log.contains("another command is running")) << log.toStdString();
  // Whether the hand-over comes inside the load or just after it depends on the machine's speed;
  // the in-process queue tests cover a file that comes during a command for certain.
  if (log.indexOf("hand-over received") > log.indexOf(largeOpened))
    std::cout << "note: the hand-over came after the load had ended\n";

  x11test::WindowInfo window;
  ASSERT_TRUE(WaitForWindow(running.Pid(), 500, window));
  ASSERT_TRUE(x11test::RequestClose(window.id));
  ASSERT_TRUE(running.WaitForExit());
  EXPECT_EQ(running.Process().exitCode(), 0) << running.Log().toStdString();
}

TEST_F(ProgramRun, ACommandLineFileThatCannotBeOpenedShowsABoxWithTheFileAndTheReason) {
  const QString folder = pomtest::MakeTempFolder("unopenable");
  QDir().mkpath(folder + "folder.pom");
  QFile damaged(folder + "damaged.pom");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a scene document at all");
  damaged.close();
  struct Case {
    QString path;
    QString reason;  // empty: the reader's own message
  };
  const Case cases[] = {
      {folder + "missing.pom", QString::fromLocal8Bit(std::strerror(ENOENT))},
      {folder + "folder.pom", QString::fromLocal8Bit(std::strerror(EISDIR))},
      {folder + "damaged.pom", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    Program program({c.path});
    ASSERT_TRUE(program.WaitFor("splash screen shown")) << program.Log().toStdString();
    x11test::WindowInfo splash;
    ASSERT_TRUE(WaitForWindow(program.Pid(), 100, splash));
    const QString first = "Pomelia was unable to open " + c.path + " file.\n";
    ASSERT_TRUE(program.WaitFor(first + c.reason)) << program.Log().toStdString();
    // The box is drawn on the interface of the main window and start-up goes on behind it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(program.WaitFor("post-initialisation done")) << program.Log().toStdString();
    // The box stays above the welcome window that start-up opens after it (and above the
    // data-privacy notice while that is shown): the centre of the screen, where they stand, shows
    // the box, not the welcome window's links.
    QImage shot;
    double boxShare = 0;
    int coloured = 0;
    const bool boxOnTop = QTest::qWaitFor(
        [&] {
          shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          return MessageBoxCoversCentre(shot, boxShare, coloured);
        },
        30000);
    EXPECT_TRUE(boxOnTop) << "box colour share " << boxShare << ", " << coloured << " coloured pixels";
    if (!boxOnTop) shot.save(pomtest::TestHome() + "/screenshot.png");

    x11test::WindowInfo window;
    ASSERT_TRUE(WaitForWindow(program.Pid(), screen.width() / 2, window));
    ASSERT_TRUE(x11test::RequestClose(window.id));
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(program.Process().exitCode(), 0) << program.Log().toStdString();
  }
}

TEST_F(ProgramRun, AFailedHandOverOpensTheFileInTheNewProcess) {
  // An instance that holds the lock but never answers (hung, or not listening).
  QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(data);
  QLockFile lock(data + "/instance.lock");
  ASSERT_TRUE(lock.tryLock(0));

  const QString file = CopyScene(pomtest::MakeTempFolder("files"), "scene.pom");
  Program program({file});
  ASSERT_TRUE(program.WaitFor("did not take")) << program.Log().toStdString();
  ASSERT_TRUE(program.WaitFor("opening command-line file \"" + file + "\"")) << program.Log().toStdString();
  ASSERT_TRUE(program.WaitFor("current document \"" + file + "\" of 1")) << program.Log().toStdString();
  ASSERT_TRUE(program.WaitFor("post-initialisation done"));

  x11test::WindowInfo window;
  ASSERT_TRUE(WaitForWindow(program.Pid(), 500, window));
  ASSERT_TRUE(x11test::RequestClose(window.id));
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_EQ(program.Process().exitCode(), 0) << program.Log().toStdString();
}

TEST_F(ProgramRun, AMainWindowDestroyedFromOutsideEndsTheProgramAsANormalExit) {
  Program program({});
  ASSERT_TRUE(program.WaitFor("post-initialisation done")) << program.Log().toStdString();
  x11test::WindowInfo window;
  ASSERT_TRUE(WaitForWindow(program.Pid(), 500, window));
  // Whatever start-up wrote is gone: only the save at exit can bring the preferences file back.
  const QString preferences = CPreferences::GetDefaultPath();
  QFile::remove(preferences);
  ASSERT_FALSE(QFile::exists(preferences));

  ASSERT_TRUE(x11test::DestroyWindow(window.id));
  ASSERT_TRUE(program.WaitForExit()) << "a process without a window would hold the instance lock";
  EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.Process().exitCode(), 0) << program.Log().toStdString();
  EXPECT_TRUE(program.Log().contains("destroyed from outside")) << program.Log().toStdString();
  EXPECT_TRUE(program.Log().contains("shutdown done")) << program.Log().toStdString();
  EXPECT_TRUE(QFile::exists(preferences)) << "the preferences are saved as at a normal exit";

  // The instance lock is free again.
  QLockFile lock(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/instance.lock");
  EXPECT_TRUE(lock.tryLock(0));
}

}  // namespace
