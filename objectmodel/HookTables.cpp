/*
 * Keeps the process-wide list of hook tables and reads their slots as raw pointers to tell which
 * are installed.
 */
#include "objectmodel/HookTables.h"

#include <cassert>
#include <cstring>

namespace hooktables {

namespace {

std::vector<CHookTableEntry>& Tables() {
  // Built on the first call, so static initialisers of other sources can register in any order.
  static std::vector<CHookTableEntry> tables;
  return tables;
}

}  // namespace

bool Register(const char* name, void* table, size_t size) {
  assert(name && table && size % sizeof(HookSlot) == 0);
  Tables().push_back({name, table, size});
  return true;
}

const std::vector<CHookTableEntry>& Registered() {
  return Tables();
}

size_t SlotCount(const CHookTableEntry& table) {
  return table.size / sizeof(HookSlot);
}

bool IsInstalled(const CHookTableEntry& table, size_t index) {
  assert(index < SlotCount(table));
  HookSlot slot = nullptr;
  // With 8-byte slots, index 2 reads bytes 16 to 23.
  std::memcpy(&slot, static_cast<const char*>(table.table) + index * sizeof(HookSlot), sizeof(HookSlot));
  return slot != nullptr;
}

}  // namespace hooktables
