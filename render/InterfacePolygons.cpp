/*
 * Both entry points turn integer pixel points into one engine draw: they check the engine and the
 * point count, activate a program with the current matrices, queue the vertices and draw. The
 * order matters because glUniform calls write to the program in use, so the uniforms are set after
 * activation and before the draw.
 */
#include "render/InterfacePolygons.h"

#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <glm/gtc/type_ptr.hpp>

namespace interfacepolygons {

namespace {

// Activates `program` with the current matrices; null when it cannot be drawn.
CShaderProgram* Activate(CRenderEngine* engine, CShaderManager::EProgram which) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  CShaderManager* manager = gl ? CShaderManager::Get() : nullptr;
  CShaderProgram* program = manager ? manager->GetProgram(which) : nullptr;
  if (!program) return nullptr;
  program->Activate();
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  gl->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                         glm::value_ptr(mvp));
  return program;
}

// The colour is set before the vertices because AddVertexAndColor is given only a position.
void Draw(CRenderEngine* engine, CShaderProgram* program, const std::vector<glm::ivec2>& points, float offset,
          const RGBAi& color, EPrimitive mode) {
  engine->SetColor(color);
  for (const glm::ivec2& p : points)
    engine->AddVertexAndColor(glm::vec3(float(p.x) + offset, float(p.y) + offset, 0.f));
  engine->Draw(mode);
  program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace

void DrawOutline(const std::vector<glm::ivec2>& points, const RGBAi& color, bool wide) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || points.size() < 2) return;
  CShaderProgram* program =
      Activate(engine, wide ? CShaderManager::LineToTriangle : CShaderManager::DefaultShaderColor);
  if (!program) return;
  // Only the wide-line program gets these two uniforms, and it is already active here because
  // Activate succeeded.
  if (wide) {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("ratio")), engine->GetScreenRatio());
    gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("width")), CRenderEngine::_actualLineWidth);
  }
  // The half-pixel offset moves pixel (3, 7) to its centre (3.5, 7.5). FillPolygon passes 0
  // instead, so its corners stay on pixel boundaries.
  Draw(engine, program, points, 0.5f, color, EPrimitive::LineLoop);
}

void FillPolygon(const std::vector<glm::ivec2>& points, const RGBAi& color) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || points.size() < 3) return;
  // Every triangle of the fan starts at the first point, which is why the polygon has to be
  // convex.
  if (CShaderProgram* program = Activate(engine, CShaderManager::DefaultShaderColor))
    Draw(engine, program, points, 0.f, color, EPrimitive::TriangleFan);
}

}  // namespace interfacepolygons
