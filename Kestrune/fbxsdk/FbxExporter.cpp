#include "Kestrune/fbxsdk/FbxExporter.h"

#include <cstdio>
#include <cstring>

#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/internal/SceneIO.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxExporter, FbxObject)

bool FbxExporter::SetFileExportVersion(const char* version, FbxSceneRenamer::ERenamingMode) {
  static const struct {
    const char* name;
    int version;
  } kVersions[] = {{"FBX201100", 7100}, {"FBX201200", 7200}, {"FBX201300", 7300}, {"FBX201400", 7400},
                   {"FBX201600", 7500}, {"FBX201800", 7500}, {"FBX201900", 7700}};
  for (const auto& v : kVersions) {
    if (version && std::strcmp(version, v.name) == 0) {
      mVersion = v.version;
      return true;
    }
  }
  return false;
}

bool FbxExporter::Initialize(const char* fileName, int fileFormat, FbxIOSettings* settings) {
  mInitialized = false;
  mStatus.Clear();
  mFileName = fileName ? fileName : "";
  mSettings = settings;
  const FbxIOPluginRegistry* registry = GetFbxManager()->GetIOPluginRegistry();
  mFormat = fileFormat < 0 ? registry->GetNativeWriterFormat() : fileFormat;
  if (mFormat >= registry->GetWriterFormatCount()) {
    mStatus.SetCode(FbxStatus::eInvalidParameter, "Unknown writer format");
    return false;
  }
  if (mFileName.IsEmpty()) {
    mStatus.SetCode(FbxStatus::eInvalidParameter, "Empty file name");
    return false;
  }
  // The folder must accept a new file: the write goes to a scratch file beside the target.
  const std::string probe = mFileName.Str() + ".kestrune-probe";
  FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) {
    mStatus.SetCode(FbxStatus::eFailure, ("Cannot write in the folder of " + mFileName.Str()).c_str());
    return false;
  }
  std::fclose(f);
  std::remove(probe.c_str());
  mInitialized = true;
  return true;
}

bool FbxExporter::Export(FbxScene* scene, bool) {
  if (!scene || !mInitialized) {
    mStatus.SetCode(FbxStatus::eInvalidParameter,
                    scene ? "The exporter was not initialised" : "No scene to export");
    return false;
  }
  const SceneProgress progress = [this](float percent, const char* status) {
    return mCallback ? mCallback(mCallbackArgs, percent, status) : true;
  };
  return WriteFbxScene(scene, mFileName.Str(), mFormat == 1, mVersion, mSettings, mStatus, progress);
}

}  // namespace fbxsdk
