#pragma once

// The library's exporter: builds an FBX scene from the application's query tables (materials,
// node tree with meshes, skins and blendshapes, then animations) and writes it as an FBX 7.4
// file. Made by CreateExporter, ended by DestroyExporter.
#include <map>
#include <utility>
#include <vector>

#include "Kestrune/FBX_Export/MeshInfoClassI.h"
#include "Kestrune/FBX_Export/NodeInfoClassI.h"
#include "Kestrune/Kestrune/ExchangeInterfaces.h"

class FBXExporterCallback;
class AnimationInfoClassI;
class QString;
namespace fbxsdk {
class FbxScene;
class FbxNode;
class FbxMesh;
class FbxSurfaceMaterial;
class FbxFileTexture;
}  // namespace fbxsdk

class MyFBXExporter final : public FBXExporter {
 public:
  // Progress callback of the exporter made last.
  static FBXExporterCallback* _callback;

  // Makes an exporter and its empty scene over the application's tables (which must outlive it).
  // Null, with nothing left behind, when the FBX manager or the scene cannot be made.
  static MyFBXExporter* Create(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo,
                               void* root, FBXExporterCallback* callback);

  MyFBXExporter(const MyFBXExporter&) = delete;
  MyFBXExporter& operator=(const MyFBXExporter&) = delete;

  void DestroyExporter() override;
  bool FBXExport(const QString& path, const SceneInfoInterface& sceneInfo) override;
  bool CreateMaterials(const MaterialPhongInfo* materials, unsigned int count) override;
  bool CreateHierarchy(void** firstNodes, int firstCount, void** exportedNodes, int exportedCount) override;
  bool CreateAnim(const QString& name, void* animation, const AnimationInfoInterface& animationInfo) override;

  // Given to the file writer: forwards the progress to _callback and never cancels.
  static bool ProgressCallback(void* arguments, float percent, const char* status);

  // The scene being built (for tests of the library's own functions).
  fbxsdk::FbxScene* GetScene() const { return scene; }

 private:
  MyFBXExporter(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo, void* root);
  ~MyFBXExporter() = default;

  // Creates the I/O settings and the scene; false when the scene cannot be made.
  bool CreateScene();
  // Whether the manager that holds the scene is still alive. The application's exit
  // (KestruneDeinitialize) may release it under an exporter; the exporter then only refuses its
  // work and can still be destroyed.
  bool Alive() const;
  // Alive, with a warning when not.
  bool Usable() const;
  bool SaveScene(const QString& path, const SceneInfoInterface& info);

  void RecExportHierarchy(fbxsdk::FbxNode* parent, void* handle, bool filtering, void** firstNodes,
                          int firstCount, void** exportedNodes, int exportedCount);
  bool CreateJoint(fbxsdk::FbxNode* node, const NodeInfoClassI& info);
  bool CreateCamera(fbxsdk::FbxNode* node, const NodeInfoClassI& info);

  // Mesh, blendshape and skin writing (MeshExport.cpp).
  bool CreateMesh(fbxsdk::FbxNode* node, const NodeInfoClassI& info, const MeshInfoClassI& mesh);
  void ExportBlendshapes(fbxsdk::FbxMesh* fbxMesh, const MeshInfoClassI& mesh);
  void UpdateSkinnings();

  // Material writing (MaterialExport.cpp).
  fbxsdk::FbxFileTexture* CreateTexture(const char* fileName);

  // Animation writing (AnimationExport.cpp).
  bool CreateAnim(const QString& name, const AnimationInfoClassI& anim);

  void* root;
  fbxsdk::FbxScene* scene = nullptr;
  unsigned int managerGeneration = 0;
  std::vector<fbxsdk::FbxSurfaceMaterial*> materials;
  std::map<void*, fbxsdk::FbxNode*> nodes;
  std::vector<std::pair<fbxsdk::FbxNode*, MeshInfoClassI>> skinnedMeshes;
  std::vector<std::pair<MeshInfoClassI, fbxsdk::FbxMesh*>> meshes;
  const NodeInfoInterface* nodeTable;
  const MeshInfoInterface* meshTable;
};
