/*
 * Holds one copied object's elements in the order they were added.
 */
#include "animation/ClipboardData.h"

#include "animation/StackKeyOperationsData.h"

CClipboard::ObjectKeyData::ObjectKeyData() = default;
// Defined here because unique_ptr needs the complete element type.
CClipboard::ObjectKeyData::~ObjectKeyData() = default;

void CClipboard::ObjectKeyData::AddElement(ObjectKeyDataElementBase* element) {
  if (element) _elements.emplace_back(element);
}

void CClipboard::ObjectKeyData::ClearElements() {
  _elements.clear();
}
