/*
 * Turns every dependency notification into one text at the end of events, so a sequence of array
 * changes can be compared, in order of arrival, with a list of strings. The source object and the
 * member name are dropped.
 */
#include "animation/tests/ArrayDepRecorder.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CArrayDepRecorder, CDataObject, "ArrayDepRecorder", 0, "");

namespace {
// An empty list leaves the bare word without a trailing space; "add" with {2, 1} gives "add 2 1".
std::string Listed(const char* what, const std::vector<uint32_t>& values) {
  std::string text = what;
  for (uint32_t value : values) text += " " + std::to_string(value);
  return text;
}
}  // namespace

void CArrayDepRecorder::OnDepAdd(CDataObject*, const CAtom&, uint32_t index, uint32_t count) {
  events.push_back(Listed("add", {index, count}));
}

void CArrayDepRecorder::OnDepRemove(CDataObject*, const CAtom&, uint32_t index, uint32_t count) {
  events.push_back(Listed("remove", {index, count}));
}

void CArrayDepRecorder::OnDepReorder(CDataObject*, const CAtom&, const std::vector<uint32_t>& order) {
  events.push_back(Listed("reorder", order));
}

void CArrayDepRecorder::OnDepReorderRCP(CDataObject*, const CAtom&, const std::vector<uint32_t>& sources) {
  events.push_back(Listed("rcp", sources));
}
