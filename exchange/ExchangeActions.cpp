/*
 * Brings a file into a scene through two commands, one that compares frame rates and one that
 * reads the file. The check stores the request in SceneInfo, then either starts the import itself
 * or leaves it to the dialog the library opened through SceneI. Import drives the library in a
 * fixed order, contents before animations, and releases the importer before the animations are
 * created. The callback carries the state between these steps and is erased at the end, after a
 * failed opening as well. The closing steps select a controller, post-process, drop empty default
 * characters and clean up the extracted media.
 */
#include "exchange/ExchangeActions.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "animation/UserActionRenderEditFrameRate.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/ExchangeTables.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/RemoveFileSafe.h"
#include "exchange/StringPool.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdlib>
#include <vector>

CUserActionInfo<CActionImportFBX> CActionImportFBX::ActionInfo("CActionImportFBX",
                                                               CUserActionInfoBase::FlagNoServices2);
CUserActionInfo<CActionCheckFBXFrameRate> CActionCheckFBXFrameRate::ActionInfo(
    "CActionCheckFBXFrameRate", CUserActionInfoBase::FlagNoServices2 | CUserActionInfoBase::FlagSynchronous);

namespace {

// "Default character", the name of the character every new document starts with.
constexpr unsigned kTextDefaultCharacter = 843;

// The strings handed to the library for exports live until the program ends.
const bool kStringPoolReleasedAtExit = [] {
  std::atexit([] { StringPool::Release(); });
  return true;
}();

void Post(const QString& text, CLogProgressManager::ELogMode mode, bool queued = false) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, queued);
}

// Whether a 3D object lies below `object`, apart from the hidden folders every character keeps.
bool HasObject3DBelow(const CDataObject* object) {
  for (const CDataObject* child : object->GetChildren()) {
    // A hidden folder does not count itself, but the search still goes into it, so an object
    // inside one makes the answer true.
    if (child->IsObject3D() && !child->IsKindOf(CObject3DHiddenInTree::ClassReg())) return true;
    if (HasObject3DBelow(child)) return true;
  }
  return false;
}

// Characters below `object`, depth first in child order.
void CharactersBelow(CDataObject* object, std::vector<CCharacter*>& out) {
  // A character is added before those nested inside it, and the search continues below each one
  // found.
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CCharacter::ClassReg())) out.push_back(static_cast<CCharacter*>(child));
    CharactersBelow(child, out);
  }
}

}  // namespace

void CActionImportFBX::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  unsigned frameRate = 0;
  int postProcess = PostProcessNone;
  // The reading order has to match the list that CActionCheckFBXFrameRate builds: scene, path,
  // frame rate, post-processing.
  params.ReadParams(4, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path),
                    new CReadParameterDirect<unsigned>(&frameRate),
                    new CReadParameterDirect<int>(&postProcess));
  if (!scene) return;
  Import(scene, path, frameRate, postProcess);
}

void CActionImportFBX::Import(CScene* scene, const QString& path, unsigned frameRate, int postProcess) {
  if (frameRate != 0) {
    // The old rate is read before the member is overwritten, as the resampling needs both. A rate
    // of 0 skips the block and keeps the scene as it is.
    const unsigned oldRate = scene->GetFrameRate();
    SetMemberValue(scene, CScene::__FrameRate, frameRate);
    CUserActionRenderEditFrameRate::ResampleScene(scene, oldRate, frameRate);
  }
  const unsigned rate = frameRate != 0 ? frameRate : scene->GetFrameRate();
  QElapsedTimer timer;
  timer.start();
  CFBXImportCallback* callback = CFBXImportCallback::GetCallBack(scene, path);
  // The length is in seconds: 25 frames per second give 0.04. A scene rate of 0 falls back to 30,
  // which avoids dividing by zero.
  callback->SetFrameLength(1.f / static_cast<float>(rate ? rate : 30u));
  FBXImporter* importer = CreateImporter(path, callback);
  if (!importer) {
    Post(QStringLiteral("Import : File unreadable"), CLogProgressManager::LogError, true);
    CFBXImportCallback::EraseCallBackInstance();
    return;
  }
  Post(QStringLiteral("Import (2/4): Importing hierarchy."), CLogProgressManager::LogInformation);
  importer->EnumContents();
  Post(QStringLiteral("Import (3/4): Importing animations."), CLogProgressManager::LogInformation);
  importer->EnumAnimationsMergeLayers();
  callback->UpdateSkinningInfo();
  callback->OptimizeMeshes();
  // Everything has been read by now. CreateAnimsMergeLayers therefore has to work from what the
  // callback has gathered, without the importer.
  DeleteImporter();
  Post(QStringLiteral("Import (4/4): Creating animations."), CLogProgressManager::LogInformation);
  callback->CreateAnimsMergeLayers();

  CCharacter* first = callback->GetFirstCharacter();
  if (first && first->GetControllers().GetCount() > 0) {
    CSelectionManager::Get(scene)->DeselectAllControllers();
    CSelection::SelectObject(first->GetControllers()[0]);
  }
  // Counts from just before the callback is obtained, so neither the resampling above nor the
  // post-processing below is included. 2500 ms are reported as 2.5.
  const float seconds = static_cast<float>(timer.elapsed()) * 0.001f;
  Post(QStringLiteral("File %1 imported successfully in %2 seconds.").arg(path).arg(double(seconds)),
       CLogProgressManager::LogInformation);
  if (callback->HasUnknownMaterial())
    Post(QStringLiteral("The material with type 'unknown' have been imported as a Phong material."),
         CLogProgressManager::LogWarning, true);
  callback->PostProcess(postProcess);

  // An empty "Default character" of a new document gives way to the imported characters.
  const CAtom defaultName{QString(CLocalString(kTextDefaultCharacter))};
  // The characters are collected before the loop, because erasing one while walking the tree would
  // change the child lists.
  std::vector<CCharacter*> characters;
  CharactersBelow(scene, characters);
  for (CCharacter* character : characters) {
    if (character->GetName() != defaultName || HasObject3DBelow(character)) continue;
    // Asked before Erase, after which the pointer can no longer be compared meaningfully. The
    // first imported character takes over only if there is one.
    const bool current = scene->GetCurrentCharacter() == character;
    character->Erase();
    if (current && first) scene->SetCurrentCharacter(first);
  }

  scene->DeleteMaterialCopy();
  scene->DeleteTextureCopy();
  // The folder and its earlier entries are read from the callback, so this has to come before the
  // callback is erased.
  RemoveExtractedMedia(callback->GetMediaFolder(), callback->GetMediaEntriesBefore(),
                       callback->MediaFolderExistedBefore());
  CFBXImportCallback::EraseCallBackInstance();
}

void CActionCheckFBXFrameRate::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  int postProcess = CActionImportFBX::PostProcessNone;
  params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path),
                    new CReadParameterDirect<int>(&postProcess));
  // These have to be set before FBXCheckFrameRate: through SceneI the library asks for this
  // scene's rate, and OpenImportDialog hands all three values to the dialog.
  SceneInfo::_scene = scene;
  SceneInfo::_fileName = path;
  SceneInfo::_postProcess = static_cast<CActionImportFBX::EPostProcess>(postProcess);
  CFBXImportCallback* callback = CFBXImportCallback::GetCallBack(scene, path);
  // The library opens the file and keeps it open; when the rates differ the frame-rate dialog it
  // opened decides how the import goes on.
  if (!FBXCheckFrameRate(path, SceneI, callback)) return;
  // The rate 0 tells the import to keep the scene's own rate, so nothing is resampled on this
  // path.
  CUserActionManager::Get()->ExecuteAction(
      CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(scene), new CParameterDirect<QString>(path),
                 new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(postProcess)),
      nullptr);
}

