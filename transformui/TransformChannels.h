#pragma once
// What the channel commands and the Transform window share: the channel numbering, the selected 3D
// objects of a scene, an object's track in a layer and a layer's key selection. Runs on the thread
// of the caller (the GUI thread or the running command's).

#include <cstdint>
#include <vector>

class CAnimStack;
class CAnimStackSelection;
class CAnimTrackBase;
class CDataObject;
class CObject3D;

namespace transformchannels {

// Channel numbers: 0 to 8 move, rotate and scale X, Y, Z (the move/rotate/scale key bits), 9 pole
// angle, 10 roll, 11 twist, 12 bank, 13 and 14 blendshape X and Y, 15 camera field of view, 16
// space switching. A channel mask has bit 1 << i for channel i.
enum : unsigned {
  TransformChannelCount = 9,
  ExtraChannelCount = 4,
  FirstBlendshapeChannel = TransformChannelCount + ExtraChannelCount,
  CameraChannel = 15,
  SpaceSwitchingChannel = 16,
  ChannelCount = 17,
};
constexpr unsigned AllChannels = 0xFFFFFFFFu;

// Whether `object` is of the registered class `className` or derived from it; false for a null
// object or an unknown class. Lets this folder recognise classes of the folders above it.
// `className` must outlive the program's threads (a string literal): lookups are kept by its address.
bool IsKindOfNamed(const CDataObject* object, const char* className);
// The 3D objects of the scene's selection list, in selection order; empty without a scene.
std::vector<CObject3D*> SelectedObjects(CDataObject* scene);
// The track of `stack`'s track list at the object's controller index when it exists and targets the
// object; null otherwise (also for a null stack or object).
CAnimTrackBase* TrackOf(const CAnimStack* stack, const CObject3D* object);
// The layer's own key selection (its first child of that class), or null.
CAnimStackSelection* SelectionOf(const CAnimStack* stack);
// One byte per time-array entry of `stack`, non-zero for a selected key; without a key selection,
// the single byte 1 (key 0 selected). Empty for a null stack.
std::vector<uint8_t> SelectedKeyBytes(const CAnimStack* stack);
// Whether the layer has no key selection or at least one selected key.
bool HasSelectedKeyOrNoSelection(const CAnimStack* stack);
// The keys the value commands write: the selected indices below the layer's closing entry.
std::vector<unsigned> WritableKeys(const CAnimStack* stack);

}  // namespace transformchannels
