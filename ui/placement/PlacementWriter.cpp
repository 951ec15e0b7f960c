/*
 * Appends each field to `bytes` in call order, low byte first, without checking ranges: a name of
 * 0x12345 is stored as 45 23.
 */
#include "ui/placement/PlacementWriter.h"

void CPlacementWriter::U16(unsigned v) {
  U8(v & 0xFF);
  U8((v >> 8) & 0xFF);
}

void CPlacementWriter::DialogCount(uint32_t count) {
  U16(count & 0xFFFF);
  U16(count >> 16);
}

void CPlacementWriter::Dialog(unsigned name, unsigned rootCount) {
  U16(name);
  U16(rootCount);
}

void CPlacementWriter::Node(unsigned id, int offset, unsigned border, unsigned children) {
  U16(id);
  U16(static_cast<uint16_t>(static_cast<int16_t>(offset)));
  U8(border);
  U8(children);
}
