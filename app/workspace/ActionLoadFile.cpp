/*
 * Reads a document file into a new CFileObject and turns a failure into a text. Execute unpacks
 * the path, lets PublicExecute do the reading and returns the document and the error, in that
 * order, when results are wanted.
 */
#include "app/workspace/ActionLoadFile.h"

#include "app/actions/ParamList.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>

CUserActionInfo<CActionLoadFile> CActionLoadFile::ActionInfo("CActionLoadFile",
                                                             CUserActionInfoBase::FlagNoUndoStep |
                                                                 CUserActionInfoBase::FlagNoServices2);

void CActionLoadFile::Execute(const CParamListBase& params, CParamList** results) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  CFileObject* file = nullptr;
  QString error;
  PublicExecute(path, file, &error);
  // Notified here and not in PublicExecute, so that a merge can move the objects first and notify
  // them afterwards.
  if (file) file->NotifyFileLoaded();
  if (results)
    *results =
        new CParamList(2, new CParameterDirect<CFileObject*>(file), new CParameterDirect<QString>(error));
}

void CActionLoadFile::PublicExecute(const QString& path, CFileObject*& file, QString* error) {
  file = nullptr;
  const auto fail = [error](const QString& reason) {
    if (error) *error = reason;
  };
  // A folder opens for reading on this platform but holds no document.
  const QFileInfo info(path);
  // Tested before exists(), which is true for a folder too.
  if (info.isDir()) return fail(QString::fromLocal8Bit(std::strerror(EISDIR)));
  if (!info.exists()) {
    // The system says why: a missing file, but also a path through a file, a symbolic-link loop or
    // a folder that may not be searched.
    struct stat status;
    // ENOENT covers a file that appeared between the two checks.
    const int reason = ::stat(QFile::encodeName(path).constData(), &status) != 0 ? errno : ENOENT;
    return fail(QString::fromLocal8Bit(std::strerror(reason)));
  }
  // Opening a FIFO, for example, could block until something writes to it.
  if (!info.isFile()) return fail(QStringLiteral("Not a regular file"));
  QFile input(path);
  if (!input.open(QIODevice::ReadOnly)) return fail(input.errorString());
  CFileObject* document = CFileObject::Create_();
  try {
    document->SetName(CAtom(path));
    document->SetUntitled(false);
    CFileStream stream(&input, false, true);
    document->Load(stream, nullptr);
  } catch (const std::exception& exception) {
    // The stream is already gone here, as it lives inside the try block.
    document->Destroy();
    if (!error) throw;
    fail(QString::fromLocal8Bit(exception.what()));
    return;
  } catch (...) {
    document->Destroy();
    throw;
  }
  file = document;
}
