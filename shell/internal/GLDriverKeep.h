#pragma once

// Keeps the OpenGL driver libraries loaded now (Mesa's DRI and gallium drivers, the GLX, EGL and
// GBM libraries, LLVM, libdrm) loaded until the process exits.
//
// Qt closes its display connection when the application object goes, and the GL dispatch library
// then unloads the driver, before the leak check of a sanitizer build runs at exit. What the driver
// left allocated would then be reported with frames in no module, which no suppression can name,
// and the check would fail the program at every close. Kept loaded, those frames are named and the
// program's suppressions of the driver libraries apply; leaks of the program's own code are still
// reported.
//
// Called once the main window has its OpenGL context, and again at exit for libraries loaded
// later. Cheap when nothing was loaded since the last call. Returns the number of libraries newly
// kept. GUI thread only.
int KeepGLDriversLoaded();

// Whether the loaded object at `path` (a file name as the dynamic loader reports it) is one of the
// driver libraries KeepGLDriversLoaded keeps.
bool IsGLDriverLibrary(const char* path);
