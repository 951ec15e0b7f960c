// The crash archive and the analytics hit of a command.
//
// Archiving: a 100 MB crash folder (text logs that compress well, picture-like data that does not,
// in two subfolders) packed into crash.zip, against the zip program packing the same folder at
// the same level (zip -r -q -6). The archive is written at crash time, so it must not be much
// slower than the standard tool.
//
// A command run by name (as a shortcut runs it) with its analytics hit, against the same command
// without the hit: the hit is built and handed to the network on the GUI thread, so its cost adds
// to every command the user runs. The collector is a local port where nothing listens; the
// network's own work on the replies runs in the event loop between commands and is not timed.
#include "app/actions/UserAction.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "online/CrashHandler.h"
#include "online/CustomGoogleAnalytics.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class CActionBenchHit : public CUserAction {
  POM_USER_ACTION(CActionBenchHit)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
};
CUserActionInfo<CActionBenchHit> CActionBenchHit::ActionInfo("CActionBenchHit", 0x40);

QTemporaryDir& Home() {
  static QTemporaryDir home;
  return home;
}

void EnsureApplication() {
  static bool made = [] {
    const QByteArray h = Home().path().toUtf8();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    static int argc = 1;
    static char name[] = "bench_crashreport";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrisko"));
    QCoreApplication::setApplicationName(QStringLiteral("PomeliaBench"));
    return true;
  }();
  (void)made;
}

// The 100 MB folder, made once.
const QString& CrashFolder() {
  static const QString folder = [] {
    const QString path = Home().path() + QStringLiteral("/Breakpad/");
    QDir().mkpath(path + QStringLiteral("logs"));
    QDir().mkpath(path + QStringLiteral("pictures"));
    QRandomGenerator random(7);
    for (int f = 0; f < 10; ++f) {
      QByteArray text;
      int line = 0;
      while (text.size() < 5 * 1000 * 1000)
        text += QStringLiteral("%1 ExecuteAction MoveKeys frame=%2 value=%3\n")
                    .arg(line++)
                    .arg(random.bounded(1000))
                    .arg(random.generateDouble(), 0, 'f', 6)
                    .toUtf8();
      QFile file(path + QStringLiteral("logs/log%1.txt").arg(f));
      file.open(QIODevice::WriteOnly);
      file.write(text);
      QByteArray picture(5 * 1000 * 1000, Qt::Uninitialized);
      for (int i = 0; i < picture.size(); ++i) picture[i] = char((i / 3) % 251 + random.bounded(24));
      QFile image(path + QStringLiteral("pictures/shot%1.raw").arg(f));
      image.open(QIODevice::WriteOnly);
      image.write(picture);
    }
    return path;
  }();
  return folder;
}

void BM_ArchiveCrashFolder(benchmark::State& state) {
  EnsureApplication();
  const QString folder = CrashFolder();
  const QString archive = Home().path() + QStringLiteral("/crash.zip");
  for (auto _ : state) {
    if (!Breakpad::CrashHandler::ZipFolder(folder, archive)) state.SkipWithError("the archive failed");
  }
  state.counters["MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_ArchiveCrashFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipProgram(benchmark::State& state) {
  EnsureApplication();
  const QString folder = CrashFolder();
  const QString archive = Home().path() + QStringLiteral("/zip.zip");
  for (auto _ : state) {
    QFile::remove(archive);
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("/usr/bin/zip"), {"-r", "-q", "-6", archive, "."});
    if (!zip.waitForFinished(600000) || zip.exitCode() != 0) state.SkipWithError("zip (package zip) failed");
  }
  state.counters["MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_ZipProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

void RunByName(benchmark::State& state, bool withHit) {
  EnsureApplication();
  static const auto installed = UserActionHooks().sendActionInformation;
  QSettings().setValue(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey),
                       QStringLiteral("https://127.0.0.1:9/collect"));
  if (withHit) CCustomGoogleAnalytics::Get();
  UserActionHooks().sendActionInformation = withHit ? installed : nullptr;
  CUserActionManager* manager = CUserActionManager::Get();
  const CAtom name = CActionBenchHit::ActionInfo.GetAtom();
  for (auto _ : state) {
    manager->ExecuteActionSelf(name);
    manager->AfterMessage();
    // The replies (connection refused) end in the event loop between two key presses, outside
    // what the command itself costs.
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  UserActionHooks().sendActionInformation = installed;
  CCustomGoogleAnalytics::Release();
}

void BM_CommandByName(benchmark::State& state) {
  RunByName(state, false);
}
BENCHMARK(BM_CommandByName)->Unit(benchmark::kMicrosecond);

void BM_CommandByNameWithHit(benchmark::State& state) {
  RunByName(state, true);
}
BENCHMARK(BM_CommandByNameWithHit)->Unit(benchmark::kMicrosecond);

}  // namespace
