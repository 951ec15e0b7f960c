/*
 * Carries out the curve editor's edits on animation tracks: click and rectangle selection, tangent
 * types and unified tangents, moving and scaling key values, turning tangents, and the channel
 * filter. Every Execute unpacks its parameter list and hands over to a StaticExecute that does the
 * work. The shared state is each track's selection array: one triple of channel bit masks per key,
 * for incoming handle, key and outgoing handle. Selection edits copy that array with MasksOf,
 * change the copy and store it through WriteMasks. The click actions also answer whether the click
 * must wait for the button's release, which Run returns to its caller.
 */
#include "animeditors/CurveboardActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <memory>

// Run passes the ActionInfo of its own class to the action manager, which is how the manager knows
// what to execute.
CUserActionInfo<CActionChangeTangentType> CActionChangeTangentType::ActionInfo("CActionChangeTangentType", 0);
CUserActionInfo<CActionTangentSetUnified> CActionTangentSetUnified::ActionInfo("CActionTangentSetUnified", 0);
CUserActionInfo<CActionSelectCurve> CActionSelectCurve::ActionInfo("CActionSelectCurve", 0);
CUserActionInfo<CActionSelectKey> CActionSelectKey::ActionInfo("CActionSelectKey", 0);
CUserActionInfo<CActionCurveboardMoveKey> CActionCurveboardMoveKey::ActionInfo("CActionCurveboardMoveKey", 0);
CUserActionInfo<CActionCurveboardRotateTangent> CActionCurveboardRotateTangent::ActionInfo(
    "CActionCurveboardRotateTangent", 0);
CUserActionInfo<CActionCurveboardScaleKey> CActionCurveboardScaleKey::ActionInfo("CActionCurveboardScaleKey",
                                                                                 0);
CUserActionInfo<CActionSelectKeysTangents> CActionSelectKeysTangents::ActionInfo("CActionSelectKeysTangents",
                                                                                 0);
CUserActionInfo<CActionSelectCurves> CActionSelectCurves::ActionInfo("CActionSelectCurves", 0);
CUserActionInfo<CActionSelectAllCurves> CActionSelectAllCurves::ActionInfo("CActionSelectAllCurves", 0);
CUserActionInfo<CActionIsolateChannels> CActionIsolateChannels::ActionInfo("CActionIsolateChannels", 0);

namespace curveboardactions {

namespace {
// Alt is asked from Qt when the action runs, because the mouse flags have bits for Shift and
// Control but none for Alt.
bool QueryAlt() {
  return (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0;
}
}  // namespace

// Every Alt test of the selection actions goes through this pointer, so another function can be
// put in place of the keyboard query.
bool (*AltHeld_)() = &QueryAlt;

// Looks for the selection among the track's children and creates and parents one when there is
// none. Only a null track is answered with null up front, which the rectangle actions use to skip
// such entries.
CAnimTrackSelection* EnsureTrackSelection(CAnimTrackBase* track) {
  if (!track) return nullptr;
  auto* selection = static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()));
  if (!selection) {
    selection = CAnimTrackSelection::Create_();
    selection->SetParent(track);
  }
  // This runs for a selection that already existed too. The scene-wide edits walk the selection
  // manager's list, so a selection missing from it would not be reached by them. A track outside a
  // scene still gets its selection, but unregistered.
  if (CScene* scene = scenedocument::SceneOf(track))
    CSelectionManager::Get(scene)->RegisterTrackSelection(selection);
  return selection;
}

// Returns a copy of the manager's list without its null entries, so callers loop over a fixed set
// even if the list changes while they edit. A null scene gives an empty vector.
std::vector<CAnimTrackSelection*> TrackSelections(CScene* scene) {
  std::vector<CAnimTrackSelection*> selections;
  if (!scene) return selections;
  const auto& list = CSelectionManager::Get(scene)->GetTrackSelections();
  for (size_t i = 0; i < list.GetCount(); ++i)
    if (CAnimTrackSelection* selection = list.GetAt(i)) selections.push_back(selection);
  return selections;
}

bool IsAnythingSelected(CScene* scene) {
  for (const CAnimTrackSelection* selection : TrackSelections(scene))
    if (selection->GetAnySelectedMask() != 0) return true;
  return false;
}

// Takes the channels forbidden for all keys out of the track's own channels: mask 0111 with 0010
// forbidden leaves 0101. A null track has none.
unsigned ShownChannels(const CAnimTrackBase* track) {
  return track ? track->GetChannelMask() & ~track->UserForbiddenChannelMaskForAllKeys() : 0u;
}

// Frames between a key and its neighbour on the asked side, wrapping at the ends. With key times
// 0, 10 and 40, key 1 has 10 incoming and 30 outgoing. Key 0 takes the last segment, 30, as its
// incoming interval, and key 2 takes the first, 10, as its outgoing one.
int TangentInterval(const CAnimTrackBase* track, int key, bool in) {
  const CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  if (!stack || key < 0) return 0;
  const int count = static_cast<int>(stack->GetTimeArraySize());
  // A single key has no neighbour, and the wrapped cases below read times 1 and count - 2, so at
  // least two keys are needed. Callers treat the 0 as no interval.
  if (count < 2 || key >= count) return 0;
  // Times are widened to 64 bits so that subtracting two distant ones cannot overflow; the result
  // is clamped back to int at the end.
  auto time = [stack](int index) { return static_cast<int64_t>(stack->Time(static_cast<uint32_t>(index))); };
  int64_t interval = 0;
  if (in)
    interval = key == 0 ? time(count - 1) - time(count - 2) : time(key) - time(key - 1);
  else
    interval = key == count - 1 ? time(1) - time(0) : time(key + 1) - time(key);
  return static_cast<int>(std::clamp<int64_t>(interval, INT32_MIN, INT32_MAX));
}

// Reads the scene's channel filter, the member that CActionIsolateChannels writes, straight
// through its accessor. A null scene shows no channel.
uint32_t DisplayedChannels(const CScene* scene) {
  if (!scene) return 0;
  return *static_cast<const uint32_t*>(
      CScene::__CurveboardChannelDisplay.GetPtr(static_cast<const CDataObjectBase*>(scene)));
}

}  // namespace curveboardactions

using namespace curveboardactions;

namespace {

using Masks = CAnimTrackSelection::Masks;

// The pointer starts as null, so if nothing is read the caller passes null on and StaticExecute
// returns at once.
template <class T>
T* ReadOne(const CParamListBase& params) {
  T* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<T*>(&object));
  return object;
}

CScene* SceneOfTrack(const CAnimTrackBase* track) {
  return track ? scenedocument::SceneOf(const_cast<CAnimTrackBase*>(track)) : nullptr;
}

// The track's masks, one triple per key of the track (an array out of step with the keys is
// brought to their count).
std::vector<Masks> MasksOf(const CAnimTrackSelection* selection) {
  std::vector<Masks> masks = selection->GetSelectionArray();
  // Surplus triples are cut and missing ones added empty: 3 triples for 5 keys gain two unselected
  // ones. Callers rely on this to index the masks by key. A selection without a track keeps its
  // array as it is.
  if (const CAnimTrackBase* track = selection->GetTrack()) masks.resize(track->GetKeyCount(), Masks{});
  return masks;
}

// Writes `masks` when they differ from what the selection holds.
void WriteMasks(CAnimTrackSelection* selection, const std::vector<Masks>& masks) {
  // The comparison includes the length, so an array that MasksOf had to resize is written back
  // even when no bit changed.
  if (selection->GetSelectionArray() != masks) selection->SetSelectionArray(masks);
}

// Clears every listed selection, including that of the clicked track. A caller that goes on to
// select something must therefore write its own masks afterwards.
void DeselectAllTracks(CScene* scene) {
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    std::vector<Masks> masks = MasksOf(selection);
    for (Masks& triple : masks) triple = {};
    WriteMasks(selection, masks);
  }
}

bool IsKeyConstrained(const CAnimTrackBase* track, unsigned key) {
  return curveboardactions::IsConstrainedKey(track->GetTarget(), const_cast<CAnimTrackBase*>(track), key);
}

// Applies `change` to the selected channel values of every selected key of every listed track
// selection, skipping the keys an IK controller drives.
template <class Change>
void ChangeSelectedKeyValues(CScene* scene, const Change& change) {
  // Only the key element counts here: a key with nothing but a handle selected keeps its value.
  // Moving and scaling both run through this loop and differ only in the function they pass.
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    CAnimTrackBase* track = selection->GetTrack();
    if (!track) continue;
    const std::vector<Masks> masks = MasksOf(selection);
    for (size_t key = 0; key < masks.size(); ++key) {
      const uint32_t keyMask = masks[key][ElementKey];
      if (keyMask == 0 || IsKeyConstrained(track, static_cast<unsigned>(key))) continue;
      std::vector<float> values;
      // The key is unpacked into one float per channel, edited and rebuilt as a whole, so
      // unselected channels go back with the values just read.
      track->ConvertKeyToChannelValues(static_cast<int>(key), values);
      bool changed = false;
      // Masks have 32 bits, but only the first 16 channels can carry an editable value, and a key
      // may unpack to fewer.
      for (size_t channel = 0; channel < 16 && channel < values.size(); ++channel)
        if (keyMask & (1u << channel)) {
          const float value = change(values[channel]);
          changed = changed || value != values[channel];
          values[channel] = value;
        }
      // A key whose values all came out the same is not rebuilt.
      if (changed) track->BuildKeyFromChannelValues(static_cast<int>(key), values);
    }
  }
}

// A side that reports NoTangentType has no type to replace and is left alone, as is one that
// already has the wanted type.
void SetTypeIfDifferent(CAnimTrackBase* track, int key, unsigned channel, unsigned type, bool in) {
  const int current = in ? track->GetTangentInType(key, channel) : track->GetTangentOutType(key, channel);
  if (current == CAnimTrackBase::NoTangentType || current == static_cast<int>(type)) return;
  if (in)
    track->SetTangentInType(key, channel, type);
  else
    track->SetTangentOutType(key, channel, type);
}

// The slope, in value per 1000 frames, of a tangent value over `interval` frames; 0 for no interval.
float SlopeOf(float tangent, int interval) {
  // A tangent of 2 over 40 frames gives 2 / 0.04 = 50. The tangent turn uses the inverse, interval
  // * slope * 0.001, to get back to a tangent value, so both must keep the same scale.
  return interval == 0 ? 0.f : tangent / (static_cast<float>(interval) * 0.001f);
}

// A plain click leaves the selection for the release when an output is asked and the element or
// curve is already selected; these helpers answer the deferred flag through `results`.
void AnswerDeferred(CParamList** results, bool deferred) {
  // The list is allocated only when the caller supplied a place for it, and that caller then owns
  // it; RunSelection deletes it through its unique_ptr.
  if (results) *results = new CParamList(1, new CParameterDirect<bool>(deferred));
}

bool RunSelection(const CUserActionInfoBase& info, const CParamListBase& params, bool output) {
  CParamList* results = nullptr;
  // Whether a results pointer is given carries meaning: the click actions take its presence as
  // permission to defer. Without it they apply the click at once and the answer stays false.
  CUserActionManager::Get()->ExecuteAction(info, params, output ? &results : nullptr);
  std::unique_ptr<CParamList> owned(results);
  bool deferred = false;
  if (owned) owned->ReadParams(1, new CReadParameterDirect<bool>(&deferred));
  return deferred;
}

}  // namespace

// ---- Tangent types ----

void CActionChangeTangentType::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  unsigned int type = 0;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned int>(&type));
  StaticExecute(scene, type);
}

void CActionChangeTangentType::StaticExecute(CScene* scene, unsigned type) {
  // The type is used as a bit position in the target's mask of allowed types, and values above 15
  // are refused.
  if (!scene || type > 15) return;
  // Decided once for the whole scene, not per track. If no track has a selection, the type goes to
  // both sides of every key; if one has, tracks without a selection are not treated as fully
  // selected.
  const bool anything = IsAnythingSelected(scene);
  const uint32_t displayed = DisplayedChannels(scene);
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    CAnimTrackBase* track = selection->GetTrack();
    const CObject3D* target = track ? track->GetTarget() : nullptr;
    // Type 3, for example, needs bit 8 of the mask. A target that does not allow the type is
    // skipped while the other tracks still change.
    if (!target || !(target->GetAllowedTangentTypeMask() & (1u << type))) continue;
    const CAnimStack* stack = track->GetAnimStack();
    // The layer may hold a selection of its own. Its key bytes are passed along with the track's
    // masks to the left and right tangent tests; without one they get an empty array.
    const auto* stackSelection =
        stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg())) : nullptr;
    const std::vector<uint8_t> keyBytes =
        stackSelection ? stackSelection->GetSelectionArray() : std::vector<uint8_t>();
    const std::vector<Masks> masks = MasksOf(selection);
    // A channel must be both shown by the track and let through by the scene's filter, so hidden
    // curves keep their types.
    const unsigned channels = ShownChannels(track) & displayed;
    for (unsigned channel = 0; channel < 32; ++channel) {
      if (!(channels & (1u << channel))) continue;
      for (int key = 0; key < static_cast<int>(track->GetKeyCount()); ++key) {
        const bool in =
            !anything || track->IsLeftTangentSelected(masks, keyBytes, true, key, static_cast<int>(channel));
        const bool out =
            !anything || track->IsRightTangentSelected(masks, keyBytes, true, key, static_cast<int>(channel));
        if (in) SetTypeIfDifferent(track, key, channel, type, true);
        if (out) SetTypeIfDifferent(track, key, channel, type, false);
      }
    }
  }
}

void CActionTangentSetUnified::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  bool unified = false;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<bool>(&unified));
  StaticExecute(scene, unified);
}

void CActionTangentSetUnified::StaticExecute(CScene* scene, bool unified) {
  if (!scene) return;
  const uint32_t displayed = DisplayedChannels(scene);
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    CAnimTrackBase* track = selection->GetTrack();
    if (!track) continue;
    const std::vector<Masks> masks = MasksOf(selection);
    for (unsigned channel = 0; channel < 32; ++channel) {
      const uint32_t bit = 1u << channel;
      if (!(displayed & bit)) continue;
      for (size_t key = 0; key < masks.size(); ++key) {
        const Masks& triple = masks[key];
        // The unified state belongs to the key and channel, not to one side, so a selected key or
        // either of its handles is enough.
        if (!((triple[0] | triple[1] | triple[2]) & bit)) continue;
        if (track->IsTangentUnified(static_cast<int>(key), channel) != unified)
          track->SetTangentUnified(static_cast<int>(key), channel, unified);
      }
    }
  }
}

// ---- Click selection ----

void CActionSelectCurve::Execute(const CParamListBase& params, CParamList** results) {
  CAnimTrackBase* track = nullptr;
  int channel = 0;
  unsigned int flags = 0;
  bool press = false;
  // The order must match the one in which Run packs the parameters: track, channel, flags, press.
  params.ReadParams(4, new CReadParameterDirect<CAnimTrackBase*>(&track),
                    new CReadParameterDirect<int>(&channel), new CReadParameterDirect<unsigned int>(&flags),
                    new CReadParameterDirect<bool>(&press));
  AnswerDeferred(results, StaticExecute(track, channel, flags, press, results != nullptr));
}

bool CActionSelectCurve::StaticExecute(CAnimTrackBase* track, int channel, unsigned flags, bool press,
                                       bool output) {
  // The channel becomes a bit of a 32-bit mask, so values outside 0 to 31 would make the shift
  // invalid.
  if (!track || channel < 0 || channel > 31) return false;
  CScene* scene = SceneOfTrack(track);
  CAnimTrackSelection* selection = EnsureTrackSelection(track);
  const uint32_t bit = 1u << channel;
  std::vector<Masks> masks = MasksOf(selection);
  // Control toggles the whole curve, and a single selected key or handle already counts as
  // selected. A partly selected curve is therefore removed, not completed.
  if (flags & MouseControl) {
    const bool any = std::any_of(masks.begin(), masks.end(),
                                 [bit](const Masks& m) { return ((m[0] | m[1] | m[2]) & bit) != 0; });
    // Pressing on a selected curve answers true and changes nothing; the call for the release,
    // with press false, then removes it. Pressing on an unselected curve adds it at once.
    if (output && press == any) return true;
    for (Masks& m : masks) {
      if (any) {
        for (uint32_t& word : m) word &= ~bit;
      } else {
        // Adding a curve selects its keys only, so handles of this channel that were selected
        // before are dropped.
        m[ElementIn] &= ~bit;
        m[ElementKey] |= bit;
        m[ElementOut] &= ~bit;
      }
    }
  } else if (AltHeld_()) {
    // Alt only removes this curve. It is never deferred, and the other curves keep their
    // selection.
    for (Masks& m : masks)
      for (uint32_t& word : m) word &= ~bit;
  } else {
    // The curve counts as selected only if every key is, and a track without keys never does. The
    // flag press is not looked at in this branch, so a deferred click takes effect only when it is
    // run again without output.
    const bool all = !masks.empty() && std::all_of(masks.begin(), masks.end(), [bit](const Masks& m) {
      return (m[ElementKey] & bit) != 0;
    });
    if (output && all) return true;
    DeselectAllTracks(scene);
    // The local copy was taken before everything was deselected and still holds the old bits of
    // other channels; without this reset, writing it would bring them back.
    masks.assign(masks.size(), Masks{});
    for (Masks& m : masks) m[ElementKey] = bit;
  }
  WriteMasks(selection, masks);
  return false;
}

bool CActionSelectCurve::Run(CAnimTrackBase* track, int channel, unsigned flags, bool press, bool output) {
  const CParamList params(4, new CParameterDirect<CAnimTrackBase*>(track), new CParameterDirect<int>(channel),
                          new CParameterDirect<unsigned int>(flags), new CParameterDirect<bool>(press));
  return RunSelection(ActionInfo, params, output);
}

void CActionSelectKey::Execute(const CParamListBase& params, CParamList** results) {
  CAnimTrackBase* track = nullptr;
  int channel = 0;
  int key = 0;
  int element = 0;
  unsigned int flags = 0;
  bool press = false;
  params.ReadParams(6, new CReadParameterDirect<CAnimTrackBase*>(&track),
                    new CReadParameterDirect<int>(&channel), new CReadParameterDirect<int>(&key),
                    new CReadParameterDirect<int>(&element), new CReadParameterDirect<unsigned int>(&flags),
                    new CReadParameterDirect<bool>(&press));
  AnswerDeferred(results, StaticExecute(track, channel, key, element, flags, press, results != nullptr));
}

bool CActionSelectKey::StaticExecute(CAnimTrackBase* track, int channel, int key, int element, unsigned flags,
                                     bool press, bool output) {
  // The key must lie inside the track's key count, because the slot of the pressed element is used
  // below without another range check.
  if (!track || channel < 0 || channel > 31 || key < 0 || key >= static_cast<int>(track->GetKeyCount()) ||
      element < ElementIn || element > ElementOut)
    return false;
  CScene* scene = SceneOfTrack(track);
  CAnimTrackSelection* selection = EnsureTrackSelection(track);
  const uint32_t bit = 1u << channel;
  std::vector<Masks> masks = MasksOf(selection);
  // The array seen as slots, key * 3 + element.
  const auto slotCount = static_cast<long>(masks.size() * 3);
  // Slot 7 is masks[2][1], the key element of key 2. Slots run incoming, key, outgoing and then on
  // to the next key, so neighbours in slot order are neighbours along the curve. A reference is
  // returned so that assignments reach the masks.
  auto word = [&masks](long slot) -> uint32_t& {
    return masks[static_cast<size_t>(slot / 3)][static_cast<size_t>(slot % 3)];
  };
  const long pressed = static_cast<long>(key) * 3 + element;
  if ((flags & MouseControl) && (flags & MouseShift)) {
    // Extends from the nearest slot of the channel, looking left first at each distance.
    long from = pressed;
    // With slot 7 pressed and slots 1 and 10 selected, slot 10 is found at distance 3 and slots 7
    // to 10 become selected. If no slot of the channel is selected, the start stays at the pressed
    // slot and only that one is set.
    for (long distance = 1; distance < slotCount; ++distance) {
      if (pressed - distance >= 0 && (word(pressed - distance) & bit)) {
        from = pressed - distance;
        break;
      }
      if (pressed + distance < slotCount && (word(pressed + distance) & bit)) {
        from = pressed + distance;
        break;
      }
    }
    // Both ends and everything between are added, handles included, on top of what was already
    // selected. This branch is never deferred.
    for (long slot = std::min(from, pressed); slot <= std::max(from, pressed); ++slot) word(slot) |= bit;
  } else if (flags & MouseControl) {
    const bool set = (word(pressed) & bit) != 0;
    // Same rule as for curves: pressing on a selected element waits for the release, which then
    // clears it, while pressing on an unselected one sets it immediately.
    if (output && press == set) return true;
    word(pressed) ^= bit;
  } else if (AltHeld_()) {
    word(pressed) &= ~bit;
  } else {
    // Replacing the selection now would drop the other selected elements before a drag could move
    // them together, so a click on a selected element is answered as deferred.
    if (output && (word(pressed) & bit)) return true;
    DeselectAllTracks(scene);
    // Drops the old bits that the local copy still holds, so that only the pressed element ends up
    // selected.
    masks.assign(masks.size(), Masks{});
    word(pressed) = bit;
  }
  WriteMasks(selection, masks);
  return false;
}

bool CActionSelectKey::Run(CAnimTrackBase* track, int channel, int key, int element, unsigned flags,
                           bool press, bool output) {
  const CParamList params(6, new CParameterDirect<CAnimTrackBase*>(track), new CParameterDirect<int>(channel),
                          new CParameterDirect<int>(key), new CParameterDirect<int>(element),
                          new CParameterDirect<unsigned int>(flags), new CParameterDirect<bool>(press));
  return RunSelection(ActionInfo, params, output);
}

// ---- Value edits ----

void CActionCurveboardMoveKey::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  float offset = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<float>(&offset));
  StaticExecute(scene, offset);
}

void CActionCurveboardMoveKey::StaticExecute(CScene* scene, float offset) {
  // An infinite or NaN offset would spoil every selected value, and a zero one would change
  // nothing.
  if (!scene || offset == 0.f || !std::isfinite(offset)) return;
  ChangeSelectedKeyValues(scene, [offset](float value) { return value + offset; });
}

void CActionCurveboardScaleKey::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  float pivot = 0.f;
  float factor = 1.f;
  params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<float>(&pivot),
                    new CReadParameterDirect<float>(&factor));
  StaticExecute(scene, pivot, factor);
}

void CActionCurveboardScaleKey::StaticExecute(CScene* scene, float pivot, float factor) {
  if (!scene || factor == 1.f || !std::isfinite(factor) || !std::isfinite(pivot)) return;
  // The pivot maps to itself and other values change their distance from it: value 5 with pivot 2
  // and factor 3 becomes 11. A factor of 0 is accepted and brings all selected values to the
  // pivot.
  ChangeSelectedKeyValues(scene, [pivot, factor](float value) { return (value - pivot) * factor + pivot; });
}

void CActionCurveboardRotateTangent::Execute(const CParamListBase& params, CParamList**) {
  CAnimTrackBase* track = nullptr;
  int channel = 0;
  int key = 0;
  int element = 0;
  float slope = 0.f;
  params.ReadParams(5, new CReadParameterDirect<CAnimTrackBase*>(&track),
                    new CReadParameterDirect<int>(&channel), new CReadParameterDirect<int>(&key),
                    new CReadParameterDirect<int>(&element), new CReadParameterDirect<float>(&slope));
  StaticExecute(track, channel, key, element, slope);
}

void CActionCurveboardRotateTangent::StaticExecute(CAnimTrackBase* track, int channel, int key, int element,
                                                   float slope) {
  // Only the two handles can be turned, not the key itself. NaN is refused, but an infinite slope
  // is accepted because its arc tangent is a finite quarter turn.
  if (!track || channel < 0 || channel > 15 || key < 0 || key >= static_cast<int>(track->GetKeyCount()) ||
      (element != ElementIn && element != ElementOut) || std::isnan(slope))
    return;
  CScene* scene = SceneOfTrack(track);
  // The turn that brings the dragged tangent to the pointer's slope; every selected tangent turns by
  // the same angle.
  const bool draggedIn = element == ElementIn;
  std::vector<float> dragged;
  track->ConvertTangentKeyToChannelValues(key, draggedIn, dragged);
  // If the key has no value for the channel, the dragged tangent is taken as flat.
  const float current =
      static_cast<size_t>(channel) < dragged.size()
          ? SlopeOf(dragged[static_cast<size_t>(channel)], TangentInterval(track, key, draggedIn))
          : 0.f;
  // The turn is a difference of angles, not of slopes. Dragging a flat tangent to slope 1 gives 45
  // degrees, and another selected tangent of slope -1 then becomes flat.
  const float delta = std::atan(slope) - std::atan(current);
  // Returning here also leaves the tangent types alone, since they are changed only together with
  // a turned value.
  if (delta == 0.f) return;

  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    CAnimTrackBase* selected = selection->GetTrack();
    if (!selected) continue;
    const std::vector<Masks> masks = MasksOf(selection);
    const unsigned channels = ShownChannels(selected);
    for (size_t k = 0; k < masks.size(); ++k) {
      const Masks& triple = masks[k];
      const int keyIndex = static_cast<int>(k);
      if ((triple[ElementIn] == 0 && triple[ElementOut] == 0) ||
          IsKeyConstrained(selected, static_cast<unsigned>(k)))
        continue;
      std::vector<float> tangentIn;
      std::vector<float> tangentOut;
      // Both sides are read even if one is selected, because a unified tangent turns its other
      // side as well.
      selected->ConvertTangentKeyToChannelValues(keyIndex, true, tangentIn);
      selected->ConvertTangentKeyToChannelValues(keyIndex, false, tangentOut);
      bool changedIn = false;
      bool changedOut = false;
      for (unsigned j = 0; j < 16; ++j) {
        const uint32_t bit = 1u << j;
        if (!(channels & bit)) continue;
        bool in = (triple[ElementIn] & bit) != 0;
        bool out = (triple[ElementOut] & bit) != 0;
        // With unified tangents, selecting either handle turns both by the same angle, so a drag
        // does not break them apart.
        if (selected->IsTangentUnified(keyIndex, j)) in = out = in || out;
        for (int side = 0; side < 2; ++side) {
          const bool isIn = side == 0;
          if (!(isIn ? in : out)) continue;
          std::vector<float>& values = isIn ? tangentIn : tangentOut;
          if (j >= values.size()) continue;
          const int interval = TangentInterval(selected, keyIndex, isIn);
          // The tangent function grows without limit towards a vertical angle, so the angle is
          // held within MaxTangentAngle on both sides before it is turned back into a value.
          const float angle =
              std::clamp(std::atan(SlopeOf(values[j], interval)) + delta, -MaxTangentAngle, MaxTangentAngle);
          // Undoes SlopeOf: a slope of 50 over 40 frames gives 2 again. With an interval of 0 the
          // tangent becomes 0 whatever the angle.
          values[j] = static_cast<float>(interval) * std::tan(angle) * 0.001f;
          (isIn ? changedIn : changedOut) = true;
          // A turned side that has a tangent type is switched to type 15; a side without one stays
          // so.
          SetTypeIfDifferent(selected, keyIndex, j, 15, isIn);
        }
      }
      // Each side is written once after all its channels have been turned, and only if at least
      // one was.
      if (changedIn) selected->BuildTangentKeyFromChannelValues(keyIndex, true, tangentIn);
      if (changedOut) selected->BuildTangentKeyFromChannelValues(keyIndex, false, tangentOut);
    }
  }
}

// ---- Rectangle selection ----

void CActionSelectKeysTangents::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CAnimTrackBase*>* tracks = nullptr;
  std::vector<std::vector<unsigned int>*>* masks = nullptr;
  unsigned int flags = 0;
  params.ReadParams(3, new CReadParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                    new CReadParameterDirect<std::vector<std::vector<unsigned int>*>*>(&masks),
                    new CReadParameterDirect<unsigned int>(&flags));
  if (!tracks || !masks) return;
  std::vector<std::vector<unsigned>> picked;
  // The lists are copied by value, and a null entry becomes an empty list so that the tracks after
  // it keep their index.
  for (const std::vector<unsigned int>* list : *masks)
    picked.push_back(list ? *list : std::vector<unsigned>());
  StaticExecute(*tracks, picked, flags);
}

void CActionSelectKeysTangents::StaticExecute(const std::vector<CAnimTrackBase*>& tracks,
                                              const std::vector<std::vector<unsigned>>& picked,
                                              unsigned flags) {
  // Alt is read once before the loop, so all tracks of one rectangle are handled in the same mode.
  const bool alt = AltHeld_();
  for (size_t t = 0; t < tracks.size(); ++t) {
    CAnimTrackSelection* selection = EnsureTrackSelection(tracks[t]);
    if (!selection) continue;
    std::vector<Masks> masks = MasksOf(selection);
    for (size_t k = 0; k < masks.size(); ++k)
      for (size_t e = 0; e < 3; ++e) {
        const size_t index = k * 3 + e;
        // Missing lists or entries count as nothing picked: without a modifier that clears the
        // element, while with Control or Alt it leaves it unchanged.
        const uint32_t bits = t < picked.size() && index < picked[t].size() ? picked[t][index] : 0u;
        // Control adds here and does not toggle, and it wins when Alt is held too. Without a
        // modifier the picked bits replace the old ones, but only on the tracks passed in; other
        // tracks keep their selection.
        if (flags & MouseControl)
          masks[k][e] |= bits;
        else if (alt)
          masks[k][e] &= ~bits;
        else
          masks[k][e] = bits;
      }
    WriteMasks(selection, masks);
  }
}

void CActionSelectCurves::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CAnimTrackBase*>* tracks = nullptr;
  std::vector<unsigned int>* masks = nullptr;
  unsigned int flags = 0;
  params.ReadParams(3, new CReadParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                    new CReadParameterDirect<std::vector<unsigned int>*>(&masks),
                    new CReadParameterDirect<unsigned int>(&flags));
  if (!tracks || !masks) return;
  StaticExecute(*tracks, *masks, flags);
}

void CActionSelectCurves::StaticExecute(const std::vector<CAnimTrackBase*>& tracks,
                                        const std::vector<unsigned>& picked, unsigned flags) {
  const bool alt = AltHeld_();
  for (size_t t = 0; t < tracks.size(); ++t) {
    CAnimTrackSelection* selection = EnsureTrackSelection(tracks[t]);
    if (!selection) continue;
    const uint32_t bits = t < picked.size() ? picked[t] : 0u;
    std::vector<Masks> masks = MasksOf(selection);
    for (Masks& m : masks) {
      // Picked curves are selected through their keys, so their handles are cleared while the
      // other channels keep their bits.
      if (flags & MouseControl) {
        m[ElementIn] &= ~bits;
        m[ElementKey] |= bits;
        m[ElementOut] &= ~bits;
      } else if (alt) {
        for (uint32_t& word : m) word &= ~bits;
      } else {
        // Replaces the whole triple, so a track whose picked mask is 0 ends up with nothing
        // selected.
        m = {0u, bits, 0u};
      }
    }
    WriteMasks(selection, masks);
  }
}

void CActionSelectAllCurves::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadOne<CScene>(params));
}

void CActionSelectAllCurves::StaticExecute(CScene* scene) {
  if (!scene) return;
  const uint32_t displayed = DisplayedChannels(scene);
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    std::vector<Masks> masks = MasksOf(selection);
    // Each key gets exactly the channels of the filter on its key element; selected handles and
    // hidden channels are dropped.
    for (Masks& m : masks) m = {0u, displayed, 0u};
    WriteMasks(selection, masks);
  }
}

// ---- Channel filter ----

void CActionIsolateChannels::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  unsigned int mask = 0;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned int>(&mask));
  StaticExecute(scene, mask);
}

void CActionIsolateChannels::StaticExecute(CScene* scene, unsigned mask) {
  if (!scene) return;
  // The old filter has to be read before the write, since the test for hidden channels compares
  // both. Going from 0111 to 0011 leaves 0100, so channel 2 was hidden and has to leave the
  // selections.
  const uint32_t before = DisplayedChannels(scene);
  if (before != mask) SetMemberValue(scene, CScene::__CurveboardChannelDisplay, uint32_t(mask));
  // Only hiding a channel drops it from the selections; showing more keeps every selection.
  if (!(before & ~mask)) return;
  for (CAnimTrackSelection* selection : TrackSelections(scene)) {
    std::vector<Masks> masks = MasksOf(selection);
    // Hidden channels are removed from handles as well as keys, so later edits of the selection do
    // not touch curves that are no longer displayed.
    for (Masks& m : masks)
      for (uint32_t& word : m) word &= mask;
    WriteMasks(selection, masks);
  }
}
