#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"

#include <cstdint>
#include <vector>

class CBlendshape;
class CBlendshapeChannel;
class CBlendshapeController;

// The placement of one shape along a channel: the shape (may be unset, which marks the direction as
// present but not connected yet) and its signed position (+1 or -1 for a full shape, between for an
// in-between one). A child of its channel.
class CBlendshapeInfoBlendshape : public CDataObject {
  POM_DATA_OBJECT(CBlendshapeInfoBlendshape)

 public:
  static CMemberRefStructAtom<CReference<CBlendshape>> __Blendshape;
  static CMemberStructAtom<float> __Position;

  CBlendshapeInfoBlendshape();
  ~CBlendshapeInfoBlendshape() override;

  const CReference<CBlendshape>& GetBlendshape() const { return _blendshape; }
  const float& GetPosition() const { return _position; }
  // The shape's name, empty without shape.
  QString GetName() const;
  CBlendshapeChannel* GetBlendshapeChannel() const;
  // The channel's controller, or null.
  CBlendshapeController* GetBlendshapeController() const;
  // Whether this is the channel's placement of greatest absolute position.
  bool IsFirstOnThisChannel() const;
  // True for a placement without shape whose controller still needs a painted pick area.
  bool MustPaintPickAreaToUnlock() const;

  // The deletion of the shape erases the placement (by the rule of Erase).
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // "Position" re-sorts the channel's placements.
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  // Keeps a controller's directions present: the last placement of the only channel of its direction
  // is not erased but emptied (no shape, position +1 or -1 by its sign); the last placement of one
  // of several channels of a direction goes with its channel; any other placement goes alone.
  void Erase() override;
  bool CanSelect() const override { return true; }
  QString GetClassDisplayName() const override { return GetName(); }

 private:
  CReference<CBlendshape> _blendshape;
  float _position = 0.f;
};

// Orders placements by decreasing absolute position.
struct BlendshapeInfoBlendshapeComp {
  bool operator()(const CBlendshapeInfoBlendshape* a, const CBlendshapeInfoBlendshape* b) const;
};
