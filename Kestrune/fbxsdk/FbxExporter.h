#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"
#include "Kestrune/fbxsdk/FbxStatus.h"

namespace fbxsdk {

class FbxIOSettings;
class FbxScene;

// Renaming of objects on export; names are always written as they are.
class FbxSceneRenamer {
 public:
  enum ERenamingMode { eNone };
};

// Writes a scene to a file. The file is written beside its final place and renamed over it, so a
// failed write leaves an existing file untouched.
class FbxExporter : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxExporter)
 public:
  // "FBX201400" (7.4, the default) and the other FBX2011 to FBX201900 names of 7.1 to 7.7
  // binary versions; false and no change for any other text.
  bool SetFileExportVersion(const char* version,
                            FbxSceneRenamer::ERenamingMode mode = FbxSceneRenamer::eNone);
  // `fileFormat` is a writer number (-1: the native writer). False when the format is unknown or
  // the file's folder does not accept a new file.
  bool Initialize(const char* fileName, int fileFormat = -1, FbxIOSettings* settings = nullptr);
  // Writes the scene; false when the scene is null, Initialize did not succeed, the write fails
  // or the progress callback cancels.
  bool Export(FbxScene* scene, bool nonBlocking = false);

  void SetProgressCallback(FbxProgressCallback callback, void* args = nullptr) {
    mCallback = callback;
    mCallbackArgs = args;
  }
  FbxStatus& GetStatus() { return mStatus; }
  const char* GetFileName() const { return mFileName.Buffer(); }

 protected:
  FbxExporter(FbxManager* manager, const char* name) : FbxObject(manager, name) {}

 private:
  FbxString mFileName;
  int mFormat = -1;
  int mVersion = 7400;
  bool mInitialized = false;
  FbxIOSettings* mSettings = nullptr;
  FbxStatus mStatus;
  FbxProgressCallback mCallback = nullptr;
  void* mCallbackArgs = nullptr;
};

}  // namespace fbxsdk
