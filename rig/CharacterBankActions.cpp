/*
 * Carries out the bank's commands in two layers. An Execute reads its parameters, returns without
 * a change when they cannot be used, and otherwise edits the scene, the character or its poses. A
 * SelfExec takes the current scene or character and sends it through the user action manager to
 * the same Execute, while the matching CanSelfExec tells whether the command is enabled. Choosing
 * and creating a character share one helper, so both leave the current character and the selection
 * in the same state.
 */
#include "rig/CharacterBankActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/CharacterBank.h"
#include "rig/SceneObjectActions.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <cmath>

CUserActionInfo<CActionCharacterRename> CActionCharacterRename::ActionInfo("CActionCharacterRename", 0);
CUserActionInfo<CActionCharacterSetCurrentPose> CActionCharacterSetCurrentPose::ActionInfo(
    "CActionCharacterSetCurrentPose", 0);
CUserActionInfo<CActionSetCurrentCharacter> CActionSetCurrentCharacter::ActionInfo(
    "CActionSetCurrentCharacter", 0);
CUserActionInfo<CActionCharacterBankCreateCharacter> CActionCharacterBankCreateCharacter::ActionInfo(
    "CActionCharacterBankCreateCharacter", 0);
CUserActionInfo<CActionCharacterBankAddRefPose> CActionCharacterBankAddRefPose::ActionInfo(
    "CActionCharacterBankAddRefPose", 0);
CUserActionInfo<CActionCharacterBankDeleteRefPose> CActionCharacterBankDeleteRefPose::ActionInfo(
    "CActionCharacterBankDeleteRefPose", 0);

namespace {

constexpr unsigned kNewCharacterText = 158;

// Null without a dialog manager, without a current character, or when the current one is of
// another class, so callers test the result.
CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
}

CCharacter* ReadCharacter(const CParamListBase& params) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  return character;
}

// Goes through ExecuteAction instead of calling Execute, and does nothing without a current
// character. The enabling conditions are not tested here.
void RunOnCurrentCharacter(const CUserActionInfoBase& info) {
  if (CCharacter* character = CurrentCharacter())
    CUserActionManager::Get()->ExecuteAction(
        info, CParamList(1, new CParameterDirect<CCharacter*>(character)), nullptr);
}

// Makes `character` its scene's current character and only selected object.
void MakeCurrentAndSelected(CScene* scene, CCharacter* character) {
  if (CSelectionManager* manager = CSelectionManager::GetOfDocumentScene(scene))
    manager->DeselectAllControllers();
  scene->SetCurrentCharacter(character);
  CSelection::SelectObject(character);
}

// Whether some column of `m` lies at 0.001 or more from the identity's.
bool DiffersFromIdentity(const Mat4f& m) {
  // Each column is measured by the length of its own difference, and the columns are not summed. A
  // translation of (0.003, 0.004, 0) gives the last column a length of 0.005 and counts as a
  // difference; four columns off by 0.0008 each do not.
  for (int c = 0; c < 4; ++c) {
    float sum = 0.f;
    for (int r = 0; r < 4; ++r) {
      const float d = m[c][r] - (c == r ? 1.f : 0.f);
      sum += d * d;
    }
    if (std::sqrt(sum) >= 0.001f) return true;
  }
  return false;
}

}  // namespace

void CActionCharacterRename::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  QString name;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<QString>(&name));
  if (!object) return;
  // Refused before anything is written, so the object keeps its old name; the warning is posted
  // only when a log manager exists.
  if (!sceneobjects::IsAcceptableName(name)) {
    if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
      log->PostLogMessage(
          QStringLiteral("Rename: a name may not be empty nor hold \"/\" or a control character; "
                         "\"%1\" keeps its name.")
              .arg(object->GetName().GetName()),
          CLogProgressManager::LogWarning, false);
    return;
  }
  // The comparison is case sensitive: a change of case is still a rename, while the same text
  // leaves the object alone.
  if (object->GetName().GetName() != name) object->SetName(CAtom(name));
}

void CActionCharacterSetCurrentPose::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  CCharacterPose* pose = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CCharacter*>(&character),
                    new CReadParameterDirect<CCharacterPose*>(&pose));
  // A null pose is a valid request, so only the character is tested for null; clearing an already
  // cleared pose stops here too.
  if (!character || character->GetCurrentPose() == pose) return;
  SetMemberValue(character, CCharacter::__CurrentPose, pose);
}

void CActionSetCurrentCharacter::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = ReadCharacter(params);
  CScene* scene = character ? dynamic_cast<CScene*>(character->GetScene()) : nullptr;
  if (!scene || scene->GetCurrentCharacter() == character) return;
  MakeCurrentAndSelected(scene, character);
}

void CActionCharacterBankCreateCharacter::Execute(const CParamListBase& params, CParamList** results) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  if (!scene) return;
  CCharacter* character = CCharacter::Create_();
  // Parented before it is named, since the name has to be unique among the scene's children.
  character->SetParent(scene);
  character->SetName(CAtom(QString(CLocalString(kNewCharacterText))));
  MakeCurrentAndSelected(scene, character);
  // The list passes to the caller, who deletes it as SelfExec does; a caller that wants no result
  // passes null.
  if (results) *results = new CParamList(1, new CParameterDirect<CCharacter*>(character));
}

bool CActionCharacterBankCreateCharacter::CanSelfExec() {
  return sceneobjects::CurrentScene() != nullptr;
}

void CActionCharacterBankCreateCharacter::SelfExec() {
  CScene* scene = sceneobjects::CurrentScene();
  if (!scene) return;
  CParamList* result = nullptr;
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                           &result);
  if (!result) return;
  CCharacter* created = nullptr;
  result->ReadParams(1, new CReadParameterDirect<CCharacter*>(&created));
  delete result;
  if (CCharacterBankDialog* bank = created ? CCharacterBankDialog::FindOpen() : nullptr)
    bank->GetList()->SetPendingRename(created);
}

void CActionCharacterBankAddRefPose::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = ReadCharacter(params);
  // Repeats just one of CanAddRefPose's tests, that no custom pose exists yet; the transform mode
  // and the moved skeleton are tested only there.
  if (!character || character->FindRefPose()) return;
  CCharacterPose* pose = CCharacterPose::BuildPoseFromCurrentState(character);
  if (!pose) return;
  pose->SetParent(character);
  pose->SetName(CCharacter::RefPoseName());
  SetMemberValue(character, CCharacter::__RefPose, pose);
  SetMemberValue(character, CCharacter::__CurrentPose, pose);
}

// The skeleton counts as moved when the first key of at least one MRS track in the rig animation's
// current stack differs from the identity. Later keys are not looked at, and tracks of other kinds
// or without keys are passed over.
bool CActionCharacterBankAddRefPose::CanAddRefPose(const CCharacter* character) {
  if (!character || character->FindRefPose()) return false;
  if (character->GetCurrentTransformMode(false) != 5) return false;
  const CAnimation* rig = character->GetRigPseudoAnim();
  const CAnimStack* stack = rig ? rig->GetCurrentStack() : nullptr;
  const std::vector<CAnimTrackBase*>* tracks = stack ? stack->GetTrackList() : nullptr;
  if (!tracks || tracks->empty()) return false;
  for (const CAnimTrackBase* base : *tracks) {
    const auto* track = dynamic_cast<const CAnimTrackMRS*>(base);
    if (!track || track->GetKeyCount() == 0) continue;
    const CKeyMRS* key = track->GetKeyMRS(0);
    if (key && DiffersFromIdentity(key->GetMRS().Compose())) return true;
  }
  return false;
}

bool CActionCharacterBankAddRefPose::CanSelfExec() {
  return CanAddRefPose(CurrentCharacter());
}

void CActionCharacterBankAddRefPose::SelfExec() {
  RunOnCurrentCharacter(ActionInfo);
}

void CActionCharacterBankDeleteRefPose::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = ReadCharacter(params);
  if (!character) return;
  // Without a custom pose there is nothing to erase, but the reference is still set to the bind
  // pose, or to null when the character has none.
  if (CCharacterPose* pose = character->FindRefPose()) pose->Erase();
  SetMemberValue(character, CCharacter::__RefPose, character->FindBindPose());
}

// Asks for the bind pose as well, so that a reference pose remains after the deletion.
bool CActionCharacterBankDeleteRefPose::CanSelfExec() {
  const CCharacter* character = CurrentCharacter();
  return character && character->FindRefPose() && character->FindBindPose();
}

void CActionCharacterBankDeleteRefPose::SelfExec() {
  RunOnCurrentCharacter(ActionInfo);
}
