#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class CRenderingFont;

// An off-screen render host for drawing scenes without the application: an OpenGL 3.3 core
// context, a framebuffer of the given size installed as the render engine's host, the engine and
// its shader manager.
class CSandboxHost {
 public:
  CSandboxHost(int width, int height);
  ~CSandboxHost();
  CSandboxHost(const CSandboxHost&) = delete;
  CSandboxHost& operator=(const CSandboxHost&) = delete;

  // False when no OpenGL 3.3 core context or no interface program could be made; see Error().
  bool IsReady() const { return _ready; }
  const QString& Error() const { return _error; }

  // Binds the host framebuffer, sets the pixel projection (x right, y down) and clears it.
  void BeginFrame();
  // Writes the host framebuffer as a PNG through the engine's image saving; false on failure.
  bool SaveScreenshot(const QString& path);
  // The framebuffer's content, top row first.
  QImage Grab();
  // Start of a scene of interface controls: draws the view background over the whole frame, makes
  // the interface's six fonts (owned by the caller, kept while the controls draw) and sets the
  // controls' client rectangle to the frame.
  std::vector<std::unique_ptr<CRenderingFont>> BeginInterfaceScene();

  int Width() const { return _width; }
  int Height() const { return _height; }

 private:
  int _width;
  int _height;
  bool _ready = false;
  QString _error;
};
