/*
 * Adds a Spinner amount to angles stored in the keys of the selected controllers. Execute of the
 * base class reads the parameters, picks the keys and finds the track of each selected object in
 * the current layer, then hands both to the virtual SpecificHandling. The derived actions filter
 * by controller kind there: two turn the pole angle through the shared TurnPole, and one changes
 * roll, twist or bank within the scene's limits. The static _clickFlag is shared by the pole
 * commands and must be set before they run.
 */
#include "rig/ActionSpinnerTransform.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyIK.h"
#include "rig/KeyReverseFoot.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

CUserActionInfo<CActionSpinnerTransform> CActionSpinnerTransform::ActionInfo("CActionSpinnerTransform", 0);
CUserActionInfo<CActionSpinnerPoleVectorRF> CActionSpinnerPoleVectorRF::ActionInfo(
    "CActionSpinnerPoleVectorRF", 0);
CUserActionInfo<CActionSpinnerPoleVectorIK> CActionSpinnerPoleVectorIK::ActionInfo(
    "CActionSpinnerPoleVectorIK", 0);
CUserActionInfo<CActionSpinnerReverseFoot> CActionSpinnerReverseFoot::ActionInfo("CActionSpinnerReverseFoot",
                                                                                 0);

// Read by TurnPole: 4 sets FlagKeepEndRotation on the keys it turns, 1 clears it, and other values
// leave it as it is.
int CActionSpinnerTransform::_clickFlag = 1;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// Adds `amount` to the pole angle of the selected keys of an IK or reverse-foot track.
void TurnPole(CAnimTrackIK_VK* track, float amount, const std::vector<unsigned char>& keySelection) {
  KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
  // Both bounds are needed because the selection may be longer than the track: the default
  // selection has two entries, while a track may have one key.
  for (uint32_t k = 0; k < keySelection.size() && k < track->GetKeyCount(); ++k) {
    if (!keySelection[k]) continue;
    // Marked before the angle and the flag are written.
    keys.MarkElement(k);
    CKeyIK* key = track->GetKeyIK(k);
    if (!key) continue;
    // Added without limit or wrapping, unlike the roll, twist and bank angles.
    key->PoleAngle += amount;
    if (CActionSpinnerTransform::_clickFlag == 4)
      key->Flags |= CKeyIK::FlagKeepEndRotation;
    else if (CActionSpinnerTransform::_clickFlag == 1)
      key->Flags &= ~CKeyIK::FlagKeepEndRotation;
  }
}

}  // namespace

void CActionSpinnerTransform::Execute(const CParamListBase& params, CParamList** /*results*/) {
  CScene* scene = nullptr;
  // The parameters are read by position, so the unused ones still need a variable each to keep the
  // type fourth and the amount fifth.
  int unusedKind = 0;
  unsigned unusedOrientation = 0;
  int type = 0;
  float amount = 0.f;
  unsigned char unusedFlags = 0;
  params.ReadParams(6, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&unusedKind),
                    new CReadParameterDirect<unsigned>(&unusedOrientation),
                    new CReadParameterDirect<int>(&type), new CReadParameterDirect<float>(&amount),
                    new CReadParameterDirect<unsigned char>(&unusedFlags));
  const CDialogManager* manager = CDialogManager::GetOrNot();
  auto* stack = manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
  if (!stack || !scene) return;
  const std::vector<CAnimTrackBase*>& tracks = *stack->GetTrackList();
  // The braces list the elements, they do not give a size: the vector is {1, 0}, which selects key
  // 0 alone when the layer has no key selection.
  std::vector<unsigned char> keySelection{1, 0};
  if (const auto* keys =
          dynamic_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg())))
    keySelection = keys->GetSelectionArray();
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object || !object->IsObject3D()) continue;
    auto* object3D = static_cast<CObject3D*>(object);
    // The controller index is also the position of its track in the layer's list; a negative or
    // too large one means there is no track here.
    const int32_t index = object3D->GetControllerIndex();
    if (index < 0 || static_cast<size_t>(index) >= tracks.size()) continue;
    CAnimTrackBase* track = tracks[static_cast<size_t>(index)];
    // The index alone does not prove that the track belongs to this object, so its target is
    // compared as well.
    if (!track || track->GetTarget() != object3D) continue;
    SpecificHandling(object3D, track, amount, type, keySelection);
  }
}

void CActionSpinnerTransform::SpecificHandling(CObject3D* /*object*/, CAnimTrackBase* /*track*/,
                                               float /*amount*/, int /*type*/,
                                               const std::vector<unsigned char>& /*keySelection*/) {}

void CActionSpinnerPoleVectorIK::SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount,
                                                  int /*type*/,
                                                  const std::vector<unsigned char>& keySelection) {
  // A reverse foot is an IK controller of its own kind, turned by its own command.
  if (!dynamic_cast<CControllerIK*>(object) || dynamic_cast<CControllerReverseFoot*>(object)) return;
  if (auto* ikTrack = dynamic_cast<CAnimTrackIK_VK*>(track)) TurnPole(ikTrack, amount, keySelection);
}

void CActionSpinnerPoleVectorRF::SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount,
                                                  int /*type*/,
                                                  const std::vector<unsigned char>& keySelection) {
  // The foot track converts to CAnimTrackIK_VK, which lets TurnPole serve both commands.
  if (!dynamic_cast<CControllerReverseFoot*>(object)) return;
  if (auto* footTrack = dynamic_cast<CAnimTrackReverseFoot_VK*>(track))
    TurnPole(footTrack, amount, keySelection);
}

// Snaps to zero first, then clamps. In degrees, with threshold 5, 7 - 3 = 4 becomes 0, while
// exactly 5 is kept. From zero, a step smaller than the threshold falls back to zero, so it takes
// a step of at least 5 to leave it. `low` must not exceed `high`, as std::clamp requires.
float CActionSpinnerReverseFoot::NewAngle(float angle, float amount, float threshold, float low, float high) {
  float value = angle + amount;
  if (value > -threshold && value < threshold) value = 0.f;
  return std::clamp(value, low, high);
}

void CActionSpinnerReverseFoot::SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount,
                                                 int type, const std::vector<unsigned char>& keySelection) {
  if (!dynamic_cast<CControllerReverseFoot*>(object)) return;
  auto* footTrack = dynamic_cast<CAnimTrackReverseFoot_VK*>(track);
  if (!footTrack) return;
  // Taken from the object because SpecificHandling does not receive the scene Execute read.
  const CScene* scene = scenedocument::SceneOf(object);
  // The scene stores its limits in degrees and the keys use radians: 60 becomes about 1.047. The
  // fallback, also in degrees, serves an object without a scene.
  const auto limit = [&](const CMemberStructAtom<float>& member, float fallback) {
    return (scene ? member.Value(scene) : fallback) * kDegToRad;
  };
  const float threshold = limit(CScene::__SnapAngleThreshold, 5.f);
  const float bank = limit(CScene::__BankAngleMax, 60.f);
  const float twist = limit(CScene::__TwistAngleMax, 60.f);
  const float rollBack = limit(CScene::__RollAngleBackMax, 60.f);
  const float rollFull = limit(CScene::__RollAngleFullMax, 85.f);
  KeyListAccessor keys(footTrack, CAnimTrackBase::__KeyList);
  for (uint32_t k = 0; k < keySelection.size() && k < footTrack->GetKeyCount(); ++k) {
    if (!keySelection[k]) continue;
    keys.MarkElement(k);
    CKeyReverseFoot* key = footTrack->GetKeyReverseFoot(k);
    if (!key) continue;
    switch (type) {
      case 0:
        // The roll range is not symmetric: with the fallback limits it runs from -60 to 85
        // degrees, so 80 + 10 stops at 85 and -55 - 10 at -60. Twist and bank use the same limit
        // on both sides.
        key->RollAngle = NewAngle(key->RollAngle, amount, threshold, -rollBack, rollFull);
        break;
      case 1:
        key->TwistAngle = NewAngle(key->TwistAngle, amount, threshold, -twist, twist);
        break;
      case 2:
        key->BankAngle = NewAngle(key->BankAngle, amount, threshold, -bank, bank);
        break;
      // Another type changes no angle, although the key has already been marked.
      default:
        break;
    }
  }
}
