#include "render/tests/AnimEditorScene.h"
#include "tests/support/NamedObject.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/Rectangle.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/HostServices.h"

#include <gtest/gtest.h>

AnimEditorScene::AnimEditorScene() = default;

AnimEditorScene::~AnimEditorScene() = default;

void AnimEditorScene::SetUpSuite() {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
}

void AnimEditorScene::TearDownSuite() {
  CMRSKeyStaticsManager::Release();
}

void AnimEditorScene::SetUpScene() {
  CHostServices::MakeInterfaceFonts(_fonts);
  _savedObjectHooks = ObjectModelHooks();
  _savedDialogHooks = DialogManagerHooks();
  _document = CFileObject::Create_();
  _scene = CScene::Create_();
  _scene->SetParent(_document);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  _hero = pomtest::MakeNamed<CCharacter>("Hero", _scene);
  _hip = pomtest::MakeNamed<CJoint>("Hip", _hero);
  AddJoints();
  _walk = pomtest::MakeNamed<CAnimation>("Walk", _hero->GetAnimDummy());
  _hero->SetCurrentAnim(_walk);
  _scene->SetCurrentCharacter(_hero);
  pomtest::MakeCurrent(_document);
}

void AnimEditorScene::TearDownScene() {
  CDialogManager::Release();
  _document->Destroy();
  ObjectModelHooks() = _savedObjectHooks;
  DialogManagerHooks() = _savedDialogHooks;
  pomtest::ReleaseWorkspace();
  CHostServices::Reset();
  _fonts.clear();
  CInterfaceDrawEngine::Release();
}

CAnimStack* AnimEditorScene::NewLayer(const std::vector<int32_t>& times, const RGBAi& colour, bool loop) {
  CAnimStack* layer = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(layer, index, _walk);
  layer->TimeArrayResize(static_cast<uint32_t>(times.size()));
  for (uint32_t i = 0; i < times.size(); ++i) layer->TimeArraySetKeyTime(i, times[i]);
  SetMemberValue(layer, CAnimStack::__Color, colour);
  if (loop) layer->ModifyFlags(CAnimStack::FlagLoop, 0);
  return layer;
}

void AnimEditorScene::SwitchSpace(CObject3D* object, CAnimStack* layer, uint32_t key, CObject3D* space) {
  auto* track = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(layer));
  if (!track) {
    track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(layer, object);
  }
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
  accessor.MarkElement(key);
  CKeyMRS* mrs = track->GetKeyMRS(key);
  ASSERT_NE(mrs, nullptr);
  mrs->SetSpace(space);
}
