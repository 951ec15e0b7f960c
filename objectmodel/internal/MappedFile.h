#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// A read-only mapping of the first bytes of an open file, so that a reader takes the bytes from
// the system's file cache in place instead of copying them into a buffer first.
//
// A mapped file that another program cuts short while it is mapped would make every read of the
// vanished pages end the process with a bus error. The mapping is guarded against that: a process
// wide handler of SIGBUS puts zero-filled pages in place of the vanished ones, sets the flag given
// at construction and lets the reader go on; the reader then reports the file as cut short. Bus
// errors at other addresses go to the handler that was installed before.
class CMappedFile {
 public:
  // Maps `length` bytes of the open file descriptor `fd` from its start. Data() is null when
  // nothing was mapped: an empty length, a descriptor that cannot be mapped (a pipe, a device) or
  // more guarded mappings at once than the handler keeps. `vanished` must outlive the mapping.
  CMappedFile(int fd, size_t length, volatile std::sig_atomic_t* vanished);
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  const uint8_t* Data() const { return _data; }

 private:
  const uint8_t* _data = nullptr;
  size_t _length = 0;
  int _slot = -1;
};
