#pragma once

#include <string_view>

namespace pomtest {

// Keeps the OpenGL driver libraries that are loaded now (Mesa's DRI drivers, the GLX, EGL and GBM
// libraries, LLVM, libdrm) loaded until the process exits.
//
// The driver is unloaded when Qt closes its display connection, which happens before the leak
// check at exit. Allocations the driver leaves behind then have stack frames in no module
// ("<unknown module>"), so no suppression can name them and they cannot be told from ours. Kept
// loaded, their frames are named and the driver suppressions of the test main apply; leaks of our
// own code are reported as before.
//
// The test main calls this after every test, so GL tests need not call it themselves; a test that
// ends its process before its test ends (a death test) calls it after making its context. Cheap
// when no library was loaded since the last call. Returns the number of libraries newly kept.
int KeepGLDriversLoaded();

// Whether the loaded object at `path` (a file name as the dynamic loader reports it) is one of the
// driver libraries KeepGLDriversLoaded keeps.
bool IsGLDriverLibrary(std::string_view path);

}  // namespace pomtest
