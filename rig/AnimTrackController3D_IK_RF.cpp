/*
 * Filters and converts what is pasted onto the keys of a chain controller's track, resets keys to
 * the bind pose, and evens out key values that were equal in an imported file. A clipboard paste
 * first narrows the channel mask, then goes through the element paste, which converts the value
 * and leaves the writing to the base track. The equal-value groups are set from outside and used
 * up by a single call of HandlePOANImportIfNeeded.
 */
#include "rig/AnimTrackController3D_IK_RF.h"

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/KeyMRS.h"
#include "animation/StackKeyOperationsData.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/Controller3D_IK_RF.h"
#include "scene/Object3D.h"

#include <map>

POM_DATA_OBJECT_CLASS(CAnimTrackController3D_IK_RF, CAnimTrackMRS, "AnimTrackController3D", 0, "");

CAnimTrackController3D_IK_RF::CAnimTrackController3D_IK_RF() = default;

CAnimTrackController3D_IK_RF::~CAnimTrackController3D_IK_RF() = default;

void CAnimTrackController3D_IK_RF::PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element,
                                                     unsigned channelMask, unsigned kind) {
  // The chain copies carry the chain's own keys: onto the controller only the angles are pasted.
  const bool chainCopy = kind == 2 || kind == 4 || kind == 5 || kind == 6;
  // The mask can only lose channels here: it is combined with the caller's mask below, so a
  // channel the caller left out stays out.
  const unsigned allowed = chainCopy ? TrackTypeIK_RF::AllTracksAngle : TrackTypeIK_RF::AllTracksMRSAndAngle;
  PasteObjectKeyDataElementBase(key, element, channelMask & allowed, true);
}

void CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(unsigned key,
                                                                 const ObjectKeyDataElementBase* element,
                                                                 unsigned channelMask, bool deduce) {
  // The work is done on a local copy, so the clipboard element stays unchanged and can be pasted
  // onto further keys.
  ObjectKeyDataElementMRS local;
  if (const auto* mrs = dynamic_cast<const ObjectKeyDataElementMRS*>(element)) {
    local.value = mrs->value;
    local.space = mrs->space;
  }
  if (deduce) {
    // With a target of another class the value goes on unconverted.
    if (const auto* controller = dynamic_cast<const CController3D_IK_RF*>(GetTarget()))
      local.value =
          controller->DeduceKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(local.value);
  }
  // A paste of angles alone leaves the key's value and space as they are: the channel round trip of
  // the move/rotate/scale paste would otherwise rewrite the rotation through Euler angles.
  if ((channelMask & TrackTypeMRS::AllTracksMRS) == 0) return;
  CAnimTrackMRS::PasteObjectKeyDataElementBase(key, &local, channelMask, deduce);
}

void CAnimTrackController3D_IK_RF::ResetConcernedObject(const CObject3D& object,
                                                        const std::vector<CAnimTrackBase*>& tracks,
                                                        unsigned /*unused*/,
                                                        const std::vector<unsigned char>& keyFlags) {
  const int32_t index = object.GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return;
  CAnimTrackBase* track = tracks[static_cast<size_t>(index)];
  if (!track) return;
  for (size_t i = 0; i < keyFlags.size(); ++i)
    if (keyFlags[i]) track->SetBindPose(static_cast<unsigned>(i), TrackTypeBase::AllTracks);
}

void CAnimTrackController3D_IK_RF::HandlePOANImportIfNeeded() {
  if (_poanEqualValueGroups.empty()) return;
  // Channel values are converted once per key and shared by the groups, so means for several
  // channels of one key add up in the same entry. References into a std::map stay valid while
  // other keys are inserted.
  std::map<uint32_t, std::vector<float>> cache;
  const auto cached = [&](uint32_t key) -> std::vector<float>* {
    auto it = cache.find(key);
    if (it != cache.end()) return &it->second;
    const CKeyMRS* value = GetKeyMRS(key);
    if (!value) return nullptr;
    std::vector<float>& values = cache[key];
    value->GetMRS().ConvertToChannelValues(values);
    return &values;
  };
  for (const auto& [channel, lists] : _poanEqualValueGroups) {
    for (const std::vector<uint32_t>& keys : lists) {
      if (keys.empty()) continue;
      float sum = 0.f;
      uint32_t counted = 0;
      for (uint32_t key : keys) {
        // Channels 0 to 8 are the move, rotate and scale values held in the cache. Higher ones are
        // angles, numbered from 9, so channel 10 is read from angles[1].
        if (channel <= 8) {
          if (std::vector<float>* values = cached(key)) {
            sum += (*values)[channel];
            ++counted;
          }
        } else {
          std::vector<float> angles;
          GetAnglesValues(static_cast<int>(key), angles);
          if (channel - 9 < angles.size()) {
            sum += angles[channel - 9];
            ++counted;
          }
        }
      }
      // A group in which no key gave a value is skipped, which also avoids a division by zero.
      if (counted == 0) continue;
      // For example, keys holding 10.0 and 10.2 both receive 10.1.
      const float mean = sum / static_cast<float>(counted);
      for (uint32_t key : keys) {
        if (channel > 8) {
          SetAngleValue(channel, static_cast<int>(key), mean);
        } else if (std::vector<float>* values = cached(key)) {
          (*values)[channel] = mean;
        }
      }
    }
  }
  // Move, rotate and scale values go back to the keys once the groups are done, with one
  // conversion per key. Angles were already written inside the loop.
  for (const auto& [key, values] : cache) {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(this, __KeyList);
    accessor.MarkElement(key);
    if (CKeyMRS* target = GetKeyMRS(key)) target->SetMRS(CMRSKey::BuildFromChannelValues(values));
  }
  // Forgetting the groups makes a second call return at once, so later edits of these keys are not
  // averaged again.
  _poanEqualValueGroups.clear();
}
