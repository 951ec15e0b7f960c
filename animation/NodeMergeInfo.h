#pragma once

#include "scene/MRSKey.h"

#include <cstdint>
#include <vector>

// One object's part of a merge of layers in the mixer: the channels to write and the merged key of
// each merged frame, in ascending frame order. Made by the object's track, filled by the object's
// relative mix and consumed (deleted) by the object's merge.
class NodeMergeInfo {
 public:
  NodeMergeInfo() = default;
  NodeMergeInfo(const NodeMergeInfo&) = default;
  NodeMergeInfo& operator=(const NodeMergeInfo&) = default;
  virtual ~NodeMergeInfo();

  uint32_t channelMask = 0;
  std::vector<CMRSKey> keys;
};

// The merge record of a move/rotate/scale track.
class NodeMergeInfoMRS : public NodeMergeInfo {
 public:
  explicit NodeMergeInfoMRS(uint32_t mask) { channelMask = mask; }
};
