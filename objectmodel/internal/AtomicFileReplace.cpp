#include "objectmodel/internal/AtomicFileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString ResolveTarget(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    if (!target.isEmpty()) return target;
  }
  return info.absoluteFilePath();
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

CAtomicFileReplace::CAtomicFileReplace(const QString& targetPath) : _target(ResolveTarget(targetPath)) {}

CAtomicFileReplace::~CAtomicFileReplace() = default;

bool CAtomicFileReplace::Open() {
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
  if (!_file->flush() || ::fsync(_file->handle()) != 0) {
    _error = QStringLiteral("Could not write %1: %2").arg(_target, _file->errorString());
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
    _error =
        QStringLiteral("Could not replace %1: %2").arg(_target, QString::fromLocal8Bit(std::strerror(errno)));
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
  auto file = std::make_unique<QTemporaryFile>(TemplateBeside(ResolveTarget(targetPath), stem));
  if (!file->open()) {
    error = QStringLiteral("Could not create a file beside %1: %2").arg(targetPath, file->errorString());
    return nullptr;
  }
  return file;
}
