// The exported entry point of writing: an exporter per file written.
#include "Kestrune/Kestrune/Kestrune.h"

#include "Kestrune/FBX_Export/MyFBXExporter.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"

FBXExporter* CreateExporter(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo, void* root,
                            FBXExporterCallback* callback) {
  CLibraryCall call("CreateExporter");
  if (call.Refused()) return nullptr;
  return MyFBXExporter::Create(nodeInfo, meshInfo, root, callback);
}
