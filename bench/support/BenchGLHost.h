#pragma once

class CCustomControlGL;

namespace pombench {

// Starts the application object with an OpenGL 3.3 core default format (once per process), then
// shows a GL host of the given size and waits up to a minute for its context; a new empty document
// is open when it returns. The host is never destroyed: benchmarks run until the process ends.
// Check IsCreated() before drawing: without a usable context the host stays uncreated.
CCustomControlGL* StartGLHost(const char* programName, int width, int height);

}  // namespace pombench
