/*
 * Reads an FBX file into an SDK scene and reports its contents to the application's callback.
 * Initialize comes first, since it makes the manager, reader and scene that the other methods use;
 * its `imported` flag decides whether conversion and the frame rate check do their work.
 * EnumContents then reports the materials, followed by a depth-first walk in which each node
 * receives the handle its children are to be attached to. The callback is static, so the SDK's
 * progress function can reach it without an object. Teardown ends the object's life and gives the
 * shared manager back.
 */
#include "Kestrune/FBX_Import/MyFBXImporter.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstring>

#include "Kestrune/FBX_Import/FrameRate.h"
#include "Kestrune/FBX_Import/NodeKinds.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/ExchangeTables.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxAxisSystem.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

MyFBXImporter* MyFBXImporter::_importer = nullptr;
FBXImporterCallback* MyFBXImporter::_callback = nullptr;

bool MyFBXImporter::Initialize(const char* path, FBXImporterCallback* callback) {
  scene = nullptr;
  imported = false;
  CFbxSdkManager* holder = CFbxSdkManager::Get();
  if (!holder) {
    qWarning("Kestrune: cannot read \"%s\": the FBX manager cannot be made", path);
    return false;
  }
  // Teardown gives this use back, and recognises that it was taken by a non-null `manager`.
  holder->AddUser();
  manager = holder->GetManager();
  ioSettings = FbxIOSettings::Create(manager, IOSROOT);
  manager->SetIOSettings(ioSettings);
  sdkImporter = FbxImporter::Create(manager, "");
  _callback = callback;
  fileName = path;
  // The -1 lets the SDK detect the file format. On failure `scene` stays null and `imported`
  // false, while the manager is held until Teardown.
  if (!sdkImporter->Initialize(path, -1, ioSettings)) {
    qWarning("Kestrune: cannot open \"%s\": %s", path, sdkImporter->GetStatus().GetErrorString());
    sdkImporter->Destroy(true);
    sdkImporter = nullptr;
    return false;
  }
  scene = FbxScene::Create(manager, "myScene");
  // Set before Import, which is the step that reports progress. The null argument is enough
  // because ProgressCallback works through the static `_callback`.
  sdkImporter->SetProgressCallback(&MyFBXImporter::ProgressCallback, nullptr);
  imported = sdkImporter->Import(scene);
  if (!imported)
    qWarning("Kestrune: cannot read \"%s\": %s", path, sdkImporter->GetStatus().GetErrorString());
  return true;
}

bool MyFBXImporter::ConvertScene(const char*, FBXImporterCallback*) {
  // `imported` is set only after the scene exists, so this test also covers a null `scene`.
  if (!imported) return false;
  FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded)
      .ConvertScene(scene);
  FbxSystemUnit::cm.ConvertScene(scene);
  return true;
}

bool MyFBXImporter::CheckSceneFrameRate(const char*, const SceneInfoInterface& sceneInfo,
                                        FBXImporterCallback*) {
  // A failed read counts as a match, so the application is not asked about the rate of a file
  // without usable contents.
  if (!imported) return true;
  const FbxGlobalSettings& settings = scene->GetGlobalSettings();
  const FbxTime::EMode mode = settings.GetTimeMode();
  // The custom mode has no rate of its own; the number is stored beside it in the settings.
  const double rate = mode == FbxTime::eCustom ? settings.GetCustomFrameRate() : FbxTime::GetFrameRate(mode);
  // Rounding keeps near-equal rates from counting as different: 29.97 becomes 30 and matches an
  // application running at 30.
  const unsigned int fileRate = RoundFrameRate(static_cast<float>(rate));
  if (scene->GetSrcObjectCount<FbxAnimStack>() == 0) return true;
  // Without a GetFrameRate function there is nothing to compare with, so the file is accepted. A
  // mismatch returns false even if no dialog function is supplied.
  if (!sceneInfo.GetFrameRate || fileRate == sceneInfo.GetFrameRate()) return true;
  if (sceneInfo.OpenImportDialog) sceneInfo.OpenImportDialog(sceneInfo.GetFrameRate(), fileRate);
  return false;
}

bool MyFBXImporter::ProgressCallback(void*, float percent, const char* status) {
  if (_callback) _callback->UpdateProgress(percent, QString::fromUtf8(status ? status : ""));
  // Keep the caller's window alive, but let no click or key reach the application meanwhile:
  // a user command started from here would run inside this read.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // True tells the SDK to go on reading; false would cancel the import.
  return true;
}

// The copy belongs to `ownedStrings` and is released with `delete[]` in Teardown, so callers must
// neither free it nor use it afterwards. The extra byte holds the terminator.
char* MyFBXImporter::GetString(const FbxString& text) {
  const size_t size = std::strlen(text.Buffer()) + 1;
  char* copy = new char[size];
  std::memcpy(copy, text.Buffer(), size);
  ownedStrings.push_back(copy);
  return copy;
}

void MyFBXImporter::DestroyCurrent() {
  if (!_importer) return;
  MyFBXImporter* importer = _importer;
  _importer = nullptr;
  importer->Teardown();
}

// When the guard refuses the call, nothing is released and the object stays alive.
void MyFBXImporter::Destroy() {
  CLibraryCall call("Destroy");
  if (call.Refused()) return;
  Teardown();
}

// The order matters: the reader and the scene were made from the manager, so they go before its
// use is given back. After `delete this` no member may be touched, which is why `heldManager` is
// copied to a local first; `_callback` is static and can still be cleared.
void MyFBXImporter::Teardown() {
  if (_importer == this) _importer = nullptr;
  if (sdkImporter) {
    sdkImporter->Destroy(true);
    sdkImporter = nullptr;
  }
  if (scene) scene->Destroy(false);
  for (char* text : ownedStrings) delete[] text;
  const bool heldManager = manager != nullptr;
  delete this;
  _callback = nullptr;
  // An open exporter may still use the manager: it is released with its last user.
  if (heldManager) CFbxSdkManager::RemoveUser();
}

void MyFBXImporter::EnumContents() {
  CLibraryCall call("EnumContents");
  if (call.Refused()) return;
  EnumMaterials();
  if (!scene || !scene->GetRootNode()) return;
  visitedNodeCount = 0;
  nodeCount = scene->GetNodeCount();
  FbxNode* root = scene->GetRootNode();
  // The root itself is not reported. Its children start with a null parent handle, which makes
  // them the top level for the application.
  for (int i = 0; i < root->GetChildCount(); ++i) EnumHierarchy(root->GetChild(i), nullptr, 0);
}

// `skeleton` is true for every kind the walk records except meshes, so `skeletonNodes` also holds
// dummies, cameras and camera targets. Recording a node again replaces its handle.
void MyFBXImporter::Record(FbxNode* node, void* handle, bool skeleton) {
  if (skeleton) skeletonNodes.push_back(node);
  nodeHandles[node] = handle;
}

// Uses `find` because `operator[]` would insert an entry for an unknown node. Null can also mean
// that the node was recorded with a null handle.
void* MyFBXImporter::HandleOf(FbxNode* node) const {
  const auto found = nodeHandles.find(node);
  return found == nodeHandles.end() ? nullptr : found->second;
}

// Reports a node before its children, because they need its handle as their parent. A node that is
// not reported passes on the handle it was given: in A > B > C with B skipped, C is attached to A.
void MyFBXImporter::EnumHierarchy(FbxNode* node, void* parent, int depth) {
  FBXImporterCallback* callback = _callback;
  const NodeAction action = ActionOfNode(node);
  const int noScale = NoScaleInheritance(node);
  const QString name = QString::fromUtf8(node->GetName());
  Vector4 t, r, s;
  void* handle = parent;

  // A null node that is a look-at target is left out here; the camera case reports its target
  // together with the camera.
  if (action != NodeAction::Nothing && !(action == NodeAction::Null && IsLookAtTarget(node))) {
    // The infinite time asks for the default pose instead of a moment of the animation.
    FbxAMatrix local = node->EvaluateLocalTransform(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot);
    // The geometric offset belongs to the mesh alone. As the right-hand factor it acts on the
    // points before the local transform, and GetMeshBindGTM multiplies on the same side.
    if (action == NodeAction::Mesh) local = local * GeometricTransform(node);
    DecomposeToVectors(local, t, r, s);
    switch (action) {
      case NodeAction::Null: {
        // Only the topmost null of a chain can carry this flag; one below another null or a joint
        // gets false without searching its descendants.
        const bool hasSkeletonBelow =
            RecHasDummyOrSkeletonAsAncestor(node) ? false : RecHasSkeletonAsDescendant(node);
        handle = IsAnimatedDummy(node)
                     ? (callback ? callback->AddBone(parent, node, name, t, r, s, noScale) : nullptr)
                     : (callback ? callback->AddDummy(parent, name, t, r, s, noScale, hasSkeletonBelow, false)
                                 : nullptr);
        Record(node, handle, true);
        break;
      }
      case NodeAction::Joint:
        handle = callback ? callback->AddBone(parent, node, name, t, r, s, noScale) : nullptr;
        Record(node, handle, true);
        break;
      case NodeAction::Mesh: {
        FbxMesh* mesh = node->GetMesh();
        handle = callback ? callback->AddMesh(parent, name, mesh, t, r, s, noScale) : nullptr;
        Record(node, handle, false);
        if (mesh && mesh->GetDeformerCount(FbxDeformer::eBlendShape) > 0) blendshapeNodes.push_back(node);
        break;
      }
      case NodeAction::Camera: {
        FbxCamera* camera = node->GetCamera();
        FbxNode* targetNode = node->GetTarget();
        // Without a target the callback receives the origin, no rotation and unit scale.
        Vector4 tt(0, 0, 0, 1), tr(0, 0, 0, 0), ts(1, 1, 1, 0);
        QString targetName;
        int targetNoScale = 0;
        if (targetNode) {
          const FbxAMatrix global =
              targetNode->EvaluateGlobalTransform(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot);
          DecomposeToVectors(global, tt, tr, ts);
          const FbxVector4 pivot = targetNode->GetRotationPivot(FbxNode::eSourcePivot);
          // The target point is the global translation plus the rotation pivot: (10, 0, 0) with
          // pivot (0, 5, 0) gives (10, 5, 0).
          tt.x += static_cast<float>(pivot[0]);
          tt.y += static_cast<float>(pivot[1]);
          tt.z += static_cast<float>(pivot[2]);
          targetName = QString::fromUtf8(targetNode->GetName());
          targetNoScale = NoScaleInheritance(targetNode);
        }
        void* cameraHandle = nullptr;
        void* targetHandle = nullptr;
        if (callback)
          callback->AddCameraAndTargetAndHideJoint(parent, node, cameraHandle, name, t, r, s,
                                                   camera ? static_cast<float>(camera->GetNearPlane()) : 0.0f,
                                                   camera ? static_cast<float>(camera->GetFarPlane()) : 0.0f,
                                                   noScale, targetNode, targetHandle, targetName, tt, tr, ts,
                                                   targetNoScale);
        handle = cameraHandle;
        Record(node, cameraHandle, true);
        if (targetNode) Record(targetNode, targetHandle, true);
        break;
      }
      case NodeAction::OtherDummy:
        handle = callback ? callback->AddDummy(parent, name, t, r, s, noScale, false, true) : nullptr;
        Record(node, handle, true);
        break;
      case NodeAction::Nothing:
        break;
    }
  }

  for (int i = 0; i < node->GetChildCount(); ++i) EnumHierarchy(node->GetChild(i), handle, depth + 1);

  // A node is counted after its whole subtree, and also when it was not reported. With 8 nodes,
  // the fourth one finished reports 50 percent.
  ++visitedNodeCount;
  if (callback && nodeCount > 0)
    callback->UpdateProgress(static_cast<float>(visitedNodeCount) * 100.0f / static_cast<float>(nodeCount),
                             QString());
}

void* MyFBXImporter::GetBindPose(void* mesh) {
  // The cast is unchecked: `mesh` must be the pointer that AddMesh received.
  auto* geometry = static_cast<FbxMesh*>(mesh);
  if (!geometry || !scene) return nullptr;
  FbxNode* node = geometry->GetNode(0);
  if (!node) return nullptr;
  std::vector<FbxPose*> poses;
  std::vector<int> indices;
  if (!FbxPose::GetBindPoseContaining(scene, node, poses, indices) || poses.empty()) return nullptr;
  // If several bind poses contain the node, the first one is used.
  return poses.front();
}

// `pose` is a result of GetBindPose. When the node is not in it, the result is false and the three
// outputs keep their old values.
bool MyFBXImporter::GetBindPoseLocation(void* pose, void* node, Vector4& translation, Vector4& rotation,
                                        Vector4& scaling) {
  auto* bindPose = static_cast<FbxPose*>(pose);
  if (!bindPose || !node) return false;
  const int index = bindPose->Find(static_cast<FbxNode*>(node));
  if (index < 0) return false;
  DecomposeToVectors(bindPose->GetMatrix(index).ToAffine(), translation, rotation, scaling);
  return true;
}
