#pragma once

#include <vector>

// Services of the rig and blendshape folders that the retargeting and the post-processing of
// imported characters need: the controllers that retarget their own tracks, the joint orientation
// and the IK and reverse-foot commands.

class CAnimTrackBase;
class CDataObject;
class CJoint;
class CObject3D;
class CScene;

struct CRetargetHooks {
  // Whether `object` retargets its own tracks (the chain controllers of the rig, the blendshape
  // controllers): its keys are not carried over one by one and the objects below it are left to
  // it. While unset, no object does.
  bool (*isPostHandledObject)(const CObject3D* object) = nullptr;
  // Sets up `newTrack`, made on `target` by a retargeting from `sourceObject`'s `sourceTrack`, by
  // the target's own rules (its functional group's tracks, the source keys' equal values). While
  // unset, the new track stays as made.
  void (*setUpRetargetedTrack)(CObject3D* target, CAnimTrackBase* newTrack, CObject3D* sourceObject,
                               CAnimTrackBase* sourceTrack) = nullptr;
  // Whether `object` is an IK chain controller or one derived from it; their names do not shorten
  // the common prefix of a matching side. While unset, none is.
  bool (*isIKController)(const CDataObject* object) = nullptr;
  // Turns `joints` toward their aim children, second axis `secondAxis`, aim axis `aimAxis`, inside
  // the running command. While unset, imported skeletons keep their axes.
  void (*orientJoints)(CScene* scene, const std::vector<CJoint*>& joints, int secondAxis,
                       int aimAxis) = nullptr;
  // Adds an IK chain from `root` to `end`; false when none was made. While unset, none is made.
  bool (*addIKChain)(CObject3D* root, CObject3D* end) = nullptr;
  // Adds a reverse foot from the leg's `root` to the toe `end`; false when none was made. While
  // unset, none is made.
  bool (*addReverseFoot)(CObject3D* root, CObject3D* end) = nullptr;
};

CRetargetHooks& RetargetHooks();
