#pragma once

class CCustomControlGL;
class CScene;

namespace benchmark {
class State;
}

namespace pombench {

// Starts the application object with an OpenGL 3.3 core default format (once per process), then
// shows a GL host of the given size and waits up to a minute for its context; a new empty document
// is open when it returns. The host is never destroyed: benchmarks run until the process ends.
// Check IsCreated() before drawing: without a usable context the host stays uncreated.
CCustomControlGL* StartGLHost(const char* programName, int width, int height);

// A GL host and the scene of its new document, as StartSceneHost leaves them. Benchmarks derive
// the state they build once from it.
struct SceneHost {
  CCustomControlGL* host = nullptr;
  // Null when the host has no context or the document no scene.
  CScene* scene = nullptr;
};

// StartGLHost, then the new document's scene with the views of `layout` (a CScene::ELayout; -1
// keeps the document's layout) sized to width x height: the bare host is no main window, whose
// size the scene would otherwise read.
SceneHost StartSceneHost(const char* programName, int width, int height, int layout = -1);

// True when `started` has a context and a scene; otherwise marks the benchmark skipped, saying so.
bool SceneReady(benchmark::State& state, const SceneHost& started);

// Binds the host's framebuffer, draws one frame into it as the host does on an update, and waits
// for the card to finish it. The host's context must be current.
void DrawFrame(CCustomControlGL* host);

// Makes the host's context current, draws one frame (DrawFrame) per iteration of `state`, then
// releases the context.
void DrawFrames(benchmark::State& state, CCustomControlGL* host);

}  // namespace pombench
