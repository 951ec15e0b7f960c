#pragma once

// Marks a call into the library as running, so that a second call made meanwhile (from an event
// that Qt processes during a file read, from a callback, or from another thread) is refused
// instead of changing the importer or the manager under the first one.
class CLibraryCall {
 public:
  // `name` is used in the warning of a refused call.
  explicit CLibraryCall(const char* name);
  ~CLibraryCall();
  CLibraryCall(const CLibraryCall&) = delete;
  CLibraryCall& operator=(const CLibraryCall&) = delete;

  // True when another call was running: the caller must return at once, changing nothing.
  bool Refused() const { return !mOwner; }

 private:
  bool mOwner;
};
