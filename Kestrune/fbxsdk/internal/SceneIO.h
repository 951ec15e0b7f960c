#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fbxsdk {

class FbxScene;
class FbxStatus;
class FbxIOSettings;

// Progress of a read or write, 0 to 100; false asks to stop.
using SceneProgress = std::function<bool(float percent, const char* status)>;

// Reads an FBX file (binary or ASCII) into `scene`. On failure the status says why and the scene
// keeps only what it held before. Embedded media are extracted to "<stem>.fbm" beside the file.
// `warnings`, when given, receives what a successful read had to correct (values out of range).
bool ReadFbxScene(const std::string& path, FbxScene* scene, FbxStatus& status, const SceneProgress& progress,
                  int* fileVersion, std::vector<std::string>* warnings = nullptr);

// Reads an OBJ (1), COLLADA (2) or BVH (3) file through assimp into `scene`, with the same
// failure contract.
bool ReadAssimpScene(const std::string& path, int format, FbxScene* scene, FbxStatus& status,
                     const SceneProgress& progress);

// Writes `scene` as FBX: binary or ASCII, file version 7100 to 7700. `settings` may be null (all
// defaults). The file is written beside `path` and renamed over it.
bool WriteFbxScene(FbxScene* scene, const std::string& path, bool ascii, int version,
                   const FbxIOSettings* settings, FbxStatus& status, const SceneProgress& progress);

}  // namespace fbxsdk
