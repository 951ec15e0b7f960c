#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CAnimTrackBase;
class CObject3D;

// The Spinner's angle drags on the keys of the selected rig controllers. Parameters: the scene
// (CScene*), an int and an unsigned (unused), the type (int: for the reverse foot 0 roll, 1 twist, 2
// bank), the amount (float, radians) and an unsigned char (unused). Each selected object with its
// own track in the current layer has its selected keys (the layer's first key without a key
// selection) changed by SpecificHandling; nothing without a current layer.
class CActionSpinnerTransform : public CUserAction {
  POM_USER_ACTION(CActionSpinnerTransform)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Changes the keys of `track` (the track of `object`) flagged in `keySelection`. Nothing here.
  virtual void SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount, int type,
                                const std::vector<unsigned char>& keySelection);

  // The button of the Spinner drag under way: 1 left, 4 right, 2 the rotate ball. Set by the Spinner
  // before a drag starts.
  static int _clickFlag;
};

// Turns the pole of IK controllers: "PoleAngle" += amount; a right-button drag also asks the next
// solve to keep the chain end's own rotation (the key's FlagKeepEndRotation), a left-button drag
// withdraws that request.
class CActionSpinnerPoleVectorIK : public CActionSpinnerTransform {
  POM_USER_ACTION(CActionSpinnerPoleVectorIK)
 public:
  void SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount, int type,
                        const std::vector<unsigned char>& keySelection) override;
};

// The same on reverse-foot controllers.
class CActionSpinnerPoleVectorRF : public CActionSpinnerTransform {
  POM_USER_ACTION(CActionSpinnerPoleVectorRF)
 public:
  void SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount, int type,
                        const std::vector<unsigned char>& keySelection) override;
};

// Rolls (type 0), twists (1) or banks (2) reverse feet by `amount` radians: an angle ending within
// the scene's "SnapAngleThreshold" of 0 becomes 0, and it is kept within the scene's limits (roll
// from -"RollAngleBackMax" to "RollAngleFullMax", twist and bank within their maxima).
class CActionSpinnerReverseFoot : public CActionSpinnerTransform {
  POM_USER_ACTION(CActionSpinnerReverseFoot)
 public:
  void SpecificHandling(CObject3D* object, CAnimTrackBase* track, float amount, int type,
                        const std::vector<unsigned char>& keySelection) override;

  // `angle` + `amount`, snapped to 0 strictly within `threshold` of it, then clamped to [low, high]
  // (all in radians).
  static float NewAngle(float angle, float amount, float threshold, float low, float high);
};
