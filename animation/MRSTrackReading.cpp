#include "animation/MRSTrackReading.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"

namespace {

constexpr uint32_t kChannels = 9;

CMRSKey ValueOf(const CKeyMRS* key) {
  return key ? key->GetMRS() : CMRSKey();
}

}  // namespace

MRSTrackData ReadMRSTrackData(const CAnimTrackMRS& track, const CAnimStack& stack) {
  MRSTrackData data;
  data.times = stack.GetTimeArray();
  data.loop = stack.IsLooping();
  const uint32_t n = static_cast<uint32_t>(data.times.size());
  data.values.reserve(n);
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

CMRSKey EvaluateMRSTrackAt(const CAnimTrackMRS& track, const CAnimStack& stack, int frame) {
  MRSTrackData data = ReadMRSTrackData(track, stack);
  if (data.values.empty()) return CMRSKey();
  ComputeMRSTangents(data, nullptr);
  const int frames = MRSFrameCount(data.times, data.loop);
  if (frames <= 0) return data.values[0];
  const auto list = BuildMRSFrameList(frames, data, nullptr);
  return list->values[static_cast<size_t>(
      FrameListEntryIndex(frame, data.times[0].Time, list->values.size(), data.loop))];
}
