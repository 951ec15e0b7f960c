#pragma once

#include <memory>

#include "Kestrune/fbxsdk/FbxGlobalSettings.h"
#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

class FbxNode;
class FbxPose;
class FbxSurfaceMaterial;
class FbxAnimStack;
class FbxAnimEvaluator;
class FbxDocumentInfo;

// A scene: a root node with the node tree below it, and every object created in the scene
// (its source objects). Destroying the scene destroys all of them.
class FbxScene : public FbxCollection {
  FBXSDK_LAYER_OBJECT(FbxScene)
 public:
  void Destroy(bool recursive = false) override;

  // The root node; never reported as a node of the file.
  FbxNode* GetRootNode() const { return mRoot; }
  // All nodes of the scene, root included.
  int GetNodeCount() const;
  FbxNode* GetNode(int index) const;

  FbxGlobalSettings& GetGlobalSettings() { return mSettings; }
  const FbxGlobalSettings& GetGlobalSettings() const { return mSettings; }

  // Document information (not owned; the scene keeps the pointer).
  void SetDocumentInfo(FbxDocumentInfo* info) { mInfo = info; }
  FbxDocumentInfo* GetDocumentInfo() const { return mInfo; }
  void SetSceneInfo(FbxDocumentInfo* info) { mInfo = info; }
  FbxDocumentInfo* GetSceneInfo() const { return mInfo; }

  int GetMaterialCount() const;
  FbxSurfaceMaterial* GetMaterial(int index) const;

  // Poses listed in the scene (a pose created in the scene counts once it is added).
  bool AddPose(FbxPose* pose);
  int GetPoseCount() const;
  FbxPose* GetPose(int index) const;

  // The stack whose layers the evaluator blends; the first stack when none was chosen.
  bool SetCurrentAnimationStack(FbxAnimStack* stack);
  FbxAnimStack* GetCurrentAnimationStack() const;
  FbxAnimEvaluator* GetAnimationEvaluator() const { return mEvaluator.get(); }

 protected:
  FbxScene(FbxManager* manager, const char* name);
  ~FbxScene() override;

 private:
  FbxNode* mRoot = nullptr;
  FbxGlobalSettings mSettings;
  FbxDocumentInfo* mInfo = nullptr;
  FbxAnimStack* mCurrentStack = nullptr;
  std::unique_ptr<FbxAnimEvaluator> mEvaluator;
};

}  // namespace fbxsdk
