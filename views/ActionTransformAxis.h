#pragma once

#include "app/actions/UserActionInfo.h"
#include "views/ActionTransformBase.h"

// A drag along one axis of the gizmo or of a Spinner zone: parameters the scene (CScene*), the kind
// (int: 0 move, 1 rotate, 2 scale, 3 rotate keeping the children in place, 4 compensated scale), the
// orientation (unsigned: 0 local, 1 world, 2 screen), the axis (int: 0 X, 1 Y, 2 Z; 3 all three for
// the scales), the amount (float: a distance, an angle in radians or a scale factor) and the
// transform flags (unsigned char). It builds the matrix of that one-axis move, turn or scale and
// hands it to the transform core for the selection.
class CActionTransformAxis : public CActionTransformBase {
  POM_USER_ACTION(CActionTransformAxis)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The matrix of a drag and the key channels it writes (`channelMask`): a translation of `amount`
  // along `axis` (0x7); a rotation of `amount` radians about `axis` (0x38; identity for an axis
  // other than 0 to 2); a scale by `amount` along `axis`, never by exactly 0 (0.001 with the sign
  // of `amount` when it is nearer 0 than 0.00001), the other axes kept at 1, or, for the
  // compensated scale, scaled by |amount| ^ (1 / (coefficient + 1) - 1) (0x1C0). Any other kind:
  // identity and no channel.
  static Mat4f BuildMatrix(int kind, int axis, float amount, float compensatedScaleCoef,
                           unsigned& channelMask);
};
