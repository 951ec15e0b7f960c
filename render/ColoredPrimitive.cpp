/*
 * Draws a vertex list through the render engine with the colour program active, and does nothing
 * when the engine, the vertices or the program are missing.
 */
#include "render/ColoredPrimitive.h"

#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QString>

namespace coloredprimitive {

void Draw(Mode mode, const std::vector<Vertex>& vertices) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || vertices.empty()) return;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  program->Activate();
  engine->UploadModelViewProjection();
  for (const Vertex& vertex : vertices) {
    engine->SetColor(vertex.color);
    engine->AddVertexAndColor(vertex.position);
  }
  engine->Draw(mode);
  program->Deactivate();
  // Otherwise the last vertex's colour would stay set for whatever is drawn next.
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace coloredprimitive
