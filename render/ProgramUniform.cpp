#include "render/ProgramUniform.h"

#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>

#include <QString>

void SetProgramUniform(const QString& program, const QString& uniform, float value) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* shader = manager ? manager->GetProgram(program) : nullptr;
  if (!shader) return;
  shader->Activate();
  const int location = engine->GetUniformLocation(uniform);
  if (location >= 0) GLF()->glUniform1f(location, value);
  shader->Deactivate();
}
