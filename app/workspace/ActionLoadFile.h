#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CFileObject;
class QString;

// Reads a document file into a new document root. Parameter: the path (QString). Result, when the
// caller asks for one: the loaded document (CFileObject*), null when the file could not be opened.
// Registered with flags 0x0A: no undo step, no services.
class CActionLoadFile : public CUserAction {
  POM_USER_ACTION(CActionLoadFile)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Opens the file read-only and loads it into a new document root named by the path, no longer
  // untitled, with reading progress reported. A path that is not a readable file leaves `file` null
  // and reports nothing. A damaged file throws std::runtime_error after destroying the partly read
  // document (`file` stays null). The caller runs NotifyFileLoaded on the result.
  static void PublicExecute(const QString& path, CFileObject*& file);
};
