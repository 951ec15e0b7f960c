#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CFileObject;
class QString;

// Reads a document file into a new document root. Parameter: the path (QString). Results, when the
// caller asks for them: the loaded document (CFileObject*), null when the file could not be read,
// then why it could not (QString, empty after a load). Registered with flags 0x0A: no undo step, no
// services.
class CActionLoadFile : public CUserAction {
  POM_USER_ACTION(CActionLoadFile)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Opens the file read-only and loads it into a new document root named by the path, no longer
  // untitled, with reading progress reported. A path that is not a readable file (missing, a
  // folder, not readable) leaves `file` null and stores the system's reason in `error` when given.
  // A damaged file destroys the partly read document (`file` stays null) and stores the reader's
  // located message in `error`; without `error` it throws std::runtime_error instead. The caller
  // runs NotifyFileLoaded on the result.
  static void PublicExecute(const QString& path, CFileObject*& file, QString* error = nullptr);
};
