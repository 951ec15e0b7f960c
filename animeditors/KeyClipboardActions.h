#pragma once
// The key commands of the Transform window: copy the selected keys to the key clipboard, paste
// them onto the selected keys, insert them after the selected keys, and mirror the selected keys
// of the selected controllers onto their left/right partners (or flip a controller without one
// onto itself). Without a current layer copy and paste work on the current pose and the mirror
// mirrors the pose. Each is one undo step; run without parameters they read the dialog manager's
// current scene and layer and the Transform window's channel selection.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Clipboard.h"

#include <cstdint>
#include <set>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CCharacter;
class CDataObject;
class CMirrorMatch;
class CObject3D;
class CScene;
struct SymmetricalInfo;

// The nearest scene above `object` (the object itself when it is one), or null.
CScene* SceneAbove(CDataObject* object);

// CClipboard::CopyKeyData. Refused while the Spinner edits pivots, without a last selected object
// of a character, in the transform modes 2 and 4, and with a current layer but no channel chosen.
class CActionCopyKeys : public CUserAction {
  POM_USER_ACTION(CActionCopyKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// CClipboard::PasteKeyData. Refused while the Spinner edits pivots, with nothing copied, and with
// a current layer: without a last selected object of a character, in the transform modes 2 to 4,
// or when the layer's key selection marks no key.
class CActionPasteKeys : public CUserAction {
  POM_USER_ACTION(CActionPasteKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// CClipboard::PasteKeyDataAfter. Refused without a last selected object, with no copied key, and
// with a current layer whose key selection is missing or marks no key.
class CActionPasteKeysAfter : public CUserAction {
  POM_USER_ACTION(CActionPasteKeysAfter)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Mirror Values. Parameter: the channel mask (unsigned 32-bit, bit i for channel i). With a current
// layer the selected keys of the selected objects are mirrored across the character's YZ plane onto
// their partners' keys (a centre object onto itself); without one the current pose of the selected
// objects is mirrored onto their partners, parents first.
class CActionSymmetricalKeys : public CUserAction {
  POM_USER_ACTION(CActionSymmetricalKeys)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The selected 3D objects of `scene` that have a track in `tracks` (a controller's constrained
  // object replaced by the controller, a controller preceded by its functional group 0), into
  // `out`. A selected object whose track slot is empty is left out and logged once (text 985).
  static void GetObjectsToMirror(std::set<CObject3D*, RFCmpStruct>& out, CScene* scene,
                                 const std::vector<CAnimTrackBase*>& tracks);
  // Appends one record per object of `objects` whose partner (under `rules`; itself without one)
  // has a track keying the same channels of `mask`: the mirrored values of keys `keys` of
  // `stack`. With `blendshapesOnThemselves` a blendshape track keeps its own object as partner.
  static void CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, uint32_t mask, CCharacter* character,
                                CAnimStack* stack, const std::vector<unsigned>& keys,
                                const CMirrorMatch& rules, const std::set<CObject3D*, RFCmpStruct>& objects,
                                const std::vector<CAnimTrackBase*>& tracks, bool blendshapesOnThemselves);
  // Writes every record onto keys `keys` of its target's track.
  static void ApplyMirror(const std::vector<SymmetricalInfo>& infos,
                          const std::vector<CAnimTrackBase*>& tracks, CCharacter* character,
                          CAnimStack* stack, const std::vector<unsigned>& keys);
  // The left/right naming rules of the mirror preferences.
  static CMirrorMatch MirrorRules();
  // The pose mirror (no current layer): every selected object with a partner puts the partner at
  // its own global placement mirrored across the character's YZ plane; parents are applied before
  // their children. `mask` does not limit it.
  static void MirrorPose(CScene* scene, uint32_t mask);
  // The global matrix mirroring `global` across the YZ plane of the character placed at
  // `character`, as a left/right partner takes it: the frame reflected, its X axis rebuilt from the
  // reflected Y and Z axes (so it stays right-handed), then turned half a turn about X.
  static Mat4f MirrorGlobalAcrossCharacter(const Mat4f& character, const Mat4f& global);
};
