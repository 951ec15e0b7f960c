/*
 * Keeps a stream's data wholly in memory, so filling and flushing move no bytes.
 */
#include "objectmodel/BufferStream.h"

CBufferStream::CBufferStream(CStream* parent) : _parent(parent) {
  _writing = true;
}

void CBufferStream::Resize(uint32_t size) {
  _buffer.resize(size);
  _length = size;
  if (_position > size) _position = size;
}

uint32_t CBufferStream::FillIn() {
  _dirty = false;
  return 0;
}

void CBufferStream::FlushOut() {
  // A length of 5000 over a limit of 4096 makes the limit 10000.
  if (_length > _bufferLimit) _bufferLimit = static_cast<size_t>(_length) * 2;
  _dirty = false;
}

QFile* CBufferStream::GetFile() const {
  return _parent ? _parent->GetFile() : nullptr;
}
