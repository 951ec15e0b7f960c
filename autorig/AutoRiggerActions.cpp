/*
 * Carries out the commands behind the auto-rigger: opening creates a CAutoRiggerDialogManager
 * under the current scene, the edits write to its members, and closing erases it. That state
 * object is what the commands share; they look it up through Get() on every run and keep nothing
 * in between. Opening has to come first, since StateOrWarn turns the other commands into a logged
 * warning without it. Opening needs a current scene, but creates a character when there is none.
 */
#include "autorig/AutoRiggerActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "mesh/ActionResetAndFreeze.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

// The dialog runs the close and edit commands by these strings without their "CAction" prefix, so
// a string changed here must change in AutoRiggerDialog.cpp as well.
CUserActionInfo<CActionOpenAutoRiggerDialog> CActionOpenAutoRiggerDialog::ActionInfo(
    "CActionOpenAutoRiggerDialog", 0);
CUserActionInfo<CActionCloseAutoRiggerDialog> CActionCloseAutoRiggerDialog::ActionInfo(
    "CActionCloseAutoRiggerDialog", 0);
CUserActionInfo<CActionEditAutoRiggerSkeletonType> CActionEditAutoRiggerSkeletonType::ActionInfo(
    "CActionEditAutoRiggerSkeletonType", 0);
CUserActionInfo<CActionEditAutoRiggerSpineJointNumber> CActionEditAutoRiggerSpineJointNumber::ActionInfo(
    "CActionEditAutoRiggerSpineJointNumber", 0);
CUserActionInfo<CActionEditAutoRiggerPhalanxJointNumber> CActionEditAutoRiggerPhalanxJointNumber::ActionInfo(
    "CActionEditAutoRiggerPhalanxJointNumber", 0);
CUserActionInfo<CActionEditAutoRiggerFingerJointNumber> CActionEditAutoRiggerFingerJointNumber::ActionInfo(
    "CActionEditAutoRiggerFingerJointNumber", 0);
CUserActionInfo<CActionAutoRiggerUpdateHotPoints> CActionAutoRiggerUpdateHotPoints::ActionInfo(
    "CActionAutoRiggerUpdateHotPoints", 0);

namespace {

// "Default character".
constexpr unsigned kDefaultCharacterText = 843;

// Null without a dialog manager, without a current scene, or when that object is of another class;
// the class check is what makes the static_cast valid.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

// The open auto-rigger's state; without one, a warning naming the command, and null.
CAutoRiggerDialogManager* StateOrWarn(const char* command) {
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  if (!state)
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("%1: the auto-rigger is not open").arg(QLatin1String(command)),
        CLogProgressManager::LogWarning, false);
  return state;
}

// T is the type the dialog packs for the command, int or unsigned. The value starts at zero and
// stays zero if the read leaves it untouched. The reader object is handed to ReadParams and not
// deleted here.
template <class T>
T ReadOne(const CParamListBase& params) {
  T value{};
  params.ReadParams(1, new CReadParameterDirect<T>(&value));
  return value;
}

}  // namespace

// ---- Opening and closing ------------------------------------------------------------------------

void CActionOpenAutoRiggerDialog::GetSelectedMeshArray(std::vector<CMesh*>& meshes) {
  meshes.clear();
  CScene* scene = CurrentScene();
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    // A selection entry is a child of what it selects, so the mesh is its parent; null entries and
    // objects of other classes are passed over.
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (object && object->IsKindOf(CMesh::ClassReg())) meshes.push_back(static_cast<CMesh*>(object));
  }
}

bool CActionOpenAutoRiggerDialog::CanSelfExec() {
  // Having no character is fine, because Execute then creates one; an existing one must be in mode
  // 2 or 4, the modes the first generation step asks for too.
  if (CCharacter* character = CurrentCharacter()) {
    const int mode = character->GetCurrentTransformMode(false);
    if (mode != 2 && mode != 4) return false;
  }
  std::vector<CMesh*> meshes;
  GetSelectedMeshArray(meshes);
  if (meshes.empty()) return false;
  return CAutoRiggerDialogManager::Get() == nullptr;
}

void CActionOpenAutoRiggerDialog::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(0), nullptr);
}

// Tests only the scene and the open state itself; the transform mode and the selection are tested
// in CanSelfExec.
void CActionOpenAutoRiggerDialog::Execute(const CParamListBase&, CParamList**) {
  CScene* scene = CurrentScene();
  if (!scene) return;
  if (CAutoRiggerDialogManager::Get()) {
    CLogProgressManager::Get()->PostLogMessage(QStringLiteral("The auto-rigger is already open"),
                                               CLogProgressManager::LogWarning, false);
    return;
  }
  CCharacter* character = CurrentCharacter();
  if (!character) {
    character = CCharacter::Create_();
    character->SetParent(scene);
    SetMemberValue(character, CDataObject::__Name, CAtom(QString(CLocalString(kDefaultCharacterText))));
  }
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Create_();
  state->SetParent(scene);
  SetMemberValue(state, CAutoRiggerDialogManager::__CharacterToAutoRig, character);
  std::vector<CMesh*> meshes;
  GetSelectedMeshArray(meshes);
  {
    // Inserting at the current count appends, so three meshes land at 0, 1 and 2 in selection
    // order. The block ends the accessor's life before the meshes are frozen.
    CRefArrayAccessor<CMesh> accessor(state, CAutoRiggerDialogManager::__MeshToAutoRigArray);
    for (CMesh* mesh : meshes) accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), mesh);
  }
  CActionResetAndFreeze::PublicExecute(meshes);
}

void CActionCloseAutoRiggerDialog::Execute(const CParamListBase&, CParamList**) {
  if (CAutoRiggerDialogManager* state = StateOrWarn("CloseAutoRiggerDialog")) state->Erase();
}

// ---- Edits --------------------------------------------------------------------------------------

void CActionEditAutoRiggerSkeletonType::Execute(const CParamListBase& params, CParamList**) {
  const int type = ReadOne<int>(params);
  if (CAutoRiggerDialogManager* state = StateOrWarn("EditAutoRiggerSkeletonType"))
    SetMemberValue(state, CAutoRiggerDialogManager::__SkeletonType, static_cast<uint32_t>(type));
}

void CActionEditAutoRiggerSpineJointNumber::Execute(const CParamListBase& params, CParamList**) {
  // Stored as the count itself, so the dialog subtracts 1 to get its list index: 3 joints show as
  // index 2.
  const unsigned count = ReadOne<unsigned>(params);
  if (CAutoRiggerDialogManager* state = StateOrWarn("EditAutoRiggerSpineJointNumber"))
    SetMemberValue(state, CAutoRiggerDialogManager::__SpineNumber, static_cast<uint32_t>(count));
}

void CActionEditAutoRiggerPhalanxJointNumber::Execute(const CParamListBase& params, CParamList**) {
  const unsigned count = ReadOne<unsigned>(params);
  if (CAutoRiggerDialogManager* state = StateOrWarn("EditAutoRiggerPhalanxJointNumber"))
    SetMemberValue(state, CAutoRiggerDialogManager::__PhalanxNumber, static_cast<uint32_t>(count));
}

void CActionEditAutoRiggerFingerJointNumber::Execute(const CParamListBase& params, CParamList**) {
  // Stored as the list index, not as a finger count: three fingers arrive and are kept as 4, and
  // the dialog shows that value unconverted.
  const int index = ReadOne<int>(params);
  if (CAutoRiggerDialogManager* state = StateOrWarn("EditAutoRiggerFingerJointNumber"))
    SetMemberValue(state, CAutoRiggerDialogManager::__FingerNumber, static_cast<uint32_t>(index));
}

void CActionAutoRiggerUpdateHotPoints::Execute(const CParamListBase& params, CParamList**) {
  const int n = ReadOne<int>(params);
  CAutoRiggerDialogManager* state = StateOrWarn("AutoRiggerUpdateHotPoints");
  if (!state) return;
  // With 8 hot points and n = 5, points 7, 6 and 5 are erased and slots 0 to 4 are kept. An n at
  // or above the count changes nothing; a negative n counts as 0 and erases them all.
  const int count = int(state->GetHotPointArray().GetCount());
  if (n >= count) return;
  const int kept = n < 0 ? 0 : n;
  // The last ones first; the emptied slots are then dropped in one change of the array.
  for (int i = count - 1; i >= kept; --i)
    if (CHotPoint* hotPoint = state->GetHotPointArray().GetAt(size_t(i))) hotPoint->Erase();
  std::vector<uint32_t> first(static_cast<size_t>(kept));
  for (int i = 0; i < kept; ++i) first[size_t(i)] = uint32_t(i);
  CRefArrayAccessor<CHotPoint> accessor(state, CAutoRiggerDialogManager::__HotPointArray);
  accessor.ReorderRCP(first);
}
