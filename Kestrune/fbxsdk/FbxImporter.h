#pragma once

#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxObject.h"
#include "Kestrune/fbxsdk/FbxStatus.h"

namespace fbxsdk {

class FbxIOSettings;
class FbxScene;

// Reads a file into a scene. Initialize opens the file and recognises its format; Import reads
// it into a scene. Any bytes are accepted: a damaged file gives false and a message in GetStatus,
// and the scene is left unchanged.
class FbxImporter : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxImporter)
 public:
  // `fileFormat` -1 detects the format from the file; a reader number forces it. False when the
  // file cannot be opened or no reader takes it.
  bool Initialize(const char* fileName, int fileFormat = -1, FbxIOSettings* settings = nullptr);
  // Reads the opened file into `scene` (which should be empty). False on a read error or when
  // the progress callback cancels.
  bool Import(FbxScene* scene, bool nonBlocking = false);

  void SetProgressCallback(FbxProgressCallback callback, void* args = nullptr) {
    mCallback = callback;
    mCallbackArgs = args;
  }
  FbxStatus& GetStatus() { return mStatus; }
  const char* GetFileName() const { return mFileName.Buffer(); }
  int GetFileFormat() const { return mFormat; }
  bool IsFBX() const { return mFormat == 0; }
  // Version of the FBX file (7.4.0 for 7400); 0.0.0 before Initialize or for other formats.
  void GetFileVersion(int& major, int& minor, int& revision) const;
  FbxIOSettings* GetIOSettings() const { return mSettings; }
  // What the last successful Import corrected while reading (for example an enumeration value
  // outside its range, read as the default), one readable message each; empty after a failure.
  int GetWarningCount() const { return static_cast<int>(mWarnings.size()); }
  // Message `index` (0 to GetWarningCount() - 1), or an empty text outside that range.
  const char* GetWarning(int index) const {
    return index >= 0 && index < GetWarningCount() ? mWarnings[index].c_str() : "";
  }

 protected:
  FbxImporter(FbxManager* manager, const char* name) : FbxObject(manager, name) {}

 private:
  bool Report(float percent, const char* status);

  FbxString mFileName;
  int mFormat = -1;
  int mVersion = 0;
  FbxIOSettings* mSettings = nullptr;
  FbxStatus mStatus;
  std::vector<std::string> mWarnings;
  FbxProgressCallback mCallback = nullptr;
  void* mCallbackArgs = nullptr;
};

}  // namespace fbxsdk
