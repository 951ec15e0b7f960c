#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkin.h"

// Skins, clusters, blend shapes, their channels and targets, and poses.
namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSkin, FbxDeformer)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxCluster, FbxSubDeformer)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxBlendShape, FbxDeformer)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxBlendShapeChannel, FbxSubDeformer)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxPose, FbxObject)

bool FbxSkin::AddCluster(FbxCluster* cluster) {
  return ConnectSrcObject(cluster);
}
FbxCluster* FbxSkin::RemoveCluster(FbxCluster* cluster) {
  return DisconnectSrcObject(cluster) ? cluster : nullptr;
}
int FbxSkin::GetClusterCount() const {
  return GetSrcObjectCount<FbxCluster>();
}
FbxCluster* FbxSkin::GetCluster(int index) const {
  return GetSrcObject<FbxCluster>(index);
}

void FbxCluster::SetLink(const FbxNode* node) {
  while (FbxNode* old = GetSrcObject<FbxNode>(0)) DisconnectSrcObject(old);
  if (node) ConnectSrcObject(const_cast<FbxNode*>(node));
}

FbxNode* FbxCluster::GetLink() const {
  return GetSrcObject<FbxNode>(0);
}

void FbxCluster::AddControlPointIndex(int index, double weight) {
  mIndices.push_back(index);
  mWeights.push_back(weight);
}

bool FbxBlendShape::AddBlendShapeChannel(FbxBlendShapeChannel* channel) {
  return ConnectSrcObject(channel);
}
FbxBlendShapeChannel* FbxBlendShape::RemoveBlendShapeChannel(FbxBlendShapeChannel* channel) {
  return DisconnectSrcObject(channel) ? channel : nullptr;
}
int FbxBlendShape::GetBlendShapeChannelCount() const {
  return GetSrcObjectCount<FbxBlendShapeChannel>();
}
FbxBlendShapeChannel* FbxBlendShape::GetBlendShapeChannel(int index) const {
  return GetSrcObject<FbxBlendShapeChannel>(index);
}

FbxBlendShapeChannel::FbxBlendShapeChannel(FbxManager* manager, const char* name)
    : FbxSubDeformer(manager, name) {
  DeformPercent = AddStaticProperty(FbxNumberDT, "DeformPercent", true);
}

bool FbxBlendShapeChannel::AddTargetShape(FbxShape* shape, double fullWeight) {
  if (!ConnectSrcObject(shape)) return false;
  mFullWeights.push_back(fullWeight);
  return true;
}

FbxShape* FbxBlendShapeChannel::RemoveTargetShape(FbxShape* shape) {
  for (int i = 0; i < GetTargetShapeCount(); ++i) {
    if (GetTargetShape(i) == shape) {
      DisconnectSrcObject(shape);
      mFullWeights.erase(mFullWeights.begin() + i);
      return shape;
    }
  }
  return nullptr;
}

int FbxBlendShapeChannel::GetTargetShapeCount() const {
  return GetSrcObjectCount<FbxShape>();
}
FbxShape* FbxBlendShapeChannel::GetTargetShape(int index) const {
  return GetSrcObject<FbxShape>(index);
}
FbxBlendShape* FbxBlendShapeChannel::GetBlendShapeDeformer() const {
  return GetDstObject<FbxBlendShape>(0);
}

FbxBlendShapeChannel* FbxShape::GetBlendShapeChannel() const {
  return GetDstObject<FbxBlendShapeChannel>(0);
}

FbxGeometry* FbxShape::GetBaseGeometry() const {
  FbxBlendShapeChannel* channel = GetBlendShapeChannel();
  FbxBlendShape* deformer = channel ? channel->GetBlendShapeDeformer() : nullptr;
  return deformer ? deformer->GetGeometry() : nullptr;
}

int FbxPose::Add(FbxNode* node, const FbxMatrix& matrix, bool localMatrix, bool) {
  if (!node) return -1;
  const int existing = Find(node);
  if (existing >= 0) {
    mEntries[existing].matrix = matrix;
    mEntries[existing].local = localMatrix;
    return existing;
  }
  mEntries.push_back({node, matrix, localMatrix});
  return static_cast<int>(mEntries.size()) - 1;
}

void FbxPose::Remove(int index) {
  if (index >= 0 && index < GetCount()) mEntries.erase(mEntries.begin() + index);
}

FbxNode* FbxPose::GetNode(int index) const {
  return index >= 0 && index < GetCount() ? mEntries[index].node : nullptr;
}

FbxMatrix FbxPose::GetMatrix(int index) const {
  return index >= 0 && index < GetCount() ? mEntries[index].matrix : FbxMatrix();
}

bool FbxPose::IsLocalMatrix(int index) const {
  return index >= 0 && index < GetCount() && mEntries[index].local;
}

int FbxPose::Find(const FbxNode* node) const {
  for (int i = 0; i < GetCount(); ++i)
    if (mEntries[i].node == node) return i;
  return -1;
}

void FbxPose::ForgetNode(const FbxNode* node) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (mEntries[i].node == node) mEntries.erase(mEntries.begin() + i);
}

bool FbxPose::GetBindPoseContaining(FbxScene* scene, const FbxNode* node, std::vector<FbxPose*>& poses,
                                    std::vector<int>& indices) {
  poses.clear();
  indices.clear();
  if (!scene || !node) return false;
  for (int i = 0; i < scene->GetPoseCount(); ++i) {
    FbxPose* pose = scene->GetPose(i);
    const int at = pose->IsBindPose() ? pose->Find(node) : -1;
    if (at >= 0) {
      poses.push_back(pose);
      indices.push_back(at);
    }
  }
  return !poses.empty();
}

}  // namespace fbxsdk
