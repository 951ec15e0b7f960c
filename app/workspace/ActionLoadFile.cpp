#include "app/workspace/ActionLoadFile.h"

#include "app/actions/ParamList.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"

#include <QFile>
#include <QFileInfo>

CUserActionInfo<CActionLoadFile> CActionLoadFile::ActionInfo("CActionLoadFile",
                                                             CUserActionInfoBase::FlagNoUndoStep |
                                                                 CUserActionInfoBase::FlagNoServices2);

void CActionLoadFile::Execute(const CParamListBase& params, CParamList** results) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  CFileObject* file = nullptr;
  PublicExecute(path, file);
  if (file) file->NotifyFileLoaded();
  if (results) *results = new CParamList(1, new CParameterDirect<CFileObject*>(file));
}

void CActionLoadFile::PublicExecute(const QString& path, CFileObject*& file) {
  file = nullptr;
  // A folder opens for reading on this platform but holds no document.
  if (!QFileInfo(path).isFile()) return;
  QFile input(path);
  if (!input.open(QIODevice::ReadOnly)) return;
  CFileObject* document = CFileObject::Create_();
  try {
    document->SetName(CAtom(path));
    document->SetUntitled(false);
    CFileStream stream(&input, false, true);
    document->Load(stream, nullptr);
  } catch (...) {
    document->Destroy();
    throw;
  }
  file = document;
}
