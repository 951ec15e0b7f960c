#pragma once

#include "blendshapes/KeyBlendshape.h"
#include "blendshapes/ThumbnailData.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CAnimation;
class CBlendshapeFaceController;
class CCharacter;

// A stored face pose: for every face controller it was taken from, the blendshape key the
// controller had then ("KeyList" and "BlendshapeFaceControllerArray" run parallel: entry i of one
// belongs to entry i of the other). Applying it writes those keys into the controllers' tracks at
// the selected keys.
class CBlendshapeFace : public CThumbnailData {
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
  // Appends `key` for `controller` to both arrays (through accessors).
  void AppendEntry(CBlendshapeFaceController* controller, const CKeyBlendshape& key);

  // Writes the stored keys at the selected keys of the current stack of the animation the face
  // works on (AnimationFor), for the controllers that answer the Spinner's pushed quadrants. The
  // last entry of the stack's time array is never written. Nothing without entries, without an
  // animation or stack, or with an empty time array.
  void ApplyData() override;
  // The stored key of the deleted controller goes with it (both arrays, undoable).
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // The animation a face applies to on `character`: in the animation context its current
  // animation, otherwise (or when it has none) its rig pseudo-animation; null when neither exists.
  static CAnimation* AnimationFor(const CCharacter* character, int interfaceContext);

 private:
  std::vector<CKeyBlendshape> _keyList;
  CReferenceArray<CBlendshapeFaceController> _blendshapeFaceControllerArray;
};
