#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// An animation take: its layers are its members, the first being the base layer.
class FbxAnimStack : public FbxCollection {
  FBXSDK_LAYER_OBJECT(FbxAnimStack)
 public:
  void SetLocalTimeSpan(const FbxTimeSpan& span);
  FbxTimeSpan GetLocalTimeSpan() const;
  void SetReferenceTimeSpan(const FbxTimeSpan& span);
  FbxTimeSpan GetReferenceTimeSpan() const;

  FbxPropertyT<FbxString> Description;
  FbxPropertyT<FbxTime> LocalStart;
  FbxPropertyT<FbxTime> LocalStop;
  FbxPropertyT<FbxTime> ReferenceStart;
  FbxPropertyT<FbxTime> ReferenceStop;

 protected:
  FbxAnimStack(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk
