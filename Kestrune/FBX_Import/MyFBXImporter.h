#pragma once

// The library's one importer: opens an FBX file through the FBX layer, converts it to Y up,
// right-handed, centimetres, and reports its materials and node tree to the application's
// callback.
#include <map>
#include <vector>

#include "Kestrune/Kestrune/ExchangeInterfaces.h"
#include "Kestrune/fbxsdk/FbxString.h"

class FBXImporterCallback;
struct SceneInfoInterface;
namespace fbxsdk {
class FbxScene;
class FbxManager;
class FbxImporter;
class FbxIOSettings;
class FbxNode;
class FbxProperty;
}  // namespace fbxsdk

class MyFBXImporter final : public FBXImporter {
 public:
  static MyFBXImporter* _importer;
  static FBXImporterCallback* _callback;

  MyFBXImporter() = default;
  MyFBXImporter(const MyFBXImporter&) = delete;
  MyFBXImporter& operator=(const MyFBXImporter&) = delete;

  // Opens and reads `path` (UTF-8). False when the file cannot be opened or no reader takes it;
  // true otherwise, whether the read succeeded or not (see `imported`). Messages go to qWarning.
  bool Initialize(const char* path, FBXImporterCallback* callback);
  // Converts the scene to Y up, right-handed, centimetres; false when the read had failed.
  bool ConvertScene(const char* path, FBXImporterCallback* callback);
  // True when the file has no animation or its frame rate, rounded to the nearest whole rate,
  // equals the application's; otherwise asks the application to show its import dialog and
  // returns false.
  bool CheckSceneFrameRate(const char* path, const SceneInfoInterface& sceneInfo,
                           FBXImporterCallback* callback);
  static bool ProgressCallback(void* arguments, float percent, const char* status);
  // A copy of `text` that lives until Destroy.
  char* GetString(const fbxsdk::FbxString& text);
  // Destroys the single importer, if any, without taking the call guard (the caller holds it).
  static void DestroyCurrent();

  void EnumContents() override;
  void Destroy() override;
  void EnumAnimationsMergeLayers() override;
  void ConvertPivotAnimationRec(fbxsdk::FbxNode* node, bool isRoot) override;
  void EnumAnimationsWithLayers() override;
  void* GetBindPose(void* mesh) override;
  bool GetBindPoseLocation(void* pose, void* node, Vector4& translation, Vector4& rotation,
                           Vector4& scaling) override;

  // The path of the first connected file texture of a material property whose image file is
  // found, or null. See TextureSearch.h for the places searched.
  char* GetTextureFileName(const fbxsdk::FbxProperty& property);

 private:
  ~MyFBXImporter() = default;
  // Destroy's work: releases the reader, the scene, the kept strings, this object and the manager.
  void Teardown();
  void EnumMaterials();
  void EnumHierarchy(fbxsdk::FbxNode* node, void* parent, int depth);
  void Record(fbxsdk::FbxNode* node, void* handle, bool skeleton);
  // The application's handle of a walked node, or null.
  void* HandleOf(fbxsdk::FbxNode* node) const;

  fbxsdk::FbxScene* scene = nullptr;
  fbxsdk::FbxString fileName;
  std::vector<fbxsdk::FbxNode*> skeletonNodes;
  std::vector<fbxsdk::FbxNode*> blendshapeNodes;
  std::map<fbxsdk::FbxNode*, void*> nodeHandles;
  int visitedNodeCount = 0;
  int nodeCount = 0;
  std::vector<char*> ownedStrings;
  fbxsdk::FbxManager* manager = nullptr;
  fbxsdk::FbxImporter* sdkImporter = nullptr;
  fbxsdk::FbxIOSettings* ioSettings = nullptr;
  bool imported = false;
};
