#pragma once
// The curve editor's commands: selection of curves, keys and tangent handles, value moves and
// scaling of keys, tangent rotation, tangent types, unified tangents and the channel filter. Each
// is one logged command and one undo step when something changed; none reports a message.
//
// They act on the key selections of the tracks (each track's CAnimTrackSelection, three channel
// masks per key: incoming tangent, key, outgoing tangent) that the scene's selection manager lists.
// Mouse flags are the GL host's: 0x4 Shift, 0x8 Control; Alt is read from the keyboard when the
// command runs. Keys that an IK controller drives (IsConstrainedKey) are skipped by the
// value move, the scaling and the tangent rotation.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <array>
#include <cstdint>
#include <vector>

class CAnimTrackBase;
class CAnimTrackSelection;
class CObject3D;
class CScene;

namespace curveboardactions {

enum : unsigned { MouseShift = 0x4, MouseControl = 0x8 };
// Key elements: the slot of element e of key k in a selection array is k * 3 + e.
enum : int { ElementIn = 0, ElementKey = 1, ElementOut = 2 };
// Tangents never turn past the vertical: their angle stays within this many radians of zero.
constexpr float MaxTangentAngle = 1.5707864f;

// Whether Alt is held; tests replace it.
extern bool (*AltHeld_)();

// The track's key selection, made (and registered with the scene's selection manager) when the
// track has none. Null for a null track.
CAnimTrackSelection* EnsureTrackSelection(CAnimTrackBase* track);
// Every track selection the scene's selection manager lists.
std::vector<CAnimTrackSelection*> TrackSelections(CScene* scene);
// Whether any track selection of the scene has any bit set.
bool IsAnythingSelected(CScene* scene);
// The channels of `track` the editor shows: its "ChannelMask" without the channels no key may show.
unsigned ShownChannels(const CAnimTrackBase* track);
// The interval in frames that a tangent of key `key` spans: to the previous entry for the incoming
// tangent, to the next for the outgoing one. The incoming tangent of the first entry uses the gap
// of the last two entries and the outgoing tangent of the last entry the gap of the first two. 0
// when the layer has fewer than two entries.
int TangentInterval(const CAnimTrackBase* track, int key, bool in);
// True when an IK controller constrains `target` and drives key `key` of its `track`: the value
// move, the scaling and the tangent rotation leave such keys alone. Defined with the IK controller.
bool IsConstrainedKey(const CObject3D* target, CAnimTrackBase* track, unsigned key);
// The scene's "CurveboardChannelDisplay" (0 without a scene).
uint32_t DisplayedChannels(const CScene* scene);

}  // namespace curveboardactions

// Parameters: the scene (`CScene*`), the tangent type (`unsigned int`, CTangentInfo::ETangentType).
// On the displayed channels of every listed track whose target allows the type: the selected
// tangent sides when anything is selected, else both sides of every key.
class CActionChangeTangentType : public CUserAction {
  POM_USER_ACTION(CActionChangeTangentType)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, unsigned type);
};

// Parameters: the scene, unified (`bool`). Every displayed channel of every key that has any of its
// three masks set on that channel.
class CActionTangentSetUnified : public CUserAction {
  POM_USER_ACTION(CActionTangentSetUnified)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, bool unified);
};

// Parameters: the track (`CAnimTrackBase*`), the channel (`int`), the mouse flags (`unsigned int`),
// the press flag (`bool`). Output, when asked: the deferred flag (`bool`), true when the press left
// the selection as it was for the release (the user may drag the current selection).
// Control toggles the curve, Alt clears it, a plain click selects the curve's keys alone.
class CActionSelectCurve : public CUserAction {
  POM_USER_ACTION(CActionSelectCurve)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool StaticExecute(CAnimTrackBase* track, int channel, unsigned flags, bool press, bool output);
  // Runs the command through the action manager; the deferred flag when `output`.
  static bool Run(CAnimTrackBase* track, int channel, unsigned flags, bool press, bool output);
};

// Parameters: the track, the channel (`int`), the key (`int`), the element (`int`: 0 incoming
// tangent, 1 key, 2 outgoing tangent), the mouse flags, the press flag. Output as SelectCurve.
// Control-Shift extends from the nearest selected element of the channel, Control toggles, Alt
// clears, a plain click selects the element alone.
class CActionSelectKey : public CUserAction {
  POM_USER_ACTION(CActionSelectKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool StaticExecute(CAnimTrackBase* track, int channel, int key, int element, unsigned flags,
                            bool press, bool output);
  static bool Run(CAnimTrackBase* track, int channel, int key, int element, unsigned flags, bool press,
                  bool output);
};

// Parameters: the scene, the value offset (`float`). Adds the offset to every selected channel of
// every selected key. A drag runs it as a mouse action with the total offset since the press.
class CActionCurveboardMoveKey : public CUserAction {
  POM_USER_ACTION(CActionCurveboardMoveKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, float offset);
};

// Parameters: the track, the channel, the key, the element (0 incoming, 2 outgoing), the slope
// (`float`, value per 1000 frames). Turns every selected tangent by the angle that brings the
// dragged tangent to the slope; each turned side becomes Custom.
class CActionCurveboardRotateTangent : public CUserAction {
  POM_USER_ACTION(CActionCurveboardRotateTangent)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimTrackBase* track, int channel, int key, int element, float slope);
};

// Parameters: the scene, the pivot value (`float`), the factor (`float`). Every selected channel
// value v of every selected key becomes (v - pivot) * factor + pivot.
class CActionCurveboardScaleKey : public CUserAction {
  POM_USER_ACTION(CActionCurveboardScaleKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, float pivot, float factor);
};

// Parameters: the tracks (`std::vector<CAnimTrackBase*>*`), the picked masks per track
// (`std::vector<std::vector<unsigned int>*>*`, three per key), the mouse flags. Control adds the
// picked masks, Alt removes them, otherwise they replace the selection of the given tracks.
class CActionSelectKeysTangents : public CUserAction {
  POM_USER_ACTION(CActionSelectKeysTangents)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(const std::vector<CAnimTrackBase*>& tracks,
                            const std::vector<std::vector<unsigned>>& masks, unsigned flags);
};

// Parameters: the tracks, the picked channel mask per track (`std::vector<unsigned int>*`), the
// mouse flags. Control adds the channels' keys, Alt removes the channels, otherwise the channels'
// keys become the track's whole selection.
class CActionSelectCurves : public CUserAction {
  POM_USER_ACTION(CActionSelectCurves)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(const std::vector<CAnimTrackBase*>& tracks, const std::vector<unsigned>& masks,
                            unsigned flags);
};

// Parameter: the scene. Every key of every listed track selection is selected on the displayed
// channels ("CurveboardChannelDisplay"), its tangents not.
class CActionSelectAllCurves : public CUserAction {
  POM_USER_ACTION(CActionSelectAllCurves)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene);
};

// Parameters: the scene, the channel mask (`unsigned int`). The mask becomes the displayed
// channels; when it hides a channel shown before, the selections lose the hidden channels.
class CActionIsolateChannels : public CUserAction {
  POM_USER_ACTION(CActionIsolateChannels)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, unsigned mask);
};
