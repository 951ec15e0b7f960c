#include "render/ColoredPrimitive.h"

#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <glm/gtc/type_ptr.hpp>

namespace coloredprimitive {

void Draw(Mode mode, const std::vector<Vertex>& vertices) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!engine || !gl || vertices.empty()) return;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  program->Activate();
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  gl->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                         glm::value_ptr(mvp));
  for (const Vertex& vertex : vertices) {
    engine->SetColor(vertex.color);
    engine->AddVertexAndColor(vertex.position);
  }
  engine->Draw(mode);
  program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace coloredprimitive
