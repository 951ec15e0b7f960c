#pragma once

#include <QString>

#include <memory>

class QDateTime;
class QFile;
class QStringList;
class QTemporaryFile;

// Replaces a file so that at every instant the path holds either the old content or the whole new
// one: the new content is written to a uniquely named file beside the target, synced to disk and
// renamed over the target. Until Commit succeeds the target is never touched; a replacement that
// is abandoned (failure, exception, destruction without Commit) removes its file.
class CAtomicFileReplace {
 public:
  // `targetPath`: the file to replace. A symbolic link is followed to the end of its chain, so the
  // file the last link points at is replaced and the links stay. A chain that loops or ends in a
  // missing file makes Open fail, with an error that names the path.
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

  // A scratch file beside the target (links followed as above) with a unique name, removed when
  // the returned object dies. `stem` names the file's use. None, with `error` set, when it cannot
  // be created.
  static std::unique_ptr<QTemporaryFile> OpenScratch(const QString& targetPath, const QString& stem,
                                                     QString& error);
  // The file a path designates once every symbolic link of the chain it starts is followed: the
  // absolute path of the last link's target, or of the path itself when it is no link (it need not
  // exist). Empty, with `error` set, for a chain that loops or ends in a missing file.
  static QString ResolveLinks(const QString& path, QString& error);
  // Removes the scratch files of the target (links followed) that a replacement killed before its
  // end left beside it: hidden files named after the target and a stem of `stems`, last modified
  // before `olderThan`. Files of other targets, and newer files that another process may be
  // writing, stay. Returns the number removed; failures are ignored.
  static int RemoveStaleScratchFiles(const QString& targetPath, const QStringList& stems,
                                     const QDateTime& olderThan);
  // When the running process started (the modification time of files it did not write is compared
  // with it).
  static QDateTime ProcessStartTime();

  const QString& Error() const { return _error; }
  const QString& TargetPath() const { return _target; }

 private:
  QString _target;
  // Why the target could not be resolved; Open fails with it.
  QString _resolveError;
  QString _error;
  std::unique_ptr<QTemporaryFile> _file;
};
