#pragma once

// The importer and exporter objects that CreateImporter and CreateExporter return. Neither has a
// virtual destructor: an importer ends through Destroy (or DeleteImporter), an exporter through
// DestroyExporter.
#include "Kestrune/Kestrune/ExchangeTypes.h"

class QString;
struct SceneInfoInterface;
struct AnimationInfoInterface;
namespace fbxsdk {
class FbxNode;
}

class FBXImporter {
 public:
  // Reports every material, then walks the node tree, through the importer's callback.
  virtual void EnumContents() = 0;
  // Releases the scene and the importer; every handle it gave out becomes invalid.
  virtual void Destroy() = 0;
  virtual void EnumAnimationsMergeLayers() = 0;
  // Called by the library itself only (it takes an FBX node).
  virtual void ConvertPivotAnimationRec(fbxsdk::FbxNode* node, bool isRoot) = 0;
  virtual void EnumAnimationsWithLayers() = 0;
  // The first bind pose that holds the mesh's node, or null.
  virtual void* GetBindPose(void* mesh) = 0;
  // The node's transform in the pose; false (outputs unchanged) when the node is not in it.
  virtual bool GetBindPoseLocation(void* pose, void* node, Vector4& translation, Vector4& rotation,
                                   Vector4& scaling) = 0;

 protected:
  ~FBXImporter() = default;
};

class FBXExporter {
 public:
  virtual void DestroyExporter() = 0;
  virtual bool FBXExport(const QString& path, const SceneInfoInterface& sceneInfo) = 0;
  virtual bool CreateMaterials(const MaterialPhongInfo* materials, unsigned int count) = 0;
  virtual bool CreateHierarchy(void** firstNodes, int firstCount, void** exportedNodes,
                               int exportedCount) = 0;
  virtual bool CreateAnim(const QString& name, void* animation,
                          const AnimationInfoInterface& animationInfo) = 0;

 protected:
  ~FBXExporter() = default;
};
