#include "animation/MRSTrackReading.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "scene/Object3D.h"

#include <memory>

namespace {

constexpr uint32_t kChannels = 9;

CMRSKey ValueOf(const CKeyMRS* key) {
  return key ? key->GetMRS() : CMRSKey();
}

}  // namespace

void TrackTargetHooks::ConvertKeyToNewSpace(CMRSKey& key, int keyIndex, CObject3D* newSpace,
                                            CObject3D* oldSpace) const {
  // The conversion reads the layer and writes only `key`.
  CAnimation::ConvertKeyToNewSpace(key, _track.GetTarget(), const_cast<CAnimStack*>(&_stack), keyIndex,
                                   newSpace, oldSpace);
}

uint32_t TrackTargetHooks::GetAutoIKTangentType(int key) const {
  const int type = _track.GetTarget()->GetTangentType(const_cast<CAnimTrackMRS*>(&_track),
                                                      static_cast<unsigned>(key), CTangentInfo::AutoIK);
  return type == CTangentInfo::AutoIK ? CTangentInfo::Spline : static_cast<uint32_t>(type);
}

MRSTrackData ReadMRSTrackData(const CAnimTrackMRS& track, const CAnimStack& stack) {
  MRSTrackData data;
  data.times = stack.GetTimeArray();
  data.loop = stack.IsLooping();
  const uint32_t n = static_cast<uint32_t>(data.times.size());
  data.values.reserve(n);
  data.tangentsIn.reserve(n);
  data.tangentsOut.reserve(n);
  data.modes.reserve(static_cast<size_t>(n) * kChannels);
  for (uint32_t k = 0; k < n; ++k) {
    const bool present = k < track.GetKeyCount();
    data.values.push_back(present ? ValueOf(track.GetKeyMRS(k)) : CMRSKey());
    data.tangentsIn.push_back(present ? ValueOf(track.GetTInKey(k)) : CMRSKey());
    data.tangentsOut.push_back(present ? ValueOf(track.GetTOutKey(k)) : CMRSKey());
    const CTangentInfoListBase* modes = present ? track.GetTangentInfoList(k) : nullptr;
    for (uint32_t c = 0; c < kChannels; ++c)
      data.modes.push_back(modes && c < modes->GetChannelCount() ? modes->TangentInfoChannels[c].TangentMode
                                                                 : CTangentInfo::DefaultMode);
  }
  if (n > 0 && track.GetKeyCount() >= n) track.GetSpaceByKeyIndexArray(data.spaces);
  return data;
}

namespace {

std::unique_ptr<TrackTargetHooks> HooksFor(const CAnimTrackMRS& track, const CAnimStack& stack) {
  if (!track.GetTarget() || !dynamic_cast<const CAnimation*>(stack.GetParent())) return nullptr;
  return std::make_unique<TrackTargetHooks>(track, stack);
}

}  // namespace

MRSTrackData ReadMRSTrackDataWithTangents(const CAnimTrackMRS& track, const CAnimStack& stack) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangents(data, hooks.get());
  return data;
}

MRSTrackData ReadMRSTrackDataWithTangentsSince(const CAnimTrackMRS& track, const CAnimStack& stack,
                                               std::unique_ptr<MRSTangentInputs>& previous,
                                               std::vector<uint32_t>& recomputed) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  const std::vector<uint32_t> keys = MRSKeysToRecompute(data, hooks.get(), previous.get());
  ComputeMRSTangentsOf(data, hooks.get(), keys);
  recomputed.insert(recomputed.end(), keys.begin(), keys.end());
  previous = std::make_unique<MRSTangentInputs>(MRSTangentInputsOf(data, hooks != nullptr));
  return data;
}

std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameList(const CAnimTrackMRS& track,
                                                           const CAnimStack& stack, int frames) {
  const MRSTrackData data = ReadMRSTrackDataWithTangents(track, stack);
  return BuildMRSFrameList(frames, data, HooksFor(track, stack).get());
}

std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameWindow(const CAnimTrackMRS& track,
                                                             const CAnimStack& stack,
                                                             const MRSTrackData& data, int frames,
                                                             int64_t first, int count) {
  return BuildMRSFrameWindow(frames, data, HooksFor(track, stack).get(), first, count);
}

CMRSKey EvaluateMRSTrackAt(const CAnimTrackMRS& track, const CAnimStack& stack, int frame) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  if (data.values.empty()) return CMRSKey();
  const int frames = MRSFrameCount(data.times, data.loop);
  if (frames <= 0) return data.values[0];
  const std::unique_ptr<TrackTargetHooks> hooks = HooksFor(track, stack);
  ComputeMRSTangents(data, hooks.get());
  return EvaluateMRSFrameEntry(
      frames, data, hooks.get(),
      FrameListEntryIndex(frame, data.times[0].Time, static_cast<size_t>(frames), data.loop));
}

CMRSKey EvaluateMRSTrackEntry(const CAnimTrackMRS& track, const CAnimStack& stack, int frames,
                              int64_t entry) {
  const MRSTrackData data = ReadMRSTrackDataWithTangents(track, stack);
  return EvaluateMRSFrameEntry(frames, data, HooksFor(track, stack).get(), entry);
}
