#pragma once

#include "objectmodel/Stream.h"

class QFile;

// A stream over a Qt file that is already open. The caller owns the file, keeps it open while the
// stream lives and closes it afterwards; the stream never closes or deletes it. The stream goes
// through windows aligned on 64 KiB boundaries: 256 KiB for reading, which a reader parses in place
// while they are still in the processor's caches (a file cut short meanwhile reads as cut short),
// and 64 KiB for writing. A stream made for reading is not switched to writing.
class CFileStream : public CStream {
 public:
  // Receives the reading progress in percent (0 to 100) of streams made with the progress flag.
  using ProgressReporter = void (*)(int percent);

  // Binds the open file. `writing` sets the writing mode; the length is the file's current size.
  // Throws std::runtime_error for a file of 4 GiB or more, which no stream can address.
  CFileStream(QFile* file, bool writing, bool progress);
  // Writes a dirty buffer; a failure here is lost, so writers call FlushOut themselves first.
  ~CFileStream() override;

  uint32_t FillIn() override;
  // Throws std::runtime_error when the file does not take every byte.
  void FlushOut() override;
  QFile* GetFile() const override { return _file; }

  // Set by the application so that reading progress reaches its progress bar; none by default.
  static void SetProgressReporter(ProgressReporter reporter);

 private:
  void ReportProgress();

  QFile* _file;
  bool _progress;
};
