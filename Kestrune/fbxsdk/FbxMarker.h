#pragma once

#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

namespace fbxsdk {

// A marker (for instance the marker of a camera's target).
class FbxMarker : public FbxNodeAttribute {
  FBXSDK_LAYER_OBJECT(FbxMarker)
 public:
  enum EType { eStandard, eOptical, eEffectorFK, eEffectorIK };
  FbxNodeAttribute::EType GetAttributeType() const override { return eMarker; }
  void SetType(EType type) { mMarkerType = type; }
  EType GetType() const { return mMarkerType; }

 protected:
  FbxMarker(FbxManager* manager, const char* name);

 private:
  EType mMarkerType = eStandard;
};

}  // namespace fbxsdk
