/*
 * Sets one uniform by program and uniform name, bracketing the write with activation and
 * deactivation of the program.
 */
#include "render/ProgramUniform.h"

#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>

#include <QString>

namespace {

// Activates `program`, hands `set` the uniform's location when the program has it, deactivates.
template <class Set>
void WithUniform(const QString& program, const QString& uniform, Set&& set) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* shader = manager ? manager->GetProgram(program) : nullptr;
  if (!shader) return;
  shader->Activate();
  // The query names no program, so it depends on the activation above, as does the glUniform call
  // made by `set`. A negative location means the uniform was not found, and `set` is skipped.
  const int location = engine->GetUniformLocation(uniform);
  if (location >= 0) set(location);
  shader->Deactivate();
}

}  // namespace

void SetProgramUniform(const QString& program, const QString& uniform, float value) {
  WithUniform(program, uniform, [value](int location) { GLF()->glUniform1f(location, value); });
}

void SetProgramUniform4(const QString& program, const QString& uniform, const float (&value)[4]) {
  // Capturing the array by reference is enough because WithUniform runs the lambda before it
  // returns.
  WithUniform(program, uniform, [&value](int location) { GLF()->glUniform4fv(location, 1, value); });
}
