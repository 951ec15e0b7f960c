#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

class FbxNode;

// A pose: a matrix per node, either a bind pose (global matrices at bind time) or a rest pose.
class FbxPose : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxPose)
 public:
  void SetIsBindPose(bool isBindPose) { mBindPose = isBindPose; }
  bool IsBindPose() const { return mBindPose; }
  bool IsRestPose() const { return !mBindPose; }

  // Adds a node's matrix and returns its index; a node already in the pose gets its entry
  // replaced. `multipleBindPose` (a node may belong to several bind poses) is always allowed.
  // -1 for a null node.
  int Add(FbxNode* node, const FbxMatrix& matrix, bool localMatrix = false, bool multipleBindPose = true);
  void Remove(int index);
  int GetCount() const { return static_cast<int>(mEntries.size()); }
  FbxNode* GetNode(int index) const;
  FbxMatrix GetMatrix(int index) const;
  bool IsLocalMatrix(int index) const;
  // Index of the node's entry, or -1.
  int Find(const FbxNode* node) const;

  // Bind poses of the scene listing `node`: fills the poses and the node's index in each;
  // returns whether any was found.
  static bool GetBindPoseContaining(FbxScene* scene, const FbxNode* node, std::vector<FbxPose*>& poses,
                                    std::vector<int>& indices);

  // Internal: set when the pose is in its scene's pose list.
  bool mListed = false;

 protected:
  FbxPose(FbxManager* manager, const char* name) : FbxObject(manager, name) {}

 private:
  struct Entry {
    FbxNode* node;
    FbxMatrix matrix;
    bool local;
  };
  std::vector<Entry> mEntries;
  bool mBindPose = false;

 public:
  // Drops the entries of a node that is being destroyed.
  void ForgetNode(const FbxNode* node);
};

}  // namespace fbxsdk
