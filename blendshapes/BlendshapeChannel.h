#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CBlendshapeController;
class CBlendshapeInfoBlendshape;

// One channel of a blendshape controller: its direction ("Direction": 0 up, 1 down, 2 left, 3 right),
// its attenuation and the shape placements (CBlendshapeInfoBlendshape children) along it.
// "BlendshapeInfoArray" is computed from the children: the placements sorted by decreasing absolute
// position (BlendshapeInfoBlendshapeComp), rebuilt on the first read after a change.
class CBlendshapeChannel : public CDataObject {
  POM_DATA_OBJECT(CBlendshapeChannel)

 public:
  enum : uint32_t { DirectionUp = 0, DirectionDown = 1, DirectionLeft = 2, DirectionRight = 3 };

  static CMemberStructAtom<uint32_t> __Direction;
  static CMemberRefArrayStructAtom<CBlendshapeInfoBlendshape> __BlendshapeInfoArray;
  static CMemberStructAtom<float> __Attenuation;

  CBlendshapeChannel();
  ~CBlendshapeChannel() override;

  // 0 (horizontal) when the direction is left or right, else 1 (vertical).
  uint32_t GetChannelIndex() const { return _direction == 2 || _direction == 3 ? 0 : 1; }
  const uint32_t& GetDirection() const { return _direction; }
  const float& GetAttenuation() const { return _attenuation; }
  // The sorted placements, brought up to date first.
  const CReferenceArray<CBlendshapeInfoBlendshape>& GetBlendshapeInfoArray() const;
  // The parent when it is a blendshape controller, else null.
  CBlendshapeController* GetBlendshapeController() const;
  // The placement with the smallest absolute position (the array must not be empty).
  CBlendshapeInfoBlendshape* GetLastBlendshapeInfo() const;
  // Appends every channel of the controller whose direction is this one's, in the controller's
  // channel order (this one included).
  void GetChannelInTheSameDirection(std::vector<CBlendshapeChannel*>& channels) const;
  // Whether this is the controller's first listed channel of its direction.
  bool IsFirstChannelInTheSameDirection() const;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnHierarchyChanged() override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnAfterConstruction() override;

 private:
  uint32_t _direction = 0;
  CReferenceArray<CBlendshapeInfoBlendshape> _blendshapeInfoArray;
  float _attenuation = 1.f;
};
