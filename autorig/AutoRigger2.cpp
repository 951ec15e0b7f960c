/*
 * Finishes a half skeleton into a whole rig, in two stages. The entry action takes the character
 * and meshes from the open auto-rigger and, depending on which weight versions are flagged as
 * edited, opens a question dialog or launches the second action. That action finds five key joints
 * by name, brings the skin weights up to date, mirrors skeleton and skin, then adds the limb
 * controllers and mirrors those. The order matters: the weights must be ready before the first
 * mirroring, and the limb controllers need the joints found at the start.
 */
#include "autorig/AutoRigger2.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/JointNaming.h"
#include "autorig/MustSmoothAgainMeshesDialog.h"
#include "mesh/Mesh.h"
#include "objectmodel/ReferenceArray.h"
#include "rig/ActionAddIK.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "skinning/ActionBindSkin.h"
#include "skinning/ActionBindSkinEx.h"
#include "skinning/MirrorSkin.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControl.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

// The entry runs at once inside the dialog's click, with no log line and no services; the work is
// an ordinary logged command on the worker.
CUserActionInfo<CActionAutoRigger2> CActionAutoRigger2::ActionInfo("CActionAutoRigger2",
                                                                   CUserActionInfoBase::FlagSynchronous |
                                                                       CUserActionInfoBase::FlagNoServices);
CUserActionInfo<CActionAutoRigger2AfterPopUp> CActionAutoRigger2AfterPopUp::ActionInfo(
    "CActionAutoRigger2AfterPopUp", 0);

namespace {

// The log manager may not exist, in which case the warning is dropped and the caller carries on to
// its own early return.
void Warn(const QString& text) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

// The total over all the given meshes sizes the per-vertex flag arrays handed to the binding
// actions, so it has to be taken from the same mesh list as the one being bound. Null meshes are
// not tolerated here.
uint32_t VertexCount(const std::vector<CMesh*>& meshes) {
  size_t count = 0;
  for (const CMesh* mesh : meshes) count += mesh->GetVertexArray().size();
  return static_cast<uint32_t>(count);
}

}  // namespace

// ---- The entry ----------------------------------------------------------------------------------

void CActionAutoRigger2::Execute(const CParamListBase&, CParamList**) {
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  if (!state) {
    Warn(QStringLiteral("AutoRigger2: the auto-rigger is not open"));
    return;
  }
  CCharacter* character = state->GetCharacterToAutoRig();
  std::vector<CMesh*> meshes;
  const CReferenceArray<CMesh>& targets = state->GetMeshToAutoRigArray();
  for (size_t i = 0; i < targets.GetCount(); ++i)
    if (CMesh* mesh = targets.GetAt(i)) meshes.push_back(mesh);
  // Null entries were skipped above, so a target list holding nothing but nulls counts as having
  // no mesh.
  if (!character || meshes.empty()) {
    Warn(QStringLiteral("AutoRigger2: the auto-rigger has no character or no mesh to rig"));
    return;
  }

  // Both flags set is the one case that needs an answer from the user. Otherwise the rigid flag
  // alone decides: rigid edited gives useRigid true, while smooth edited or neither edited gives
  // false and keeps the current smooth weights.
  if (IsRigidModified(character) && IsSmoothModified(character)) {
    // The question decides; its buttons run the second stage.
    CRenderControl* root = CHostServices::GetMainRoot();
    if (!root) return;
    auto* dialog = static_cast<CMustSmoothAgainMeshesDialog*>(
        CMustSmoothAgainMeshesDialog::DialogReg.CreateDialog(root));
    if (!dialog) return;
    const QRectangle client = CHostServices::GetClientRect();
    const QRectangle local = dialog->GetLocalRect();
    // The rectangles include their right and bottom edges, hence the added 1. With a client area
    // from 0 to 1919 and a dialog 400 wide, the width is 1920 and the dialog starts at (1920 -
    // 400) / 2 = 760.
    const int clientWidth = client.right - client.left + 1, clientHeight = client.bottom - client.top + 1;
    const int width = local.right - local.left + 1, height = local.bottom - local.top + 1;
    dialog->MoveWindow((clientWidth - width) / 2, (clientHeight - height) / 2);
    dialog->SetFocus();
    dialog->SetTargets(meshes, character);
    // The entry ends here with the question still open and no weights or joints changed by it.
    return;
  }
  CUserActionManager::Get()->ExecuteAction(CActionAutoRigger2AfterPopUp::ActionInfo,
                                           CParamList(3, new CParameterDirect<CCharacter*>(character),
                                                      new CParameterDirect<std::vector<CMesh*>*>(&meshes),
                                                      new CParameterDirect<bool>(IsRigidModified(character))),
                                           nullptr);
}

bool CActionAutoRigger2::IsRigidModified(const CCharacter* character) {
  return CCharacter::__RigidModified.Value(character) ||
         character->IsMemberInvalid(CCharacter::__RigidModified);
}

bool CActionAutoRigger2::IsSmoothModified(const CCharacter* character) {
  return CCharacter::__SmoothModified.Value(character) ||
         character->IsMemberInvalid(CCharacter::__SmoothModified);
}

// ---- The second stage ---------------------------------------------------------------------------

void CActionAutoRigger2AfterPopUp::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  std::vector<CMesh*>* meshes = nullptr;
  bool useRigid = false;
  // Parameters are read by position, so their order and types must match the list the entry
  // builds: character, meshes, useRigid.
  params.ReadParams(3, new CReadParameterDirect<CCharacter*>(&character),
                    new CReadParameterDirect<std::vector<CMesh*>*>(&meshes),
                    new CReadParameterDirect<bool>(&useRigid));
  if (!character || !meshes) {
    Warn(QStringLiteral("AutoRigger2AfterPopUp: no character or no meshes to rig"));
    return;
  }
  // Run dereferences each mesh without a test, so nulls are dropped first.
  std::vector<CMesh*> valid;
  for (CMesh* mesh : *meshes)
    if (mesh) valid.push_back(mesh);
  Run(character, valid, useRigid);
}

void CActionAutoRigger2AfterPopUp::Run(CCharacter* character, const std::vector<CMesh*>& meshes,
                                       bool useRigid) {
  QElapsedTimer timer;
  timer.start();
  // The lookup comes before any mirroring, while the skeleton is still one-sided. Afterwards the
  // names of both sides could match equally well, and the side tried first would win.
  std::vector<CJoint*> found;
  GetRootIfExistAndRFAndIKJoints(found, character);
  // The lookup leaves the list empty when no name matches. Padding it with nulls lets the code
  // below index it by Root, UpperArm and the others, and read null as missing.
  found.resize(LookupSize, nullptr);

  // The smooth weights recomputed from the rigid ones, when those are the version to mirror.
  if (useRigid) {
    const uint32_t count = VertexCount(meshes);
    CActionBindSkinEx::PublicExecute(count, character, meshes, std::vector<uint32_t>(count, 1u));
  }

  // Meshes never bound: every mesh bound rigidly to every joint but the root, then the unbound
  // ones refined into smooth weights.
  std::vector<CMesh*> unskinned;
  // One unbound mesh is enough to send every mesh through the rigid binding below, but the smooth
  // refinement takes just the unbound ones. When all are skinned already, the whole block is
  // skipped and their weights stay.
  for (CMesh* mesh : meshes)
    if (!mesh->IsSkinned()) unskinned.push_back(mesh);
  if (!unskinned.empty()) {
    const uint32_t count = VertexCount(meshes);
    std::vector<CJoint*> joints;
    const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
    for (size_t i = 0; i < jointArray.GetCount(); ++i)
      if (CJoint* joint = jointArray.GetAt(i)) joints.push_back(joint);
    if (found[Root]) {
      const auto root = std::find(joints.begin(), joints.end(), found[Root]);
      if (root != joints.end()) joints.erase(root);
    }
    // Entry i of indices belongs to entry i of joints, so this list is built after the root has
    // been taken out. Erasing a joint later would shift one list against the other.
    std::vector<uint32_t> indices;
    for (CJoint* joint : joints) {
      uint32_t index = 0;
      character->GetJointIndex(joint, index);
      indices.push_back(index);
    }
    // This also happens when the root is the character's sole joint, since it has just been
    // removed.
    if (joints.empty()) {
      // Nothing to bind to: the meshes stay as they are rather than be bound to no joint.
      Warn(QStringLiteral("AutoRigger2AfterPopUp: the character has no joint to bind the meshes to"));
    } else {
      std::vector<CMesh*> all = meshes;
      std::vector<uint32_t> flags(count, 1u);
      CActionBindSkin::PublicExecute(count, character, joints, indices, all, flags, 1, 99);
      CActionBindSkinEx::PublicExecute(count, character, unskinned, flags);
    }
  }

  // The skeleton and the skin mirrored to the other side.
  std::vector<CObject3D*> objects;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount(); ++i)
    if (CObject3D* controller = controllers.GetAt(i); controller && controller->TakesPartInMirrorSkin())
      objects.push_back(controller);
  std::vector<CJoint*> created;
  CActionMirrorSkin::PublicExecute(character, objects, meshes, false, created);

  // The arm's IK chain and the leg's reverse foot, then their mirror images.
  std::vector<CObject3D*> added;
  // Each chain needs both of its ends. A missing hand skips the arm's IK but not the leg's reverse
  // foot, and the other way round.
  if (found[UpperArm] && found[Hand])
    if (CControllerIK* ik = CActionAddIK::PublicExecute(found[UpperArm], found[Hand])) added.push_back(ik);
  if (found[UpperLeg] && found[Toe])
    if (CControllerReverseFoot* foot = CActionAddReverseFoot::PublicExecute(found[UpperLeg], found[Toe]))
      added.push_back(foot);
  // Just the new controllers are passed, so the joints mirrored by the first call are not
  // submitted a second time.
  CActionMirrorSkin::PublicExecute(character, added, meshes, false, created);

  CLogProgressManager* log = CLogProgressManager::Get();
  log->UpdateProgress(100.f);
  // Shown at once, after the lines the mirroring queued, so that the log bar ends on it.
  log->PostLogMessage(GeneratedMessage(timer.elapsed()), CLogProgressManager::LogInformation, false);
}

QString CActionAutoRigger2AfterPopUp::GeneratedMessage(qint64 milliseconds) {
  // The 'g' format drops trailing zeros: 3000 milliseconds reads as 3, not 3.000.
  return QString(CLocalString(GeneratedText)).arg(static_cast<double>(milliseconds) * 0.001, 0, 'g', -1);
}

// ---- The joint lookup ---------------------------------------------------------------------------

void CActionAutoRigger2AfterPopUp::GetRootIfExistAndRFAndIKJoints(std::vector<CJoint*>& joints,
                                                                  const CCharacter* character) {
  joints.clear();
  if (!character) return;
  uint32_t best = 0;
  std::vector<QString> table, names(LookupSize);
  std::vector<CJoint*> found;
  for (int type = CActionAutoRigger::UE4Skeleton; type <= CActionAutoRigger::CustomSkeleton; ++type)
    for (CActionAutoRigger::SkeletonSide side : {CActionAutoRigger::SideRight, CActionAutoRigger::SideLeft}) {
      // A type that fills nothing (no preferences for the custom names) matches nothing.
      table.assign(CActionAutoRigger::NameTableSize, QString());
      CActionAutoRigger::GenerateJointsNames(table, type, side);
      // The names move from the naming table's order into that of ELookup, because the matches
      // come back at the same positions as the names.
      names[UpperArm] = table[CActionAutoRigger::UpperArmIndex];
      names[Hand] = table[CActionAutoRigger::HandIndex];
      names[UpperLeg] = table[CActionAutoRigger::UpperLegIndex];
      names[Toe] = table[CActionAutoRigger::ToeIndex];
      names[Root] = table[CActionAutoRigger::RootIndex];
      const uint32_t count = CheckJointExistenceAndAddToList(names, character->GetJointArray(), found);
      // The strict comparison keeps the earlier combination on a tie, and a count of 0 never
      // replaces the empty result. If the right side's names match 1 joint and the left side's
      // match 5, the left list is taken, and a later type that also reaches 5 leaves it in place.
      if (count > best) {
        best = count;
        joints = found;
      }
    }
}

uint32_t CActionAutoRigger2AfterPopUp::CheckJointExistenceAndAddToList(
    const std::vector<QString>& names, const CReferenceArray<CJoint>& jointArray,
    std::vector<CJoint*>& found) {
  // Resetting the list on each call lets the caller reuse one vector without carrying over joints
  // from the previous naming.
  found.assign(names.size(), nullptr);
  uint32_t count = 0;
  for (size_t j = 0; j < jointArray.GetCount(); ++j) {
    CJoint* joint = jointArray.GetAt(j);
    if (!joint) continue;
    const QString name = joint->GetName().GetName();
    // The loop does not stop at the first hit, so one joint can fill several entries if their
    // names are equal. Empty names are skipped, or an unnamed joint would match each unfilled one.
    // Two joints that both bear the hand's name add 2 to the count while the entry keeps the
    // second, so the count can exceed the number of filled entries.
    for (size_t n = 0; n < names.size(); ++n)
      if (!names[n].isEmpty() && name == names[n]) {
        found[n] = joint;
        ++count;
      }
  }
  return count;
}
