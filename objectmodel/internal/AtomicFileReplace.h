#pragma once

#include <QString>

#include <memory>

class QFile;
class QTemporaryFile;

// Replaces a file so that at every instant the path holds either the old content or the whole new
// one: the new content is written to a uniquely named file beside the target, synced to disk and
// renamed over the target. Until Commit succeeds the target is never touched; a replacement that
// is abandoned (failure, exception, destruction without Commit) removes its file.
class CAtomicFileReplace {
 public:
  // `targetPath`: the file to replace; a symbolic link is followed, so the file it points at is
  // replaced and the link stays.
  explicit CAtomicFileReplace(const QString& targetPath);
  ~CAtomicFileReplace();
  CAtomicFileReplace(const CAtomicFileReplace&) = delete;
  CAtomicFileReplace& operator=(const CAtomicFileReplace&) = delete;

  // Creates the new file beside the target, open for reading and writing. False, with Error()
  // set, when it cannot be created.
  bool Open();
  // The new file, valid after a successful Open.
  QFile* File();
  // Flushes and syncs the new file, gives it the target's permissions (or the usual ones for a new
  // file) and renames it over the target. False, with Error() set and the target unchanged, when
  // any of these fails.
  bool Commit();

  // A scratch file beside the target with a unique name, removed when the returned object dies.
  // `stem` names the file's use. None, with `error` set, when it cannot be created.
  static std::unique_ptr<QTemporaryFile> OpenScratch(const QString& targetPath, const QString& stem,
                                                     QString& error);

  const QString& Error() const { return _error; }
  const QString& TargetPath() const { return _target; }

 private:
  QString _target;
  QString _error;
  std::unique_ptr<QTemporaryFile> _file;
};
