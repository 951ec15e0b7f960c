/*
 * Turns a file name into a filled scene in two steps that must run in order. Initialize checks
 * that the file opens and settles the format number; Import then hands the name to the FBX reader
 * for format 0 or to the Assimp reader for the others. Both leave failures in the shared status,
 * and progress passes through Report.
 */
#include "Kestrune/fbxsdk/FbxImporter.h"

#include <cstdio>

#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/internal/SceneIO.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxImporter, FbxObject)

bool FbxImporter::Initialize(const char* fileName, int fileFormat, FbxIOSettings* settings) {
  mFileName = fileName ? fileName : "";
  mSettings = settings;
  // Reset before any check can fail, so a failed Initialize makes the next Import refuse instead
  // of reading with an earlier format.
  mFormat = -1;
  mVersion = 0;
  mStatus.Clear();
  FILE* f = std::fopen(mFileName.Buffer(), "rb");
  if (!f) {
    mStatus.SetCode(FbxStatus::eFailure, ("Cannot open the file " + mFileName.Str()).c_str());
    return false;
  }
  std::fclose(f);
  const FbxIOPluginRegistry* registry = GetFbxManager()->GetIOPluginRegistry();
  // A forced format skips detection but still has to pass the range check below.
  const int format = fileFormat >= 0 ? fileFormat : registry->DetectReaderFileFormat(mFileName.Buffer());
  if (format < 0 || format >= registry->GetReaderFormatCount()) {
    mStatus.SetCode(FbxStatus::eInvalidFile, ("Unrecognised file format: " + mFileName.Str()).c_str());
    return false;
  }
  mFormat = format;
  return true;
}

bool FbxImporter::Report(float percent, const char* status) {
  // Without a callback the answer is true, meaning carry on.
  return mCallback ? mCallback(mCallbackArgs, percent, status) : true;
}

bool FbxImporter::Import(FbxScene* scene, bool) {
  if (!scene) {
    mStatus.SetCode(FbxStatus::eInvalidParameter, "No scene to import into");
    return false;
  }
  if (mFormat < 0) {
    mStatus.SetCode(FbxStatus::eFailure, "The importer was not initialised with a readable file");
    return false;
  }
  mStatus.Clear();
  mWarnings.clear();
  const SceneProgress progress = [this](float percent, const char* status) {
    return Report(percent, status);
  };
  if (mFormat == 0) return ReadFbxScene(mFileName.Str(), scene, mStatus, progress, &mVersion, &mWarnings);
  return ReadAssimpScene(mFileName.Str(), mFormat, scene, mStatus, progress);
}

void FbxImporter::GetFileVersion(int& major, int& minor, int& revision) const {
  // Splits the number by decimal digits: 7400 gives 7, 4, 0.
  major = mVersion / 1000;
  minor = (mVersion % 1000) / 100;
  revision = mVersion % 100;
}

}  // namespace fbxsdk
