#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

class FbxAnimCurve;

// The animation of one property in one layer: one channel per component ("X", "Y", "Z" for
// vectors, the property's name for numbers). A channel holds the static value used while no
// curve is connected, and at most the curves connected to it.
class FbxAnimCurveNode : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxAnimCurveNode)
 public:
  // Adds a channel with its static value; false when the name exists.
  bool AddChannel(const char* name, double value);
  unsigned int GetChannelsCount() const;
  int GetChannelIndex(const char* name) const;
  FbxString GetChannelName(int channel) const;
  double GetChannelValue(int channel, double fallback = 0.0) const;
  bool SetChannelValue(int channel, double value);
  // The channel's property, to which curves connect.
  FbxProperty GetChannel(int channel) const;

  bool ConnectToChannel(FbxAnimCurve* curve, unsigned int channel);
  int GetCurveCount(unsigned int channel) const;
  FbxAnimCurve* GetCurve(unsigned int channel, unsigned int index = 0) const;
  // The property this curve node animates (its first destination property), invalid if none.
  FbxProperty GetDstProperty() const { return FbxObject::GetDstProperty(0); }
  bool IsAnimated() const;

 protected:
  FbxAnimCurveNode(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk

// Channel names of vector properties and the curve node names of node transforms.
#define FBXSDK_CURVENODE_COMPONENT_X "X"
#define FBXSDK_CURVENODE_COMPONENT_Y "Y"
#define FBXSDK_CURVENODE_COMPONENT_Z "Z"
#define FBXSDK_CURVENODE_TRANSLATION "T"
#define FBXSDK_CURVENODE_ROTATION "R"
#define FBXSDK_CURVENODE_SCALING "S"
