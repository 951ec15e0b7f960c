/*
 * Registers six folder paths as members of one smart struct with its own serializer. A new struct
 * starts them all at the same folder, and each can then change without the others.
 */
#include "app/preferences/PreferredPaths.h"

#include "app/services/AppTools.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CPreferredPaths);
POM_MEMBER(CPreferredPaths, LoadPath, loadPath, 0);
POM_MEMBER(CPreferredPaths, SavePath, savePath, 0);
POM_MEMBER(CPreferredPaths, ImportFBXPath, importFBXPath, 0);
POM_MEMBER(CPreferredPaths, ExportFBXPath, exportFBXPath, 0);
POM_MEMBER(CPreferredPaths, ImportPOANPath, importPOANPath, 0);
POM_MEMBER(CPreferredPaths, ExportPOANPath, exportPOANPath, 0);
POM_SMART_STRUCT_SERIALIZER(CPreferredPaths, "CPreferredPaths");

CPreferredPaths::CPreferredPaths() {
  QString folder;
  apptools::GetPublicDocumentsDirectory(folder);
  // One lookup serves all six, so they start out equal.
  loadPath = savePath = importFBXPath = exportFBXPath = importPOANPath = exportPOANPath = folder;
}
