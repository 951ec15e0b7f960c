#include "objectmodel/FileStream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
CFileStream::ProgressReporter s_progressReporter = nullptr;
constexpr uint32_t Window = 65536;
// Bytes a reading stream takes from the file at once. A window this size stays in the processor's
// caches while its records are parsed, and costs few calls into the system. Reading the file whole
// (or mapping it) makes the parser fetch every byte from memory again.
constexpr uint32_t ReadWindow = 4 * Window;
}  // namespace

CFileStream::CFileStream(QFile* file, bool writing, bool progress) : _file(file), _progress(progress) {
  _writing = writing;
  const qint64 size = file->size();
  if (size > static_cast<qint64>(0xFFFFFFFFll)) ThrowStreamError("The file is larger than 4 GiB.");
  _length = static_cast<uint32_t>(std::max<qint64>(size, 0));
  if (!writing) _bufferLimit = ReadWindow;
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

void CFileStream::ReportProgress() {
  if (_progress && s_progressReporter && _length > 0)
    s_progressReporter(static_cast<int>(static_cast<uint64_t>(_position) * 100 / _length));
}

uint32_t CFileStream::FillIn() {
  if (_dirty) FlushOut();
  _bufferStart = _position & ~(Window - 1);
  _buffer.resize(std::max<size_t>(_bufferLimit, Window));
  qint64 got = -1;
  errno = 0;
  if (_file->seek(_bufferStart)) got = _file->read(reinterpret_cast<char*>(_buffer.data()), _buffer.size());
  if (got < 0) {
    const int error = errno;
    SetDeviceError(error ? std::strerror(error) : _file->errorString().toStdString());
    got = 0;
  }
  _buffer.resize(static_cast<size_t>(got));
  ReportProgress();
  return static_cast<uint32_t>(got);
}

void CFileStream::FlushOut() {
  if (_dirty && !_buffer.empty()) {
    const char* bytes = reinterpret_cast<const char*>(_buffer.data());
    qint64 left = static_cast<qint64>(_buffer.size());
    // The reason of a failure is errno at the failing call. Qt gives none of its own for a write
    // the disk took only in part ("Unknown error"), so the rest is written again until the system
    // refuses it and says why; Qt's buffer is flushed here, so that its failures show here too.
    errno = 0;
    bool written = _file->seek(_bufferStart);
    while (written && left > 0) {
      const qint64 count = _file->write(bytes, left);
      if (count <= 0) {
        written = false;
        break;
      }
      bytes += count;
      left -= count;
    }
    if (written) written = _file->flush();
    if (!written) {
      const int error = errno;
      const std::string reason = error ? std::strerror(error) : _file->errorString().toStdString();
      throw std::runtime_error("Could not write to " + _file->fileName().toStdString() + ": " + reason);
    }
  }
  _buffer.clear();
  _dirty = false;
  _bufferStart = _position;
}
