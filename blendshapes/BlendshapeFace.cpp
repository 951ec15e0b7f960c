/*
 * Keeps a facial pose as two parallel lists, a blendshape key and the controller it belongs to at
 * each position, and writes the pose onto the selected keys of the current layer. AppendEntry and
 * OnRefDeleted change both lists at the same position, and ApplyData relies on that pairing. The
 * character, and with it the scene and the animation, is found through the first controller, so
 * the listed controllers are taken to share one character.
 */
#include "blendshapes/BlendshapeFace.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "app/preferences/Preferences.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFaceHooks.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/HookTables.h"
#include "scene/Character.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

POM_HOOK_TABLE(CBlendshapeFaceHooks, BlendshapeFaceHooks);

POM_DATA_OBJECT_CLASS(CBlendshapeFace, CThumbnailData, "ThumbnailBlendshapeFace", 0x1000, "");
POM_MEMBER(CBlendshapeFace, KeyList, _keyList, 0);
POM_MEMBER(CBlendshapeFace, BlendshapeFaceControllerArray, _blendshapeFaceControllerArray, 0);

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

CMirrorMatch MirrorRules() {
  return CMirrorPreferences::CurrentMirrorMatch();
}

}  // namespace

CBlendshapeFace::CBlendshapeFace() : _blendshapeFaceControllerArray(this) {}

CBlendshapeFace::~CBlendshapeFace() = default;

void CBlendshapeFace::AppendEntry(CBlendshapeFaceController* controller, const CKeyBlendshape& key) {
  {
    // The inner scope ends this accessor's life before the one for the controllers is created, so
    // the two edits do not overlap.
    CArrayAccessor<CKeyBlendshape> keys(this, __KeyList);
    // The key goes in at the end, and the controller inserted below must land at the same index.
    const uint32_t at = keys.Insert(static_cast<uint32_t>(keys.Array().size()), 1);
    keys.Array()[at] = key;
  }
  CRefArrayAccessor<CBlendshapeFaceController> controllers(this, __BlendshapeFaceControllerArray);
  controllers.Insert(0xFFFFFFFFu, controller);
}

CAnimation* CBlendshapeFace::AnimationFor(const CCharacter* character, int interfaceContext) {
  if (!character) return nullptr;
  // Context 1 selects the current animation; any other value, including the 0 that ApplyData
  // passes without a dialog manager, selects the rig's pseudo animation.
  return interfaceContext == 1 ? character->GetCurrentAnim() : character->GetRigPseudoAnim();
}

void CBlendshapeFace::ApplyData() {
  // The shorter list sets the count, so a position lacking its key or its controller is not read.
  const size_t count = std::min(_keyList.size(), _blendshapeFaceControllerArray.GetCount());
  if (count == 0) return;
  // A null first controller leaves the character, the animation and the scene null, and the method
  // then returns without writing.
  CBlendshapeFaceController* first = _blendshapeFaceControllerArray.GetAt(0);
  CCharacter* character = first ? first->FindCharacter_Tmp() : nullptr;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CAnimation* animation = AnimationFor(character, manager ? manager->GetInterfaceContext() : 0);
  CScene* scene = character ? scenedocument::SceneOf(character) : nullptr;
  if (!animation || !scene) return;
  CAnimStack* stack = animation->GetCurrentStack();
  // Without a stack there is no track to write; with an empty time array there is no key either
  // (and its last entry, never written, does not exist).
  if (!stack || stack->GetTimeArraySize() == 0) return;
  // The subtraction cannot wrap, as a size of 0 has already returned. With five time entries, keys
  // 0 to 3 can be written.
  const uint32_t writable = stack->GetTimeArraySize() - 1;

  std::vector<uint32_t> keys;
  CSelectionManager::Get(scene)->GetSelectedKeys(keys);
  std::vector<bool> zones;
  // The hook may be unset; `zones` then stays empty, and each controller is asked about the empty
  // list.
  if (auto read = BlendshapeFaceHooks().selectedBlendshapeZones) read(zones);
  const CMirrorMatch rules = MirrorRules();

  for (uint32_t k : keys) {
    if (k >= writable) continue;
    for (size_t i = 0; i < count; ++i) {
      CBlendshapeFaceController* controller = _blendshapeFaceControllerArray.GetAt(i);
      // A controller outside the selected zones keeps its key as it is, while the others still
      // receive theirs.
      if (!controller || !controller->CorrespondToSelectedBlendshapeZones(zones, rules)) continue;
      auto* track = dynamic_cast<CAnimTrackBlendshape*>(controller->GetTrack(stack));
      // The layer's time count and the track's key list are separate sizes, so k is tested against
      // both.
      if (!track || k >= track->GetKeyList().size()) continue;
      KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
      // The key is changed in place through a plain pointer, which bypasses the accessor, so
      // element k is marked explicitly beforehand.
      accessor.MarkElement(k);
      if (CKeyBlendshape* key = track->GetKeyBlendshape(k)) key->CopyFrom(_keyList[i]);
    }
  }
}

void CBlendshapeFace::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CThumbnailData::OnRefDeleted(reference, target);
  if (reference != &_blendshapeFaceControllerArray) return;
  // The deleted controller's index is the only link to its key, so it is looked up while the
  // controller is still listed.
  for (size_t i = 0; i < _blendshapeFaceControllerArray.GetCount(); ++i) {
    if (_blendshapeFaceControllerArray.GetAt(i) != target) continue;
    {
      CArrayAccessor<CKeyBlendshape> keys(this, __KeyList);
      // The key goes first, then the controller. Deleting the second of three controllers removes
      // key 1 as well, and the old pair 2 becomes pair 1.
      keys.Remove(static_cast<uint32_t>(i), 1);
    }
    CRefArrayAccessor<CBlendshapeFaceController> controllers(this, __BlendshapeFaceControllerArray);
    controllers.Remove(target);
    return;
  }
}
