#pragma once
// Installs a recording render engine for the life of the object: controls paint without GL or a
// display, and the test reads what was recorded. The interface projection is in pixels (x right,
// y down) over the 800 x 600 host, with an identity view, so recorded positions are interface
// pixels. The interface look, the shader manager and the engine go with the object.

#include "render/InterfaceDrawEngine.h"
#include "render/RecordingRenderEngine.h"
#include "render/ShaderManager.h"

#include <glm/gtc/matrix_transform.hpp>

class RecordingEngineScope {
 public:
  RecordingEngineScope() : engine(new CRecordingRenderEngine()) {
    CRenderEngine::Install(engine);
    engine->SetProjectionMatrix(glm::ortho(0.f, 800.f, 600.f, 0.f, -1.f, 1.f));
    engine->SetViewMatrix(glm::mat4(1.0f));
  }
  ~RecordingEngineScope() {
    CInterfaceDrawEngine::Release();
    CShaderManager::Release(nullptr);
    CRenderEngine::Release();
  }
  RecordingEngineScope(const RecordingEngineScope&) = delete;
  RecordingEngineScope& operator=(const RecordingEngineScope&) = delete;

  CRecordingRenderEngine* engine;
};
