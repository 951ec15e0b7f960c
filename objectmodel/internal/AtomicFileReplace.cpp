#include "objectmodel/internal/AtomicFileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Links followed before a chain counts as a loop (the kernel's own limit for one path).
constexpr int MaxLinks = 40;

QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A hidden name beside the target: ".<file name>.<stem>.XXXXXX".
QString TemplateBeside(const QString& target, const QString& stem) {
  const QFileInfo info(target);
  return info.absolutePath() + "/." + info.fileName() + "." + stem + ".XXXXXX";
}

// Makes a rename in `folder` durable. Failures are ignored: the rename itself has happened and
// some file systems cannot sync folders.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

CAtomicFileReplace::CAtomicFileReplace(const QString& targetPath) {
  _target = ResolveLinks(targetPath, _resolveError);
  if (_target.isEmpty()) _target = targetPath;
}

QString CAtomicFileReplace::ResolveLinks(const QString& path, QString& error) {
  QString current = QFileInfo(path).absoluteFilePath();
  QStringList seen;
  for (int hops = 0;; ++hops) {
    const QByteArray encoded = QFile::encodeName(current);
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // The end of the chain. A path that is no link may be missing (a new file); a link's target
      // must exist.
      if (hops > 0 && ::lstat(encoded.constData(), &info) != 0) {
        error = QStringLiteral("The link %1 leads to %2, which does not exist.").arg(path, current);
        return QString();
      }
      return current;
    }
    if (hops == MaxLinks || seen.contains(current)) {
      error = QStringLiteral("The links from %1 form a loop.").arg(path);
      return QString();
    }
    seen << current;
    std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(encoded.constData(), buffer.data(), buffer.size() - 1);
    if (length < 0) {
      error = QStringLiteral("Could not read the link %1: %2").arg(current, SystemReason(errno));
      return QString();
    }
    const QString next = QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length)));
    // A relative target is relative to the folder holding the link.
    current = QDir::cleanPath(QDir(QFileInfo(current).absolutePath()).absoluteFilePath(next));
  }
}

CAtomicFileReplace::~CAtomicFileReplace() = default;

bool CAtomicFileReplace::Open() {
  if (!_resolveError.isEmpty()) {
    _error = _resolveError;
    return false;
  }
  _file = std::make_unique<QTemporaryFile>(TemplateBeside(_target, "pomFinal"));
  if (!_file->open()) {
    _error = QStringLiteral("Could not create a file beside %1: %2").arg(_target, _file->errorString());
    _file.reset();
    return false;
  }
  return true;
}

QFile* CAtomicFileReplace::File() {
  return _file.get();
}

bool CAtomicFileReplace::Commit() {
  if (!_file) {
    _error = QStringLiteral("Nothing was written for %1.").arg(_target);
    return false;
  }
  // The reason is taken from errno at the failing call: Qt reports a write the disk took only in
  // part without a reason of its own.
  errno = 0;
  if (!_file->flush()) {
    const int error = errno;
    _error = QStringLiteral("Could not write %1: %2")
                 .arg(_target, error ? SystemReason(error) : _file->errorString());
    return false;
  }
  if (::fsync(_file->handle()) != 0) {
    _error = QStringLiteral("Could not write %1: %2").arg(_target, SystemReason(errno));
    return false;
  }
  const QFileInfo existing(_target);
  const QFileDevice::Permissions permissions =
      existing.exists() ? existing.permissions()
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  _file->setPermissions(permissions);
  const QString written = _file->fileName();
  _file->close();
  if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(_target).constData()) != 0) {
    _error = QStringLiteral("Could not replace %1: %2").arg(_target, SystemReason(errno));
    return false;  // the temporary file object still removes the new file
  }
  // The new file now has the target's name: keep the temporary file object from removing it.
  _file->setAutoRemove(false);
  _file.reset();
  SyncFolder(QFileInfo(_target).absolutePath());
  return true;
}

std::unique_ptr<QTemporaryFile> CAtomicFileReplace::OpenScratch(const QString& targetPath,
                                                                const QString& stem, QString& error) {
  const QString target = ResolveLinks(targetPath, error);
  if (target.isEmpty()) return nullptr;
  auto file = std::make_unique<QTemporaryFile>(TemplateBeside(target, stem));
  if (!file->open()) {
    error = QStringLiteral("Could not create a file beside %1: %2").arg(targetPath, file->errorString());
    return nullptr;
  }
  return file;
}

int CAtomicFileReplace::RemoveStaleScratchFiles(const QString& targetPath, const QStringList& stems,
                                                const QDateTime& olderThan) {
  QString error;
  const QString target = ResolveLinks(targetPath, error);
  if (target.isEmpty()) return 0;
  const QFileInfo info(target);
  const QDir folder = info.absoluteDir();
  // QTemporaryFile puts six letters or digits in place of the template's XXXXXX.
  static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
  const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  int removed = 0;
  for (const QString& stem : stems) {
    const QString prefix = "." + info.fileName() + "." + stem + ".";
    for (const QString& name : candidates) {
      if (!name.startsWith(prefix) || !suffix.match(name.mid(prefix.size())).hasMatch()) continue;
      const QFileInfo scratch(folder.filePath(name));
      if (scratch.isSymLink() || scratch.lastModified() >= olderThan) continue;
      if (QFile::remove(scratch.absoluteFilePath())) ++removed;
    }
  }
  return removed;
}

QDateTime CAtomicFileReplace::ProcessStartTime() {
  static const QDateTime start = [] {
    // /proc/self/stat field 22 is the start in clock ticks after boot; /proc/stat's btime is the
    // boot in seconds since the epoch.
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile system(QStringLiteral("/proc/stat"));
    if (stat.open(QIODevice::ReadOnly) && system.open(QIODevice::ReadOnly)) {
      const QByteArray line = stat.readAll();
      // The command name in parentheses may hold blanks: count fields after its closing one.
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      qint64 bootTime = -1;
      for (const QByteArray& entry : system.readAll().split('\n'))
        if (entry.startsWith("btime ")) bootTime = entry.mid(6).trimmed().toLongLong();
      const long ticks = ::sysconf(_SC_CLK_TCK);
      if (fields.size() > 19 && bootTime > 0 && ticks > 0) {
        const qint64 startTicks = fields[19].toLongLong();
        return QDateTime::fromMSecsSinceEpoch(bootTime * 1000 + startTicks * 1000 / ticks);
      }
    }
    // Without /proc: the first call, which comes before this process writes any scratch file.
    return QDateTime::currentDateTime();
  }();
  return start;
}
