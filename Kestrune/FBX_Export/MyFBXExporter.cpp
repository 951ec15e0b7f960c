/*
 * Turns the application's node tree into an FBX scene and saves it to a file. Creation registers a
 * user of the shared FBX manager and makes an empty scene, the hierarchy call walks the tree from
 * the root handle and fills that scene, and the export call writes whatever it holds by then.
 * Destruction gives the manager back. The handle-to-node map ties application nodes to scene nodes
 * across these steps, and a recorded manager generation guards against using a scene whose manager
 * has gone.
 */
#include "Kestrune/FBX_Export/MyFBXExporter.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Kestrune/FBX_Export/ExportConversions.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"

using namespace fbxsdk;

FBXExporterCallback* MyFBXExporter::_callback = nullptr;

MyFBXExporter::MyFBXExporter(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo,
                             void* root_)
    : root(root_), nodeTable(&nodeInfo), meshTable(&meshInfo) {}

MyFBXExporter* MyFBXExporter::Create(const NodeInfoInterface& nodeInfo, const MeshInfoInterface& meshInfo,
                                     void* root, FBXExporterCallback* callback) {
  // Constructor and destructor are private, so a caller can only get an exporter whose scene was
  // made.
  MyFBXExporter* exporter = new MyFBXExporter(nodeInfo, meshInfo, root);
  _callback = callback;
  if (!exporter->CreateScene()) {
    // A library must not end its host process: the application sees a failed export.
    delete exporter;
    CFbxSdkManager::RemoveUser();
    return nullptr;
  }
  return exporter;
}

bool MyFBXExporter::CreateScene() {
  CFbxSdkManager* holder = CFbxSdkManager::Get();
  if (!holder) return false;
  // This user keeps the shared manager alive until DestroyExporter takes it back.
  holder->AddUser();
  FbxManager* manager = holder->GetManager();
  managerGeneration = CFbxSdkManager::GetGeneration();
  FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
  // The manager keeps the settings; SaveScene fetches them from there, not from a member.
  manager->SetIOSettings(settings);
  scene = FbxScene::Create(manager, "My Scene");
  if (!scene) {
    std::printf("Error: Unable to create FBX scene!\n");
    return false;
  }
  return true;
}

// A manager existing is not enough: if generation 1 was recorded and the current one is 2, the
// scene died with the first manager and its pointer must not be followed.
bool MyFBXExporter::Alive() const {
  return scene && CFbxSdkManager::GetOrNot() && CFbxSdkManager::GetGeneration() == managerGeneration;
}

bool MyFBXExporter::Usable() const {
  if (Alive()) return true;
  qWarning("Kestrune: the exporter's FBX manager was released; nothing is done");
  return false;
}

// A refused call leaves the exporter intact. Otherwise the order matters: the scene goes before
// the user is removed, since the last user takes the manager along, and the alive result sits in a
// local because no member may be read after the delete. When the manager is already gone, no user
// is removed, as that would take one from a newer manager.
void MyFBXExporter::DestroyExporter() {
  CLibraryCall call("DestroyExporter");
  if (call.Refused()) return;
  // A scene whose manager is gone was destroyed with it.
  const bool alive = Alive();
  if (alive) scene->Destroy();
  scene = nullptr;
  delete this;
  // The manager may also hold an open importer's scene or another exporter's: it is released
  // with its last user.
  if (alive) CFbxSdkManager::RemoveUser();
}

bool MyFBXExporter::FBXExport(const QString& path, const SceneInfoInterface& sceneInfo) {
  CLibraryCall call("FBXExport");
  if (call.Refused() || !Usable()) return false;
  return SaveScene(path, sceneInfo);
}

// The writer registers this with a null argument, so the target can only come from the static
// member. Without a callback, progress is dropped.
bool MyFBXExporter::ProgressCallback(void*, float percent, const char* status) {
  if (_callback) _callback->UpdateProgress(percent, status);
  return true;
}

bool MyFBXExporter::SaveScene(const QString& path, const SceneInfoInterface& info) {
  if (!scene || path.isEmpty()) return false;
  FbxManager* manager = scene->GetFbxManager();
  FbxExporter* writer = FbxExporter::Create(manager, "");
  writer->SetFileExportVersion("FBX201400", FbxSceneRenamer::eNone);

  const FbxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  // The native format stays in use unless ASCII is asked for and an FBX writer has "ascii" in its
  // description. The search is case-sensitive and the first match wins; without a match the export
  // goes on in the native format.
  int format = registry->GetNativeWriterFormat();
  if (info.IsASCIIMode()) {
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i) {
      if (registry->WriterIsFBX(i) && std::strstr(registry->GetWriterFormatDescription(i), "ascii")) {
        format = i;
        break;
      }
    }
  }
  const std::string utf8 = ConvertQStringToString(path);
  FbxIOSettings* settings = manager->GetIOSettings();
  if (!writer->Initialize(utf8.c_str(), format, settings)) {
    qWarning("Kestrune: cannot write \"%s\": %s", utf8.c_str(), writer->GetStatus().GetErrorString());
    writer->Destroy();
    return false;
  }
  // The settings outlive this writer, so every flag is set on each save; otherwise the embedding
  // choice of an earlier export would linger.
  settings->SetBoolProp(EXP_FBX_MATERIAL, true);
  settings->SetBoolProp(EXP_FBX_TEXTURE, true);
  settings->SetBoolProp(EXP_FBX_EMBEDDED, info.IsEmbedMedia());
  settings->SetBoolProp(EXP_FBX_SHAPE, true);
  settings->SetBoolProp(EXP_FBX_GOBO, true);
  settings->SetBoolProp(EXP_FBX_ANIMATION, true);
  settings->SetBoolProp(EXP_FBX_GLOBAL_SETTINGS, true);
  writer->SetProgressCallback(ProgressCallback, nullptr);

  // The scene name is read for the application's sake; the file's title is its path.
  FbxDocumentInfo* document = FbxDocumentInfo::Create(scene, "SceneInfo");
  QString sceneName;
  info.GetSceneName(sceneName);
  document->mTitle = utf8.c_str();
  document->mSubject = "";
  document->mAuthor = "";
  document->mRevision = "";
  document->mKeywords = "";
  document->mComment = "";

  FbxGlobalSettings& global = scene->GetGlobalSettings();
  // The custom rate counts only in custom mode, so both are set: a rate of 48 is stored as 48.0,
  // without rounding to a predefined mode.
  global.SetTimeMode(FbxTime::eCustom);
  global.SetCustomFrameRate(static_cast<double>(info.GetFrameRate()));
  // This only declares the axes, as the next setting declares centimetres; no coordinates are
  // converted here.
  global.SetAxisSystem(
      FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  global.SetSystemUnit(FbxSystemUnit::cm);

  // The application hands over an array made with new[], which is released here once the text has
  // been copied. A null version becomes an empty text.
  char* version = nullptr;
  info.GetVersion(&version);
  const FbxString versionText = version ? version : "";
  delete[] version;
  document->Original_ApplicationVersion.Set(versionText);
  document->LastSaved_ApplicationVersion.Set(versionText);
  document->Original_ApplicationName.Set(FbxString("Pomelia"));
  document->LastSaved_ApplicationName.Set(FbxString("Pomelia"));
  document->Original_ApplicationVendor.Set(FbxString("Veltrisko"));
  document->LastSaved_ApplicationVendor.Set(FbxString("Veltrisko"));

  // A second export of the same scene finds the first one's document info. The new one is attached
  // before the old is destroyed, so the scene never points to a dead object.
  FbxDocumentInfo* former = scene->GetDocumentInfo();
  scene->SetDocumentInfo(document);
  if (former) former->Destroy();
  // False asks for a blocking export, so the result is final and the writer can be destroyed right
  // after its status is read.
  const bool written = writer->Export(scene, false);
  if (!written)
    qWarning("Kestrune: cannot write \"%s\": %s", utf8.c_str(), writer->GetStatus().GetErrorString());
  writer->Destroy();
  return written;
}

// A first count of zero turns the first-node filter off. Skinning waits until the whole tree is
// walked, because a mesh may come before its joints and their nodes must exist by then.
bool MyFBXExporter::CreateHierarchy(void** firstNodes, int firstCount, void** exportedNodes,
                                    int exportedCount) {
  CLibraryCall call("CreateHierarchy");
  if (call.Refused() || !Usable()) return false;
  RecExportHierarchy(scene->GetRootNode(), root, firstCount > 0, firstNodes, firstCount, exportedNodes,
                     exportedCount);
  UpdateSkinnings();
  return true;
}

namespace {
// A null list contains nothing, even with a positive count.
bool Listed(void* handle, void** list, int count) {
  return list && std::find(list, list + count, handle) != list + count;
}
}  // namespace

// Walks depth first. Nodes of type 0 and those skipped by the filter make nothing, but their
// children are still visited and attach to the nearest node made above. With a type 0 root, child
// A, grandchild B and only B as first node, A is skipped, B lands under the scene's root node, and
// everything below B is taken without the filter.
void MyFBXExporter::RecExportHierarchy(FbxNode* parent, void* handle, bool filtering, void** firstNodes,
                                       int firstCount, void** exportedNodes, int exportedCount) {
  const NodeInfoClassI info(nodeTable, handle);
  const int kind = info.GetType();
  if (kind != 0) {
    if (filtering && handle != root && firstCount > 0 && !Listed(handle, firstNodes, firstCount)) {
      // Not a first node: nothing is made here, but first nodes may lie below.
    } else {
      // Unlike the first-node filter, this cuts the whole branch: with A above B above C and only
      // A and C listed, C is never reached.
      if (exportedCount > 0 && !Listed(handle, exportedNodes, exportedCount)) return;
      FbxNode* node = FbxNode::Create(scene, info.GetName());
      node->SetTransformationInheritType(info.GetInheritTransformType() == 1 ? FbxTransform::eInheritRrs
                                                                             : FbxTransform::eInheritRSrs);
      switch (kind) {
        case 1:
          CreateMesh(node, info, MeshInfoClassI(meshTable, handle));
          break;
        case 2:
          CreateJoint(node, info);
          break;
        case 3:
          CreateCamera(node, info);
          break;
        case 4:
          node->SetNodeAttribute(FbxNull::Create(scene, info.GetName()));
          break;
        default:
          break;
      }
      // The three getters take no handle and read the current key, so it must be computed before
      // them. It is deleted before the children are visited, so two nodes' keys never overlap.
      info.ComputeMRSKey();
      Vector4 t, r, s;
      info.GetTranslation(t);
      info.GetRotation(r);
      info.GetScale(s);
      node->LclTranslation.Set(VectorFloatToFbxDouble3(t));
      node->LclRotation.Set(VectorFloatToFbxDouble3(r));
      node->LclScaling.Set(VectorFloatToFbxDouble3(s));
      info.DeleteCurrentMRSKey();
      nodes[handle] = node;
      parent->AddChild(node);
      // Both variables are this call's own copies, so the change reaches the children below but
      // not the siblings.
      parent = node;
      filtering = false;
    }
  }
  const unsigned int children = info.GetChildrenCount();
  for (unsigned int i = 0; i < children; ++i)
    RecExportHierarchy(parent, info.GetChild(i), filtering, firstNodes, firstCount, exportedNodes,
                       exportedCount);
}

// Every joint becomes a limb node, wherever it stands in the tree.
bool MyFBXExporter::CreateJoint(FbxNode* node, const NodeInfoClassI& info) {
  FbxSkeleton* skeleton = FbxSkeleton::Create(scene, info.GetName());
  skeleton->Size.Set(0.666666);
  skeleton->LimbLength.Set(1.0);
  skeleton->SetSkeletonType(FbxSkeleton::eLimbNode);
  node->SetNodeAttribute(skeleton);
  return true;
}

// Only the name and clip planes come from the application; the field of view is not set here.
bool MyFBXExporter::CreateCamera(FbxNode* node, const NodeInfoClassI& info) {
  FbxCamera* camera = FbxCamera::Create(scene, info.GetName());
  camera->SetFormat(FbxCamera::eNTSC);
  camera->SetNearPlane(static_cast<double>(info.GetNearClipPlane()));
  camera->SetFarPlane(static_cast<double>(info.GetFarClipPlane()));
  node->SetNodeAttribute(camera);
  return node != nullptr;
}
