// The chain controllers' part of the layer commands: the IK and reverse-foot controllers mix their
// own key data (angles, roll, twist, bank) when layers merge, and keep their place when their tracks
// are extracted to a new layer.

#include "animeditors/StackActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/StackKeyOperationsData.h"
#include "rig/Controller3D_IK_RF.h"

#include <memory>

namespace {

constexpr float kWeighingOpacity = 0.00001f;
// The angle channels of the chain controllers' keys.
constexpr unsigned kControllerAngleChannels = 0x1E00;

}  // namespace

void CActionMergeStacker::MergeControllerExtras(const std::vector<CAnimStack*>& stacks,
                                                const std::set<int>& times, CAnimStack* merged) {
  if (!merged) return;
  CController3D_IK_RF::MixerElementMap elements;
  unsigned index = 0;
  for (int time : times) {
    for (CAnimStack* stack : stacks) {
      if (!stack || stack->GetOpacity() < kWeighingOpacity) continue;
      for (CAnimTrackBase* track : *stack->GetTrackList()) {
        auto* controller = track ? dynamic_cast<CController3D_IK_RF*>(track->GetTarget()) : nullptr;
        if (!controller) continue;
        // The controller's data at the merged frame, whether or not this layer keys it.
        ObjectKeyDataElementBase* element = nullptr;
        bool created = false;
        track->CopyObjectKeyDataElementBase(time, element, created);
        if (created && element) elements[{controller, index}].push_back({element, stack->GetOpacity()});
      }
    }
    ++index;
  }
  for (auto& entry : elements) {
    CController3D_IK_RF* controller = entry.first.first;
    ObjectKeyDataElementBase* mixed = nullptr;
    controller->Mixer_ExtraInfo(entry.second, mixed);
    // A controller that mixes consumes the copied elements; one that does not leaves them here.
    if (!mixed) {
      for (auto& element : entry.second) delete element.first;
      continue;
    }
    const std::unique_ptr<ObjectKeyDataElementBase> owned(mixed);
    if (CAnimTrackBase* track = controller->GetTrack(merged))
      track->PasteObjectKeyDataElementBase(entry.first.second, mixed, kControllerAngleChannels, false);
  }
}

void CActionExtractStacker::CorrectControllerTracks(CAnimStack* source, CAnimStack* extracted,
                                                    const std::set<CController3D*>& constraining) {
  if (!source || !extracted) return;
  const std::vector<CAnimTrackBase*>& tracks = *extracted->GetTrackList();
  for (CAnimTrackBase* track : tracks) {
    auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
    auto* controller = mrs ? dynamic_cast<CController3D_IK_RF*>(mrs->GetTarget()) : nullptr;
    if (controller) controller->ComputeCorrectAnimTrackRenders_MixerDialog(tracks, mrs, source, extracted);
  }
  for (CController3D* constraint : constraining) {
    auto* controller = dynamic_cast<CController3D_IK_RF*>(constraint);
    if (controller && controller->GetTrack(source)) controller->SimulateFKOnChainRoot_MixerDialog(source);
  }
}
