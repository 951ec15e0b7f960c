#pragma once
// The census of hook tables. A hook table is a struct of function-pointer slots, reached through a
// global accessor, by which a lower subsystem calls services that a higher one installs. Every table
// defines its accessor with POM_HOOK_TABLE, which also enters the table here, so that the census
// test walks every table and every slot without a list of its own: the slots' names come from the
// table's header, their states from the live table.

#include <cstddef>
#include <type_traits>
#include <vector>

// One registered table: the name of its accessor ("ObjectModelHooks") and its live storage, a run
// of `size / sizeof(HookSlot)` function pointers in declaration order.
struct CHookTableEntry {
  const char* name;
  void* table;
  size_t size;
};

namespace hooktables {

// The storage of one slot, whatever its signature.
using HookSlot = void (*)();

// Enters a table (called by POM_HOOK_TABLE during static initialisation); returns true.
bool Register(const char* name, void* table, size_t size);
// The registered tables, in registration order.
const std::vector<CHookTableEntry>& Registered();
// The number of slots of `table`.
size_t SlotCount(const CHookTableEntry& table);
// Whether slot `index` (declaration order, below SlotCount) of `table` is installed.
bool IsInstalled(const CHookTableEntry& table, size_t index);

}  // namespace hooktables

// Defines `Table& Accessor()`, the global accessor of the hook table `Table` (constant-initialised,
// so reachable from any static initialiser), and enters the table in the census. One line at
// namespace scope in the source that owns the table:
//   POM_HOOK_TABLE(CObjectModelHooks, ObjectModelHooks);
// A table holds nothing but function-pointer slots defaulting to null.
#define POM_HOOK_TABLE(Table, Accessor)                                                              \
  static_assert(std::is_standard_layout<Table>::value && std::is_trivially_copyable<Table>::value && \
                    sizeof(Table) % sizeof(hooktables::HookSlot) == 0,                               \
                "a hook table holds only function-pointer slots");                                   \
  Table& Accessor() {                                                                                \
    static Table hooks;                                                                              \
    return hooks;                                                                                    \
  }                                                                                                  \
  namespace {                                                                                        \
  [[maybe_unused]] const bool Accessor##InCensus =                                                   \
      hooktables::Register(#Accessor, &Accessor(), sizeof(Table));                                   \
  }                                                                                                  \
  static_assert(true, "")
