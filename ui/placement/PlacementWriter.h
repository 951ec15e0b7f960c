#pragma once
// Writes placement data in the serialized form CInterfaceManager reads (little-endian): the dialog
// count, then per dialog its name and root count, then node records depth-first. The caller keeps
// the counts consistent with the records it writes.

#include <cstdint>
#include <vector>

class CPlacementWriter {
 public:
  void DialogCount(uint32_t count);
  void Dialog(unsigned name, unsigned rootCount);
  // One node record; `children` records must follow it.
  void Node(unsigned id, int offset, unsigned border, unsigned children);

  std::vector<uint8_t> bytes;

 private:
  void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v);
};
