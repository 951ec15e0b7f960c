#pragma once

#include "blendshapes/KeyBlendshape.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CBlendshapeFaceController;

// A stored face pose: one blendshape key per face controller it was taken from.
class CBlendshapeFace : public CDataObject {
  POM_DATA_OBJECT(CBlendshapeFace)

 public:
  static CMemberArrayStructAtom<CKeyBlendshape> __KeyList;
  static CMemberRefArrayStructAtom<CBlendshapeFaceController> __BlendshapeFaceControllerArray;

  CBlendshapeFace();
  ~CBlendshapeFace() override;

  const std::vector<CKeyBlendshape>& GetKeyList() const { return _keyList; }
  const CReferenceArray<CBlendshapeFaceController>& GetBlendshapeFaceControllerArray() const {
    return _blendshapeFaceControllerArray;
  }

 private:
  std::vector<CKeyBlendshape> _keyList;
  CReferenceArray<CBlendshapeFaceController> _blendshapeFaceControllerArray;
};
