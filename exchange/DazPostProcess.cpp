// The post-processing of characters exported by DAZ software: meshes under their characters, side
// prefixes with a separator, twist and metatarsal joints out of the limb chains, joint axes along
// the bones, IK on the arms and reverse feet on the legs, and the imported animations carried over
// onto the reshaped skeleton from an untouched copy.
#include "exchange/FBXImportCallback.h"

#include "animation/Animation.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/RetargetHooks.h"
#include "exchange/Retargeting.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "views/ActionTransformAxis.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned kTextNoIK = 976;
constexpr unsigned kTextNoReverseFoot = 977;

// The chain ends, in the order joints are tested against them.
const char* const kSlots[] = {"l_ShldrBend", "l_Hand",      "r_ShldrBend", "r_Hand",
                              "l_Toe",       "l_ThighBend", "r_Toe",       "r_ThighBend"};
// Each value is the position of its name in kSlots. The slots are filled by that position and read
// through these names, so both lists must be changed together.
enum Slot { LShoulder, LHand, RShoulder, RHand, LToe, LThigh, RToe, RThigh, SlotCount };

// Matches anywhere in the name and respects case. The same test takes joints out of the chains and
// keeps them out of the retargeting lists.
bool IsAuxiliary(const QString& name) {
  return name.contains(QLatin1String("Twist")) || name.contains(QLatin1String("Metatarsals"));
}

// "lShldrBend" → "l_ShldrBend": a side letter followed by an upper-case letter.
bool NeedsSeparator(const QString& name) {
  // The length is tested first because name[1] is read. A name such as "l_Toe" fails on the
  // underscore, so it never receives a second separator.
  return name.size() >= 2 && (name[0] == QLatin1Char('l') || name[0] == QLatin1Char('r')) &&
         name[1].isUpper();
}

void ResetRotation(CScene* scene, CCharacter* character, CJoint* joint) {
  const CCharacterPose* pose = character->GetCurrentPose();
  // The pose is read by controller index, which ProcessCharacter renews before calling this.
  // Without a pose matrix the joint's own LTM is used.
  const Mat4f* local = pose ? pose->GetMatrix(joint->GetControllerIndex()) : nullptr;
  Mat4f m = glm::inverse(local ? *local : joint->GetLTM());
  // Column 3 holds the translation in glm. Resetting it leaves only the inverse's linear part to
  // be applied as a rotation.
  m[3] = glm::vec4(0.f, 0.f, 0.f, 1.f);
  CActionTransformAxis transform;
  transform.TransformFromTransMat(scene, 1, 0, 1, m, TrackTypeMRS::RotateXYZ, joint, nullptr, true, nullptr,
                                  false, nullptr, true);
}

void PostMissing(unsigned text, const char* first, const char* second) {
  CLogProgressManager::Get()->PostLogMessage(
      QString(CLocalString(text)).arg(QLatin1String(first), QLatin1String(second)),
      CLogProgressManager::LogError, true);
}

void ProcessCharacter(CCharacter* character) {
  auto* scene = dynamic_cast<CScene*>(character->GetScene());
  const CRetargetHooks& hooks = RetargetHooks();
  // The copy keeps the skeleton as imported: the animations are retargeted from it.
  auto* source = dynamic_cast<CCharacter*>(character->CopyHierarchy(character->GetParent()));
  character->UpdateControllerIndices();
  // The reshaping starts from the bind pose, so ResetRotation reads bind matrices and not those of
  // an animated frame.
  SetMemberValue(character, CCharacter::__CurrentPose, character->FindBindPose());
  std::vector<CJoint*> joints;
  for (size_t i = 0; i < character->GetJointArray().GetCount(); ++i)
    if (CJoint* joint = character->GetJointArray()[i]) joints.push_back(joint);
  if (hooks.orientJoints) hooks.orientJoints(scene, joints, 0, 2);

  CJoint* slots[SlotCount] = {};
  for (CJoint* joint : joints) {
    QString name = joint->GetName().GetName();
    if (name.contains(QLatin1String("Hand")) && scene) ResetRotation(scene, character, joint);
    // The rename comes before the slot test because the slot names contain the separator: "lHand"
    // matches "l_Hand" only once it has been renamed.
    if (NeedsSeparator(name)) {
      name.insert(1, QLatin1Char('_'));
      joint->SetName(CAtom(name));
      name = joint->GetName().GetName();
    }
    // A joint takes the first slot whose name it contains. When several joints fit the same slot,
    // the last one in the list stays.
    for (int s = 0; s < SlotCount; ++s)
      if (name.contains(QLatin1String(kSlots[s]))) {
        slots[s] = joint;
        break;
      }
    if (IsAuxiliary(name)) {
      auto* parent = dynamic_cast<CJoint*>(joint->GetParent());
      // An auxiliary joint with no joint above it has nowhere to pass its children, so it keeps
      // them.
      if (!parent) continue;
      // The children are gathered first, since SetParent changes the child list that is being
      // walked.
      std::vector<CJoint*> children;
      for (CDataObject* child : joint->GetChildren())
        if (auto* childJoint = dynamic_cast<CJoint*>(child)) children.push_back(childJoint);
      for (CJoint* child : children) {
        // The auxiliary joint stays as a side branch: Bend > Twist > Forearm becomes Bend with the
        // two children Twist and Forearm. Children that are not joints remain where they are.
        child->SetParent(parent);
        CSmartUpdateTransformStructParentGlobal(joint, parent, child).Proceed();
      }
    }
  }
  // The hierarchy has changed, so the indices are renewed before the hooks build on it.
  character->UpdateControllerIndices();

  // The two texts serve only the message. For the legs they name the toe first, while the hook
  // receives the thigh first.
  const struct {
    Slot root, end;
    bool ik;
    unsigned text;
    const char *first, *second;
  } rows[] = {{LShoulder, LHand, true, kTextNoIK, "l_ShldrBend", "l_Hand"},
              {RShoulder, RHand, true, kTextNoIK, "r_ShldrBend", "r_Hand"},
              {LThigh, LToe, false, kTextNoReverseFoot, "l_Toe", "l_ThighBend"},
              {RThigh, RToe, false, kTextNoReverseFoot, "r_Toe", "r_ThighBend"}};
  for (const auto& row : rows) {
    const auto add = row.ik ? hooks.addIKChain : hooks.addReverseFoot;
    // An absent hook is reported in the same way as an absent joint.
    if (slots[row.root] && slots[row.end] && add)
      add(slots[row.root], slots[row.end]);
    else
      PostMissing(row.text, row.first, row.second);
  }

  // Gathered before the paste, so an animation that the paste adds is not in the list and escapes
  // the erasing below.
  std::vector<CAnimation*> imported;
  character->GetChildrenOfKindRec(imported);
  if (source) {
    std::vector<CDataObject*> targets, sources;
    for (CJoint* joint : joints)
      if (!IsAuxiliary(joint->GetName().GetName())) targets.push_back(joint);
    // Sources and targets are paired by position. Both lists follow their joint array and drop
    // auxiliary joints by the same test, which the added separator does not affect.
    for (size_t i = 0; i < source->GetJointArray().GetCount(); ++i)
      if (CJoint* joint = source->GetJointArray()[i]; joint && !IsAuxiliary(joint->GetName().GetName()))
        sources.push_back(joint);
    // No source may be left without a target at its position.
    sources.resize(std::min(sources.size(), targets.size()));
    CActionPastePOAN::PublicExecute(&sources, &targets, true, true, false);
  }
  CAnimation* rig = character->GetRigPseudoAnim();
  for (CAnimation* animation : imported)
    if (animation != rig) animation->Erase();
  if (source) source->Erase();
}

}  // namespace

void CFBXImportCallback::DAZPostProcess() {
  std::vector<CCharacter*> characters;
  // Several meshes can share one character, which is listed once, in the order first met. Meshes
  // without a bind pose or character are passed over.
  for (const auto& [handle, mesh] : _meshes) {
    CCharacterPose* bindPose = mesh ? mesh->GetBindPose() : nullptr;
    CCharacter* character = bindPose ? CCharacter::FindCharacter(bindPose) : nullptr;
    if (!character) continue;
    if (!character->IsAncestor(mesh)) mesh->SetParent(character);
    if (std::find(characters.begin(), characters.end(), character) == characters.end())
      characters.push_back(character);
  }
  // A second pass, so that all meshes already sit under their character when ProcessCharacter
  // copies its hierarchy.
  for (CCharacter* character : characters) ProcessCharacter(character);
}
