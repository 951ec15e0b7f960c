/*
 * Lets one library call run at a time, through a flag claimed in the constructor and freed in the
 * destructor.
 */
#include "Kestrune/Kestrune/internal/LibraryCall.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<bool> g_running{false};
}

CLibraryCall::CLibraryCall(const char* name) {
  bool expected = false;
  mOwner = g_running.compare_exchange_strong(expected, true);
  if (!mOwner) qWarning("Kestrune: %s refused: another call into the library is running", name);
}

CLibraryCall::~CLibraryCall() {
  // A refused call must leave the flag to the call that holds it.
  if (mOwner) g_running.store(false);
}
