#pragma once

#include <cstdint>

// The viewport state that the 3D drawing code reads: the viewport and the render viewport, the
// render pass number and six pass flags (their meanings belong to the 3D view). GUI thread only.
class CRenderManager {
 public:
  struct CFrameRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
  };

  static CRenderManager* Get();
  static CRenderManager* GetOrNot() { return _Instance; }
  static void Release();

  void SetViewport(const CFrameRect& viewport) { _viewport = viewport; }
  // Stores the render viewport and sets the engine's viewport to it, without pixel-ratio scaling.
  void SetRenderViewport(const CFrameRect& viewport);

  CFrameRect _viewport;
  CFrameRect _renderViewport;
  int32_t _renderPass = 0;
  bool _passFlags[6] = {false, false, false, false, false, false};
  // The "RenderFlags" of the camera of the view being drawn or picked (0 outside views).
  uint32_t _cameraRenderFlags = 0;

 private:
  CRenderManager() = default;
  static CRenderManager* _Instance;
};
