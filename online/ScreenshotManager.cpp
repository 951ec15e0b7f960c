/*
 * Captures a window by starting an external program and waiting a limited time for it to end.
 * SaveScreen builds the path, counts the shot, starts the process and leaves the waiting to
 * WaitOrKill, so the calling thread is blocked until the capture ends or is killed.
 */
#include "online/ScreenshotManager.h"

#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <string>

extern char** environ;

const char* const ScreenshotManager::CaptureProgram = "/usr/bin/import";

ScreenshotManager::ScreenshotManager(QString folder, QString fileName, bool numbering)
    : _fileName(std::move(fileName)), _numbering(numbering) {
  SetFolder(folder);
}

void ScreenshotManager::SetFolder(const QString& folder) {
  if (folder.isEmpty()) {
    _folder.clear();
    return;
  }
  _folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  if (!QDir(folder).exists()) QDir().mkpath(folder);
}

QString ScreenshotManager::NextFilePath(const QString& prefix) const {
  // With folder "/tmp/a", prefix "x_", name "shot" and no shots so far, this gives
  // "/tmp/a/x_shot1.png". Without numbering the same prefix gives the same path each time.
  return _folder + prefix + _fileName + (_numbering ? QString::number(_shots + 1) : QString()) +
         QStringLiteral(".png");
}

namespace {

// Waits for `child` at most `timeoutMs`, then kills it.
void WaitOrKill(pid_t child, int timeoutMs) {
  const timespec step{0, 10 * 1000 * 1000};
  // Polls every 10 ms, so 15000 ms means at most 1500 rounds. Only the sleeps are counted, so the
  // real wait can be slightly longer.
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    // An interrupted wait is tried again; another error means there is no child left to wait for.
    if (done == child || (done < 0 && errno != EINTR)) return;
    nanosleep(&step, nullptr);
  }
  kill(child, SIGKILL);
  int status = 0;
  // Collects the killed child, which would otherwise stay behind as a zombie.
  waitpid(child, &status, 0);
}

}  // namespace

void ScreenshotManager::SaveScreen(unsigned long long windowId, const QString& prefix) {
  const QString path = NextFilePath(prefix);
  // Counted before the capture is tried, so a null window or a failed start still uses up a
  // number.
  ++_shots;
  if (windowId == 0) return;
  // The window id and the path are handed as separate arguments: no shell reads them.
  const std::string id = std::to_string(windowId);
  // The "png:" prefix sets the output format whatever the file name looks like.
  const std::string target = "png:" + QFile::encodeName(path).toStdString();
  const char* argv[] = {CaptureProgram, "-silent", "-window", id.c_str(), target.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, CaptureProgram, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return;
  WaitOrKill(child, CaptureTimeout);
}
