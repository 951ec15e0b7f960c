#pragma once

#include "animation/LayerMixReaders.h"
#include "scene/MRSKey.h"

#include <vector>

class CAnimation;
class CAnimStack;
class CObject3D;
struct CAnimStackKey;

// Combines the layers of an animation into the value an object shows at a frame: its local
// move/rotate/scale key, the two axis values of a blendshape controller and the field of view of an
// animated camera; and runs the move/rotate/scale mix backwards so that an edit of the mixed result
// becomes one layer's key. No state: every call reads the layers, tracks and keys it is given.
//
// Every mix reads a layer the same way: a hidden layer gives nothing; on the frame of a key (not
// the closing entry) the layer gives that key at its plain opacity; elsewhere it gives the track's
// interpolated value at its opacity times the fade weight of the keys around the frame.
class CLayerMixFn {
 public:
  CLayerMixFn() = delete;

  // True when `stack` contributes to the object's value at `frame`: the layer is visible and holds a
  // move/rotate/scale track for the object. Then `additive` (0 or 1), `opacity` (the layer's opacity
  // times its fade weight, unfaded on a key), `channelMask` and `value` (the key on a key's frame,
  // otherwise the track's interpolated value) are written; otherwise only additive and opacity may
  // be.
  static bool PrepareMixingData(const CAnimStack* stack, CObject3D* object, int frame, unsigned& additive,
                                float& opacity, unsigned& channelMask, CMRSKey& value);
  // Multiplies `opacity` by the fade weight at `frame` before key `keyIndex`.
  static void ComputeOpacity(float& opacity, unsigned keyIndex, int frame,
                             const std::vector<CAnimStackKey>& times);
  // Mixes the stack's contribution onto `key`.
  static void MixMatrix(CMRSKey& key, CObject3D* object, const CAnimStack* stack, int frame);
  // solveBase true: `result` receives the key beneath the stack that gives `mixed`; false: `result`
  // holds the key beneath and receives the stack value that gives `mixed`. Nothing is written when
  // the stack does not contribute.
  static void AntiMixMatrix(CMRSKey& result, const CMRSKey& mixed, CObject3D* object, const CAnimStack* stack,
                            int frame, bool solveBase);
  // The object's local key: every layer of the animation mixed (bottom layer first) and composed
  // after its useful local key (the identity key when the object mixes from it). An animation that
  // is null or an object outside a character gives that base key.
  static CMRSKey ComputeMixedLTK(CObject3D* object, CAnimation* animation, int frame);
  // The same over `stacks`, an animation's "StackList" (top layer first) read once by a caller that
  // mixes many objects at one frame; `animated` false gives the base key.
  static CMRSKey ComputeMixedLTK(CObject3D* object, bool animated,
                                 const std::vector<const CAnimStack*>& stacks, int frame);
  // The mix of the given stacks alone (last entry first) from the identity key.
  static CMRSKey ComputeRelativeMixedMRSKey(CObject3D* object, CAnimation* animation,
                                            const std::vector<const CAnimStack*>& stacks, int frame);

  // Mixes the stack's axis values for a blendshape controller onto `key`, axis 0 then axis 1: the
  // stack's value times its opacity added to the old value (additive stack) or blended with it by
  // the opacity, then limited to the controller's range (BlendshapeAxisLimits, when the controller
  // has one). Nothing when the stack is hidden or the controller's track in it is not a blendshape
  // track (BlendshapeTrackReader). A key that holds no values counts as no key; an axis the values
  // do not reach is left as it is.
  static void MixBlendshape(BlendshapeAxisValues& key, CObject3D* controller, const CAnimStack* stack,
                            int frame);
  // Axis values 0 and 0 with the given stacks mixed onto them, last entry first; nothing is mixed
  // when the animation is null or the object has no controller index.
  static BlendshapeAxisValues ComputeMixedBlendshapeKey(CObject3D* object, CAnimation* animation,
                                                        const std::vector<const CAnimStack*>& stacks,
                                                        int frame);
  // Moves `fov` toward the stack's field of view for `camera` by the stack's opacity. Nothing when
  // the stack is hidden, the camera's track in it is not a camera track (CameraFOVTrackReader) or its
  // field-of-view channel is disabled, or the camera reads no field of view (CameraFOVReader). A key
  // whose field of view reads -1 counts as no key.
  static void MixFOV(float& fov, CObject3D* camera, const CAnimStack* stack, int frame);
  // The camera's mixed field of view: with an animation and a controller index, every stack of the
  // animation mixed onto 0 from the last entry to the first, 30 when that gives exactly 0. Otherwise,
  // for an object in transform mode 5, the camera's field of view in the stack the dialog manager
  // follows at its document's current frame; 30 in every other case.
  static float ComputeFOVValue(CObject3D* object, CAnimation* animation, int frame);
};
