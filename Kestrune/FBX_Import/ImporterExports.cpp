// The exported entry points of reading: the single importer's creation, frame-rate check and end.
#include "Kestrune/Kestrune/Kestrune.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "Kestrune/FBX_Import/MyFBXImporter.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"

FBXImporter* CreateImporter(const QString& path, FBXImporterCallback* callback) {
  CLibraryCall call("CreateImporter");
  if (call.Refused()) return nullptr;
  const QByteArray utf8 = path.toUtf8();
  if (!MyFBXImporter::_importer) {
    MyFBXImporter::_importer = new MyFBXImporter;
    if (!MyFBXImporter::_importer->Initialize(utf8.constData(), callback)) {
      MyFBXImporter::DestroyCurrent();
      return nullptr;
    }
  }
  MyFBXImporter* importer = MyFBXImporter::_importer;
  if (!importer->ConvertScene(utf8.constData(), callback)) {
    MyFBXImporter::DestroyCurrent();
    return nullptr;
  }
  return importer;
}

void DeleteImporter() {
  CLibraryCall call("DeleteImporter");
  if (call.Refused()) return;
  MyFBXImporter::DestroyCurrent();
}

bool FBXCheckFrameRate(const QString& path, const SceneInfoInterface& sceneInfo,
                       FBXImporterCallback* callback) {
  CLibraryCall call("FBXCheckFrameRate");
  if (call.Refused()) return true;
  if (MyFBXImporter::_importer) {
    // The application always ends a check with CreateImporter or DeleteImporter; an importer
    // left over is ended so that the new file is the one checked and imported.
    qWarning("Kestrune: FBXCheckFrameRate: the previous importer was still open; it is closed");
    MyFBXImporter::DestroyCurrent();
  }
  const QByteArray utf8 = path.toUtf8();
  MyFBXImporter::_importer = new MyFBXImporter;
  if (!MyFBXImporter::_importer->Initialize(utf8.constData(), callback)) {
    MyFBXImporter::DestroyCurrent();
    return true;
  }
  return MyFBXImporter::_importer->CheckSceneFrameRate(utf8.constData(), sceneInfo, callback);
}
