/*
 * Creates the viewport state on demand and passes render viewports to the engine.
 */
#include "render/RenderManager.h"

#include "objectmodel/SingletonDestruction.h"
#include "render/RenderEngine.h"

CRenderManager* CRenderManager::_Instance = nullptr;

POM_SINGLETON_DESTRUCTOR(CRenderManager);

CRenderManager* CRenderManager::Get() {
  if (!_Instance) _Instance = new CRenderManager();
  return _Instance;
}

void CRenderManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CRenderManager::SetRenderViewport(const CFrameRect& v) {
  _renderViewport = v;
  // The rectangle's right and bottom are inclusive: x 10 with width 100 gives right 109.
  CRenderEngine::Get()->SetViewport(QRectangle(v.x, v.y, v.x + v.width - 1, v.y + v.height - 1), false);
}
