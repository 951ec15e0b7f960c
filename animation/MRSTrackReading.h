#pragma once

#include "animation/KeyReader.h"
#include "animation/MRSTrackEvaluation.h"

class CAnimStack;
class CAnimTrackMRS;

// What a document track asks of its target while it evaluates: keys re-expressed between spaces
// through CAnimation::ConvertKeyToNewSpace at the track's layer, and the tangent type the target
// uses for an automatic IK tangent. The track, its target and the stack outlive the hooks.
class TrackTargetHooks : public MRSTrackHooks {
 public:
  // `track` must have a target.
  TrackTargetHooks(const CAnimTrackMRS& track, const CAnimStack& stack) : _track(track), _stack(stack) {}

  void ConvertKeyToNewSpace(CMRSKey& key, int keyIndex, CObject3D* newSpace,
                            CObject3D* oldSpace) const override;
  uint32_t GetAutoIKTangentType(int key) const override;

 private:
  const CAnimTrackMRS& _track;
  const CAnimStack& _stack;
};

// The evaluation inputs of `track` in its layer `stack`: the layer's times and loop flag, the key
// values, the keys' spaces, the tangent mode words and the stored tangents. Missing keys, tangents or
// tangent lists read as identity values and default modes.
MRSTrackData ReadMRSTrackData(const CAnimTrackMRS& track, const CAnimStack& stack);

// The evaluation inputs of `track` in `stack` (ReadMRSTrackData) with the tangents recomputed from
// the keys, their spaces and tangent modes (ComputeMRSTangents; Custom sides keep the stored
// tangents): the one computation behind both the stored tangent lists ("TInList", "TOutList") and
// the per-frame values. Neighbouring keys stored in other spaces are re-expressed through the
// target when the track has one and the layer belongs to an animation.
MRSTrackData ReadMRSTrackDataWithTangents(const CAnimTrackMRS& track, const CAnimStack& stack);

// The tangents of the keys of `track` in `stack` whose inputs changed since `inputs` was taken
// (MRSKeysOfChangedEntries; every key when it is null or was taken with another entry count, loop
// flag or target), computed as ReadMRSTrackDataWithTangents computes them: `keys` lists them
// (ascending), in[i] and out[i] the tangents of key keys[i]. The stored tangents of the other keys
// are vouched by the caller to come from `inputs`. `inputs` is then brought up to date, entry by
// entry. Unless `inputs` asks for a rescan, the caller vouches that every entry whose key, space or
// tangent modes changed since is flagged `changed`: only those entries and the times are read
// from the track then; otherwise every entry is compared.
void RecomputeMRSTrackTangents(const CAnimTrackMRS& track, const CAnimStack& stack,
                               std::unique_ptr<MRSTangentInputs>& inputs, std::vector<uint32_t>& keys,
                               std::vector<CMRSKey>& in, std::vector<CMRSKey>& out);

// The `frames` per-frame values of `track` in its layer `stack` from Time(0) on, its tangents
// recomputed from the keys; neighbouring keys stored in other spaces are re-expressed through the
// target when the track has one and the layer belongs to an animation.
std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameList(const CAnimTrackMRS& track,
                                                           const CAnimStack& stack, int frames);

// Entries [first, first + count) of BuildMRSTrackFrameList(track, stack, frames), computed from
// `data` (ReadMRSTrackDataWithTangents of the track in `stack`) without the entries before them
// (BuildMRSFrameWindow).
std::unique_ptr<FrameList<CMRSKey>> BuildMRSTrackFrameWindow(const CAnimTrackMRS& track,
                                                             const CAnimStack& stack,
                                                             const MRSTrackData& data, int frames,
                                                             int64_t first, int count);

// The track's value at `frame` in `stack`, its tangents recomputed and its frames built from the
// keys, neighbouring keys in other spaces re-expressed through the target: frames outside the layer wrap in a
// looping layer and hold the end keys otherwise. A layer without a frame (a single entry) gives key 0's
// value, a track without keys the identity.
CMRSKey EvaluateMRSTrackAt(const CAnimTrackMRS& track, const CAnimStack& stack, int frame);

// Entry `entry` of BuildMRSTrackFrameList(track, stack, frames), computed alone (only the entry's
// segment is interpolated): what the track's per-frame cache would hold there.
CMRSKey EvaluateMRSTrackEntry(const CAnimTrackMRS& track, const CAnimStack& stack, int frames, int64_t entry);
