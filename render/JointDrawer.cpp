#include "render/JointDrawer.h"

#include "render/GLFunctions.h"
#include "render/JointDrawPlan.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

void SetMatrixUniform(CRenderEngine* engine) {
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  GLF()->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                            GL_FALSE, glm::value_ptr(mvp));
}

// The wide-line program sizes its lines from the matrix it is given, which must map pixels: thick
// lines are projected here into the pixels of the current viewport (depth kept) and drawn through
// a pixel projection. False, leaving `pixels` incomplete, when a point lies behind the eye.
bool ToViewportPixels(const glm::mat4& projection, const glm::mat4& modelView, const int viewport[4],
                      const std::vector<jointdraw::Vertex>& vertices, std::vector<glm::vec3>& pixels) {
  const glm::mat4 mvp = projection * modelView;
  pixels.clear();
  for (const jointdraw::Vertex& vertex : vertices) {
    const glm::vec4 clip = mvp * glm::vec4(vertex.position, 1.f);
    if (!(clip.w > 1e-6f)) return false;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // The pixel projection maps z to -z: the point keeps its depth.
    pixels.emplace_back((ndc.x + 1.f) * 0.5f * float(viewport[2]), (1.f - ndc.y) * 0.5f * float(viewport[3]),
                        -ndc.z);
  }
  return true;
}

}  // namespace

void CJointDrawer::Draw(const jointdraw::Plan& plan) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  CShaderManager* manager = engine && gl ? CShaderManager::Get() : nullptr;
  if (!manager) return;
  const std::deque<glm::mat4> saved = engine->GetModelViewMatrixDeque();
  const glm::mat4 projection = engine->GetProjectionMatrix();
  int viewport[4] = {0, 0, 0, 0};
  gl->glGetIntegerv(GL_VIEWPORT, viewport);
  const glm::mat4 pixelProjection = glm::ortho(0.f, float(viewport[2]), float(viewport[3]), 0.f, -1.f, 1.f);
  std::vector<glm::vec3> pixels;
  bool thickLines = false;
  for (const jointdraw::Batch& batch : plan.batches) {
    if (batch.depthTest >= 0) engine->EnableDepthTest(batch.depthTest != 0);
    if (batch.cull >= 0) engine->EnableCull(batch.cull != 0);
    const bool thick = batch.program == jointdraw::ThickLines;
    CShaderProgram* program =
        manager->GetProgram(thick ? CShaderManager::LineToTriangle : CShaderManager::DefaultShaderColor);
    if (!program || batch.vertices.empty()) continue;
    if (thick && !ToViewportPixels(projection, batch.modelView, viewport, batch.vertices, pixels)) continue;
    thickLines = thickLines || thick;
    CRenderEngine::_actualLineWidth = batch.lineWidth;
    engine->SetModelViewMatrixDeque({thick ? glm::mat4(1.f) : batch.modelView});
    engine->SetProjectionMatrix(thick ? pixelProjection : projection);
    program->Activate();
    SetMatrixUniform(engine);
    if (thick) {
      gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("ratio")), engine->GetScreenRatio());
      gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("width")), CRenderEngine::_actualLineWidth);
    }
    for (size_t i = 0; i < batch.vertices.size(); ++i) {
      engine->SetColor(batch.vertices[i].color);
      engine->AddVertexAndColor(thick ? pixels[i] : batch.vertices[i].position);
    }
    engine->Draw(batch.mode);
    program->Deactivate();
  }
  engine->SetModelViewMatrixDeque(saved);
  engine->SetProjectionMatrix(projection);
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
