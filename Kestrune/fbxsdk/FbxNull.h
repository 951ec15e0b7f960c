#pragma once

#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

namespace fbxsdk {

// A group or locator node's attribute.
class FbxNull : public FbxNodeAttribute {
  FBXSDK_LAYER_OBJECT(FbxNull)
 public:
  enum ELook { eNone, eCross };
  EType GetAttributeType() const override { return eNull; }
  FbxPropertyT<FbxDouble> Size;  // default 100
  FbxPropertyT<ELook> Look;

 protected:
  FbxNull(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk
