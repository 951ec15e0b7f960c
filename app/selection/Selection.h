#pragma once

#include "objectmodel/DataObject.h"

#include <cstdint>
#include <vector>

// A selection record hung under what it selects. Without a target member it selects its parent (an
// object selection, with the order number "SelectionIndex"); bound to an array member of its
// parent (a mesh's "VertexArray") it selects elements of that array, with one order number per
// element in "SelectionArray" (0: not selected). Order numbers come from the scene's selection
// manager, with which every selection registers itself when it is attached.
//
// Selecting and deselecting are ordinary member writes, creations and erasures: they are undone
// and redone with the document's steps and notify like every change, but a selection is never
// written to a file and its changes never make the document modified (class flags 0x11).
class CSelection : public CDataObject {
  POM_DATA_OBJECT(CSelection)

 public:
  static CMemberStructAtom<uint32_t> __SelectionIndex;
  static CMemberArrayStructAtom<uint32_t> __SelectionArray;
  // The highest order number of the selection (flags 0x1D: computed, not stored, not undone).
  static CMemberStructAtom<uint32_t> ___maxIndex;
  static CMemberStructAtom<CAtom> __TargetMember;
  static CMemberStructAtom<bool> __ForCopySkin;

  // Named "Selection", no order number, no target member, not for skin copy.
  CSelection();

  // Makes `object` the newest selected object: its object selection (the first CSelection child,
  // made when it has none, or replacing an element selection there) takes the next order number.
  // Nothing when the object cannot be selected.
  static void SelectObject(CDataObject* object);
  // Erases the object selection of `object`, when its first CSelection child is one.
  static void DeselectObject(CDataObject* object);

  // Binds the selection to array member `member` of its parent (once, on a selection without
  // target member): follows the array's insertions, removals and reorders, with one entry per
  // element.
  void SetTargetMember(CMemberAtomBase* member);
  // Gives every element whose bit is set the next element order number, in increasing position
  // order. Positions beyond `bits` count as clear.
  void SelectElements(const std::vector<bool>& bits);
  // Clears the elements whose bit is set; the selection erases itself when none is left.
  void DeselectElements(const std::vector<bool>& bits);
  // Position of the element selected last (the first holding the highest number); 0 for an empty
  // array or an object selection.
  uint32_t GetLastElementIndex();

  // The highest order number (made current first).
  uint32_t GetMaxIndex();
  uint32_t GetSelectionIndex() const { return _selectionIndex; }
  const std::vector<uint32_t>& GetSelectionArray() const { return _selectionArray; }
  const CAtom& GetTargetMemberName() const { return _targetMemberName; }
  // The descriptor of the target member on the parent, or null.
  CMemberAtomBase* GetTargetMember() const { return _targetMember; }
  bool IsElementSelection() const { return !_targetMemberName.IsNull(); }
  bool IsForCopySkin() const { return _forCopySkin; }
  // Writes "ForCopySkin" through an accessor (the skin-copy tools mark their selections).
  void SetForCopySkin(bool forCopySkin);

  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnCreation() override;
  void OnAfterConstruction() override;
  void OnBeforeDestruction() override;
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;

 private:
  // Resolves the target member's descriptor on the parent from "TargetMember".
  void ResolveTargetMember();
  // Follows the parent's target array (registered once).
  void FollowTargetArray();
  // One entry per element of the parent's target array.
  void MatchTargetArraySize();
  bool IsTargetArray(const CAtom& name) const { return _targetMember && name == *_targetMember; }

  uint32_t _selectionIndex = 0;
  std::vector<uint32_t> _selectionArray;
  uint32_t _maxIndex = 0;
  CAtom _targetMemberName;
  bool _forCopySkin = false;
  CMemberAtomBase* _targetMember = nullptr;
};

// Marks the animation it hangs under as selected (class flags 0x19: never stored, never copied,
// not reparented); registers itself with its scene's selection manager when attached.
class CAnimSelection : public CDataObject {
  POM_DATA_OBJECT(CAnimSelection)

 public:
  // Named "AnimSelection".
  CAnimSelection();

  void OnCreation() override;
  void OnAfterConstruction() override;
};
