#include "render/JointDrawer.h"

#include "render/GLFunctions.h"
#include "render/JointDrawPlan.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <glm/gtc/type_ptr.hpp>

namespace {

void SetMatrixUniform(CRenderEngine* engine) {
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  GLF()->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                            GL_FALSE, glm::value_ptr(mvp));
}

}  // namespace

void CJointDrawer::Draw(const jointdraw::Plan& plan) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  CShaderManager* manager = engine && gl ? CShaderManager::Get() : nullptr;
  if (!manager) return;
  const std::deque<glm::mat4> saved = engine->GetModelViewMatrixDeque();
  bool thickLines = false;
  for (const jointdraw::Batch& batch : plan.batches) {
    if (batch.depthTest >= 0) engine->EnableDepthTest(batch.depthTest != 0);
    if (batch.cull >= 0) engine->EnableCull(batch.cull != 0);
    const bool thick = batch.program == jointdraw::ThickLines;
    CShaderProgram* program =
        manager->GetProgram(thick ? CShaderManager::LineToTriangle : CShaderManager::DefaultShaderColor);
    if (!program || batch.vertices.empty()) continue;
    thickLines = thickLines || thick;
    CRenderEngine::_actualLineWidth = batch.lineWidth;
    engine->SetModelViewMatrixDeque({batch.modelView});
    program->Activate();
    SetMatrixUniform(engine);
    if (thick) {
      gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("ratio")), engine->GetScreenRatio());
      gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("width")), CRenderEngine::_actualLineWidth);
    }
    for (const jointdraw::Vertex& vertex : batch.vertices) {
      engine->SetColor(vertex.color);
      engine->AddVertexAndColor(vertex.position);
    }
    engine->Draw(batch.mode);
    program->Deactivate();
  }
  engine->SetModelViewMatrixDeque(saved);
  if (plan.finalDepthTest >= 0) engine->EnableDepthTest(plan.finalDepthTest != 0);
  if (plan.finalCull >= 0) engine->EnableCull(plan.finalCull != 0);
  if (thickLines) CRenderEngine::_actualLineWidth = 1.f;
  engine->SetColor(CRenderEngine::_colorReset);
}

void CJointDrawer::DrawShape(unsigned mode, const std::vector<glm::vec3>& points) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !GLF() || !CShaderManager::_currentProgram || points.empty()) return;
  SetMatrixUniform(engine);
  for (const glm::vec3& point : points) engine->AddVertexAndColor(point);
  engine->Draw(mode);
}
