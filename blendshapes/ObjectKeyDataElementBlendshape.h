#pragma once

#include "animation/NodeMergeInfo.h"
#include "animation/StackKeyOperationsData.h"
#include "blendshapes/KeyBlendshape.h"

#include <map>
#include <vector>

// A blendshape controller's clipboard element: one key (its id and two values).
class ObjectKeyDataElementBlendshape : public ObjectKeyDataElementBase {
 public:
  ~ObjectKeyDataElementBlendshape() override;

  CKeyBlendshape key;
};

// What a blendshape track samples before its layer is baked: its value at each frame.
class BakeInfosBlendshape : public BakeInfos {
 public:
  ~BakeInfosBlendshape() override;

  std::map<int, CKeyBlendshape> values;
};

// A blendshape controller's part of a merge of layers: the merged key of each merged frame.
class NodeMergeInfoBlendshape : public NodeMergeInfo {
 public:
  explicit NodeMergeInfoBlendshape(uint32_t mask) { channelMask = mask; }
  ~NodeMergeInfoBlendshape() override;

  std::vector<CKeyBlendshape> blendshapeKeys;
};
