#pragma once

#include "objectmodel/DataObject.h"

#include <array>
#include <cstdint>
#include <vector>

class CAnimTrackBase;

// The key selection of a track for the curve editor: a child of the track holding, per key, three
// channel masks ("SelectionArray"): part 0 the channels of the key itself, parts 1 and 2 those of
// its two tangent handles, bits as the CMRSKey channels. It depends on the track's "KeyList", so
// its entries follow key insertions (unselected), removals and reorders in the same undo step; it
// registers itself with its scene's selection manager once attached. Given a track for the first
// time with a key count other than its own, all its entries are cleared; a loaded array is brought
// to the track's key count (cut, or padded with unselected entries).
class CAnimTrackSelection : public CDataObject {
  POM_DATA_OBJECT(CAnimTrackSelection)

 public:
  using Masks = std::array<uint32_t, 3>;
  static CMemberArrayStructAtom<Masks> __SelectionArray;

  enum : size_t { PartKey = 0, PartTangent1 = 1, PartTangent2 = 2 };

  CAnimTrackSelection();
  ~CAnimTrackSelection() override;

  const std::vector<Masks>& GetSelectionArray() const { return _selectionArray; }
  // Writes the whole array through an accessor.
  void SetSelectionArray(const std::vector<Masks>& selection);
  // The parent track, or null.
  CAnimTrackBase* GetTrack() const;
  // Whether any part (key or tangent) of any key shares a bit with `mask`.
  bool IsAnySelected(uint32_t mask) const;
  // The union of every mask of every key.
  uint32_t GetAnySelectedMask() const;

  void OnAfterConstruction() override;
  void OnCreation() override;
  void OnFileLoaded() override;
  void OnBeforeDestruction() override;
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;

 private:
  void Follow(CAnimTrackBase* track);

  std::vector<Masks> _selectionArray;
  CAnimTrackBase* _followed = nullptr;
};
