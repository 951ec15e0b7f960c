#pragma once

#include <QSurfaceFormat>

namespace pomtest {

// Makes the GL host's surface format (OpenGL 3.3 core profile, a 16-bit depth buffer) the
// process's default, as the program does before it makes its window, and returns the default it
// replaces so that the caller can put it back.
QSurfaceFormat UseHostSurfaceFormat();

}  // namespace pomtest
