#include "Kestrune/Kestrune/Kestrune.h"

#include "Kestrune/FBX_Import/MyFBXImporter.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"

void KestruneDeinitialize() {
  CLibraryCall call("KestruneDeinitialize");
  if (call.Refused()) return;
  // An importer still open holds objects of the manager: it ends first, so that nothing is left
  // pointing into a destroyed manager.
  MyFBXImporter::DestroyCurrent();
  CFbxSdkManager::Release();
}
