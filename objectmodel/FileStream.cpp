#include "objectmodel/FileStream.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
CFileStream::ProgressReporter s_progressReporter = nullptr;
constexpr uint32_t Window = 65536;
}  // namespace

CFileStream::CFileStream(QFile* file, bool writing, bool progress) : _file(file), _progress(progress) {
  _writing = writing;
  const qint64 size = file->size();
  if (size > static_cast<qint64>(0xFFFFFFFFll)) ThrowStreamError("The file is larger than 4 GiB.");
  _length = static_cast<uint32_t>(std::max<qint64>(size, 0));
}

CFileStream::~CFileStream() {
  try {
    FlushOut();
  } catch (...) {
    // Nothing can be reported from here; savers flush explicitly and check.
  }
}

void CFileStream::SetProgressReporter(ProgressReporter reporter) {
  s_progressReporter = reporter;
}

uint32_t CFileStream::FillIn() {
  if (_dirty) FlushOut();
  _bufferStart = _position & ~(Window - 1);
  _buffer.resize(std::max<size_t>(_bufferLimit, Window));
  qint64 got = -1;
  if (_file->seek(_bufferStart)) got = _file->read(reinterpret_cast<char*>(_buffer.data()), _buffer.size());
  if (got < 0) got = 0;
  _buffer.resize(static_cast<size_t>(got));
  if (_progress && s_progressReporter && _length > 0)
    s_progressReporter(static_cast<int>(static_cast<uint64_t>(_position) * 100 / _length));
  return static_cast<uint32_t>(got);
}

void CFileStream::FlushOut() {
  if (_dirty && !_buffer.empty()) {
    const qint64 size = static_cast<qint64>(_buffer.size());
    if (!_file->seek(_bufferStart) ||
        _file->write(reinterpret_cast<const char*>(_buffer.data()), size) != size) {
      const std::string reason = _file->errorString().toStdString();
      throw std::runtime_error("Could not write to " + _file->fileName().toStdString() + ": " + reason);
    }
  }
  _buffer.clear();
  _dirty = false;
  _bufferStart = _position;
}
