/*
 * Computes and checks element orders for array edits, and finds element serializers by type.
 */
#include "objectmodel/ArrayAccessor.h"

#include "objectmodel/SerializerStaticBase.h"

uint32_t BuildReorderArrayForRemoval(const std::vector<uint8_t>& flags, std::vector<uint32_t>& order) {
  order.assign(flags.size(), 0);
  uint32_t kept = 0;
  for (uint8_t flag : flags) kept += flag ? 0 : 1;
  uint32_t nextKept = 0;
  // Removed elements are numbered after the kept ones: flags {0, 1, 0, 1} give order {0, 2, 1, 3}
  // and answer 2.
  uint32_t nextRemoved = kept;
  for (size_t i = 0; i < flags.size(); ++i) order[i] = flags[i] ? nextRemoved++ : nextKept++;
  return kept;
}

bool IsPermutation(const std::vector<uint32_t>& order, size_t count) {
  if (order.size() != count) return false;
  std::vector<bool> seen(count, false);
  for (uint32_t position : order) {
    // As the sizes match, no repeat and none out of range means every position occurs.
    if (position >= count || seen[position]) return false;
    seen[position] = true;
  }
  return true;
}

CSerializerStaticBase* FindElementSerializer(const CAtom& type) {
  return CSerializerStaticBase::GetSerializerStaticByType(type);
}
