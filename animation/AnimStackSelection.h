#pragma once

#include "objectmodel/DataObject.h"

#include <cstdint>
#include <vector>

class CAnimStack;

// The key selection of a layer: a child of the CAnimStack with one byte per time-array entry
// ("SelectionArray", non-zero for a selected key). It depends on the stack's "TimeArray", so its
// bytes follow every insertion (new keys unselected), removal and reorder of entries in the same
// undo step, and it registers itself with its scene's selection manager once attached. Given a
// layer for the first time it is cut or padded (unselected) to the layer's entry count, and so is a
// loaded array out of step with its layer.
class CAnimStackSelection : public CDataObject {
  POM_DATA_OBJECT(CAnimStackSelection)

 public:
  static CMemberArrayStructAtom<uint8_t> __SelectionArray;

  CAnimStackSelection();
  ~CAnimStackSelection() override;

  const std::vector<uint8_t>& GetSelectionArray() const { return _selectionArray; }
  // The parent stack, or null.
  CAnimStack* GetStack() const;
  // Writes the whole array through an accessor.
  void SetSelectionArray(const std::vector<uint8_t>& selection);

  void OnAfterConstruction() override;
  void OnCreation() override;
  void OnFileLoaded() override;
  void OnBeforeDestruction() override;
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;

 private:
  std::vector<uint8_t> _selectionArray;
  // The stack whose time array this selection follows, while registered.
  CAnimStack* _followed = nullptr;
};
