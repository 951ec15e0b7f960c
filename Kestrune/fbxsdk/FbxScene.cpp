/*
 * Builds a scene with its root node and animation evaluator, and answers queries about its
 * content. Nodes, materials, poses and animation stacks are not kept in lists of their own: each
 * query filters the scene's source connections by class, so its result follows the connections as
 * they stand at the call. The constructors and defaults of the document information and the frame
 * rate of the global settings are here too.
 */
#include "Kestrune/fbxsdk/FbxScene.h"

#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxScene, FbxCollection)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxDocumentInfo, FbxObject)

FbxScene::FbxScene(FbxManager* manager, const char* name)
    : FbxCollection(manager, name), mEvaluator(std::make_unique<FbxAnimEvaluator>(this)) {
  // Set before the root node is created in this scene, so code reached from that call already
  // finds the pointer in place.
  mScene = this;
  mRoot = FbxNode::Create(this, "RootNode");
}

FbxScene::~FbxScene() = default;

void FbxScene::Destroy(bool) {
  // Every object created in this scene goes with it.
  std::vector<FbxObject*> content;
  // Gathers first and destroys afterwards: destroying inside the loop would remove objects whose
  // mManagerNext link the walk still needs.
  for (FbxObject* o = GetFbxManager()->FirstObject(); o; o = o->mManagerNext)
    if (o->GetScene() == this) content.push_back(o);
  GetFbxManager()->DestroyObjects(content);
}

int FbxScene::GetNodeCount() const {
  return GetSrcObjectCount<FbxNode>();
}

FbxNode* FbxScene::GetNode(int index) const {
  return GetSrcObject<FbxNode>(index);
}

int FbxScene::GetMaterialCount() const {
  return GetSrcObjectCount<FbxSurfaceMaterial>();
}

FbxSurfaceMaterial* FbxScene::GetMaterial(int index) const {
  return GetSrcObject<FbxSurfaceMaterial>(index);
}

// Connecting and listing are separate states. A pose already connected but not yet listed becomes
// listed here; adding it a second time changes nothing and gives false, as does null.
bool FbxScene::AddPose(FbxPose* pose) {
  if (!pose) return false;
  if (!IsConnectedSrcObject(pose)) ConnectSrcObject(pose);
  if (pose->mListed) return false;
  pose->mListed = true;
  return true;
}

int FbxScene::GetPoseCount() const {
  int count = 0;
  for (int i = 0; i < GetSrcObjectCount<FbxPose>(); ++i)
    if (GetSrcObject<FbxPose>(i)->mListed) ++count;
  return count;
}

FbxPose* FbxScene::GetPose(int index) const {
  for (int i = 0; i < GetSrcObjectCount<FbxPose>(); ++i) {
    FbxPose* pose = GetSrcObject<FbxPose>(i);
    // The index counts down on listed poses only, because && skips the decrement for the others.
    // With A unlisted and B and C listed, GetPose(1) passes A, lowers the index to 0 at B and
    // returns C.
    if (pose->mListed && index-- == 0) return pose;
  }
  return nullptr;
}

bool FbxScene::SetCurrentAnimationStack(FbxAnimStack* stack) {
  // A stack must be a source object of this scene to be chosen. Null is accepted and clears the
  // choice, which brings back the first stack.
  if (stack && !IsConnectedSrcObject(stack)) return false;
  mCurrentStack = stack;
  return true;
}

FbxAnimStack* FbxScene::GetCurrentAnimationStack() const {
  // The connection is checked at each call, so a chosen stack that has since been disconnected
  // gives way to the first connected one.
  if (mCurrentStack && IsConnectedSrcObject(mCurrentStack)) return mCurrentStack;
  return GetSrcObject<FbxAnimStack>(0);
}

FbxDocumentInfo::FbxDocumentInfo(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  Original_ApplicationVendor = AddStaticProperty(FbxStringDT, "Original|ApplicationVendor");
  Original_ApplicationName = AddStaticProperty(FbxStringDT, "Original|ApplicationName");
  Original_ApplicationVersion = AddStaticProperty(FbxStringDT, "Original|ApplicationVersion");
  Original_FileName = AddStaticProperty(FbxStringDT, "Original|FileName");
  LastSaved_ApplicationVendor = AddStaticProperty(FbxStringDT, "LastSaved|ApplicationVendor");
  LastSaved_ApplicationName = AddStaticProperty(FbxStringDT, "LastSaved|ApplicationName");
  LastSaved_ApplicationVersion = AddStaticProperty(FbxStringDT, "LastSaved|ApplicationVersion");
}

double FbxGlobalSettings::GetFrameRate() const {
  // In custom mode the rate is the stored number; in the other modes it follows from the mode
  // alone and mCustomFrameRate is ignored.
  return mTimeMode == FbxTime::eCustom ? mCustomFrameRate : FbxTime::GetFrameRate(mTimeMode);
}

}  // namespace fbxsdk
