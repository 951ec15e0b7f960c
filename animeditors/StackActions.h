#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <set>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackBase;
class CAnimTrackMRS;
class CController3D;
class CObject3D;
class CParamList;

// The layer commands of an animation (the Mixer's buttons): a new layer, copies, a merge, an
// extraction, the deletion and the moves up and down the layer list. Each is one undo step; run
// without parameters each takes the dialog manager's current animation or layer.

// A new layer "New Stack" above the current one (at the bottom without one), current, with a track
// for each selected object of the character (a selected controller brings its functional group)
// and one key at frame 0 holding the pose in the spaces the other layers give. Parameter the
// animation (`CAnimation*`); the result list holds the new layer's index in "StackList"
// (`unsigned int`).
class CActionCreateStacker : public CUserAction {
  POM_USER_ACTION(CActionCreateStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The tracks of `stack` (new in `animation` at `index`), its key at `time`; the layer becomes
  // current; `result`, when given, receives a list holding `index`.
  static void CreateMRSTracks(CAnimation* animation, CAnimStack* stack, unsigned index, CParamList** result,
                              int time);
  // Key 0 of each track takes the space the other layers give its target at frame 0.
  static void SetMRSTracksSpaces(CAnimation* animation, CAnimStack* stack);
  // The Mixer's layer list, when open, opens row `index` of `result` for renaming.
  static void HandleMixerDialogNameEdit(const CParamList* result);
  // The objects that get a track: the selected objects of `controllers` in order, a controller
  // preceded by its functional group 0 (`groups`, when `tracksGroups`), each at its last visit.
  static std::vector<CObject3D*> CollectTrackedObjects(const std::vector<CObject3D*>& controllers,
                                                       bool tracksGroups);
};

// Copies each selected layer directly above itself; the copies become the selection and the copy
// of the current layer the current one (none when the current layer was not copied). Parameter
// the animation (`CAnimation*`).
class CActionDuplicateStacker : public CUserAction {
  POM_USER_ACTION(CActionDuplicateStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Merges the selected layers (a single one with the next mergeable layer below it) into one new
// layer named after the current one, holding at every key time of the merged layers what they gave
// together; the merged layers are erased. Parameter the animation (`CAnimation*`).
class CActionMergeStacker : public CUserAction {
  POM_USER_ACTION(CActionMergeStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The layers to merge, in "StackList" order, and the one naming the result; false when there is
  // nothing to merge (fewer than two layers).
  static bool FindMergedStacks(const CAnimation& animation, std::vector<CAnimStack*>& merged,
                               CAnimStack*& nameGiver);
  // The key times of the weighing layers of `stacks` (opacity at least 0.00001), closing entries
  // left out: ascending, each once.
  static std::set<int> CollectKeyTimes(const std::vector<CAnimStack*>& stacks);
  // The IK and reverse-foot controllers' own key data of the merged layers, mixed by the controllers
  // and pasted into `merged` at each key of `times`.
  static void MergeControllerExtras(const std::vector<CAnimStack*>& stacks, const std::set<int>& times,
                                    CAnimStack* merged);
};

// Moves (or, with keep, copies) the channels `mask` of the selected objects' tracks of a layer into
// a new layer, which becomes current and the only selected one; a track left without channel goes.
// Parameters the layer (`CAnimStack*`), the channel mask (`unsigned int`), keep (`bool`).
class CActionExtractStacker : public CUserAction {
  POM_USER_ACTION(CActionExtractStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  static void PublicExecute(CAnimStack* source, unsigned mask, bool keep);
  // The chain controllers keep their place in the new layer: each IK or reverse-foot controller
  // track of `extracted` is re-expressed against `source`, then the chain controllers in
  // `constraining` (that constrain descendants of the extracted objects) settle their chains.
  static void CorrectControllerTracks(CAnimStack* source, CAnimStack* extracted,
                                      const std::set<CController3D*>& constraining);
};

// Erases the selected layers. Parameter the animation (`CAnimation*`).
class CActionDeleteStacker : public CUserAction {
  POM_USER_ACTION(CActionDeleteStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Moves a layer one row up (towards the top of the list) or down. Parameter the layer
// (`CAnimStack*`); a layer already at that edge of the list stays.
class CActionUpStacker : public CUserAction {
  POM_USER_ACTION(CActionUpStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionDownStacker : public CUserAction {
  POM_USER_ACTION(CActionDownStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

namespace stackactions {

// Moves the layer one row (`step` -1 up, +1 down) in its animation's "StackList"; false, nothing
// changed, when it has no animation or would leave the list.
bool MoveStack(CAnimStack* stack, int step);

}  // namespace stackactions
