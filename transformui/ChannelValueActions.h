#pragma once
// The channel-value commands of the Transform window: one channel of the selected keys of a layer,
// one channel of the selected objects' matrices in the rig (children compensated in pivot mode),
// the reset of channels of the selected keys, the field of view of animated cameras, and the keying
// and unkeying of channels. Channel numbers and masks are those of transformchannels. Each command
// acts on the selected 3D objects of the layer's (or the given) scene, skips objects without a track
// in the layer or without an editable matrix, reports no message and leaves one undo step.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CAnimStack;
class CScene;

// Parameters: the layer (`CAnimStack*`), the channel (`unsigned int`), the value (`float`). Writes
// the value into the channel of every selected key below the layer's closing entry (key 0 alone
// when the layer has no key selection) of every selected object's track.
class CActionSetChannelValue : public CUserAction {
  POM_USER_ACTION(CActionSetChannelValue)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, unsigned channel, float value);
  static bool CanSelfExec() { return false; }
};

// Parameters: the scene (`CScene*`), world (`bool`), the channel (`unsigned int`), the value
// (`float`). Replaces the channel in each selected object's current local key (world: in its
// global key, brought back under the parent) and writes the new local matrix through the object's
// edit handle. In pivot mode (the Spinner's pivot switch or pivot-like behaviour) the children of
// an edited object that is not an animated camera keep their global placement. An object edited
// twice in one run (as a selected object and as a selected object's child) starts its second edit
// from the matrix its first edit wrote.
class CActionSetPivotChannelValue : public CUserAction {
  POM_USER_ACTION(CActionSetPivotChannelValue)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, bool world, unsigned channel, float value);
  static bool CanSelfExec() { return false; }
};

// Parameters: the layer (`CAnimStack*`), the channel mask (`unsigned int`). Every selected key of
// every selected object's track gets the default value of the masked channels, unless the object's
// constraint (a rig controller) resets its own track for it. Runs itself on the current layer with
// the Transform window's channel selection.
class CActionResetChannelValue : public CUserAction {
  POM_USER_ACTION(CActionResetChannelValue)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, unsigned mask);
  // The last selection is a 3D object, the window's channel selection is not empty, and the current
  // layer is no audio layer and has no key selection or a selected key.
  static bool CanSelfExec();
  static void SelfExec();
};

// Parameters: the layer (`CAnimStack*`), the channel (`unsigned int`), the value (`float`). The
// field of view of the selected keys of every selected animated camera.
class CActionSetFOVChannelValue : public CUserAction {
  POM_USER_ACTION(CActionSetFOVChannelValue)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, unsigned channel, float value);
  static bool CanSelfExec() { return false; }
};

// Parameters: the layer (`CAnimStack*`), the channel mask (`unsigned int`), enable (`bool`). The
// mask grows to whole move/rotate/scale adapters (one rotation bit keys all three); each selected
// object's track keys (or unkeys) the channels it does not (does) key yet, as far as the object
// allows them.
class CActionEditControllerChannels : public CUserAction {
  POM_USER_ACTION(CActionEditControllerChannels)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, unsigned mask, bool enable);
  static bool CanSelfExec() { return false; }
  // The mask with every move/rotate/scale adapter it touches made whole.
  static unsigned WidenToAdapters(unsigned mask);
};
