#pragma once

#include "objectmodel/Stream.h"

// A stream in memory: the whole data stays in the buffer, which grows as needed. Made in writing
// mode. The optional parent stream (not owned) supplies the file that paths are relative to.
class CBufferStream : public CStream {
 public:
  explicit CBufferStream(CStream* parent = nullptr);

  // Sets the data to `size` bytes (new bytes are 0) and moves the position back to `size` when it
  // lay beyond. To read a block of bytes: Resize, copy them to GetData(), SetPosition(0), read.
  void Resize(uint32_t size);
  uint8_t* GetData() { return _buffer.data(); }
  const uint8_t* GetData() const { return _buffer.data(); }

  // All data is in the buffer: answers 0.
  uint32_t FillIn() override;
  // Keeps the buffer; raises the flush limit to twice the length when the length exceeds it.
  void FlushOut() override;
  QFile* GetFile() const override;

 private:
  CStream* _parent;
};
