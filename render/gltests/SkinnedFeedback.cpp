/*
 * Runs the mesh's skinning vertex program on the card and reads the deformed positions back, so
 * that tests can look at them as numbers. A small program is built from the shared shader source
 * with one output captured, the skinning manager and the mesh set up their textures and vertex
 * buffers, and a point draw writes one position per corner into a buffer. The program is made
 * current only after that setup, because the uniforms and the draw apply to whichever program is
 * current.
 */
#include "render/gltests/SkinnedFeedback.h"

#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "render/RenderEnums.h"
#include "render/ShaderSourceProxy.h"
#include "render/gltests/RenderFixture.h"

#include <QOpenGLFunctions_3_3_Core>

#include <string>

namespace pomtest {

namespace {

// Compiles the selection variant of the mesh vertex program with its deformed position captured.
unsigned FeedbackProgram(QOpenGLFunctions_3_3_Core* gl) {
  const char* text = nullptr;
  int length = 0;
  shadersources::Get(shadersources::GPUSkinningVS).GetInfo(text, length);
  // The version directive has to come before the defines, and the defines before the source they
  // switch. The text is copied by its stated length, without relying on a terminator.
  const std::string source = std::string("#version 330\n#define GPU_SKINNING\n#define SELECTION\n") +
                             std::string(text, static_cast<size_t>(length));
  const char* strings[1] = {source.c_str()};
  const unsigned shader = gl->glCreateShader(GL_VERTEX_SHADER);
  gl->glShaderSource(shader, 1, strings, nullptr);
  gl->glCompileShader(shader);
  const unsigned program = gl->glCreateProgram();
  gl->glAttachShader(program, shader);
  const char* varyings[1] = {"vSkinnedPosition"};
  // Captured outputs take effect at link time, so they are named before glLinkProgram.
  gl->glTransformFeedbackVaryings(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
  gl->glLinkProgram(program);
  // Only marks the shader for deletion; it lives on while attached to the program.
  gl->glDeleteShader(shader);
  GLint linked = 0;
  gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // A shader that failed to compile also fails the link, so 0 covers both cases.
  return linked ? program : 0;
}

// Exposes the fixture's GL functions.
struct GLAccess : RenderFixture {
  static QOpenGLFunctions_3_3_Core* Functions() { return GL(); }
};

}  // namespace

testing::AssertionResult CaptureSkinnedCorners(CMesh& mesh, std::vector<uint32_t>& corners,
                                               std::vector<Vec4f>& positions) {
  QOpenGLFunctions_3_3_Core* gl = GLAccess::Functions();
  const unsigned program = FeedbackProgram(gl);
  if (program == 0) return testing::AssertionFailure() << "the skinning program does not link";
  CGPUSkinningManager* skinning = CGPUSkinningManager::Get();
  if (!skinning) return testing::AssertionFailure() << "no GPU skinning manager";
  skinning->ActivateRenderSelection(mesh, true, {}, EPrimitive::Triangles);
  mesh.SendVBO(EPrimitive::Triangles);
  gl->glUseProgram(program);
  gl->glUniform1i(gl->glGetUniformLocation(program, "isSkinned"), 1);
  gl->glUniform1i(gl->glGetUniformLocation(program, "numberOfBlendshapes"), 0);
  // The sampler units 2, 4, 5 and 6 must match those where the skinning manager's activation binds
  // its textures. A location of -1 is silently ignored by glUniform1i.
  gl->glUniform1i(gl->glGetUniformLocation(program, "jointTransformationMatrixArray"), 2);
  gl->glUniform1i(gl->glGetUniformLocation(program, "influenceArray"), 4);
  gl->glUniform1i(gl->glGetUniformLocation(program, "vertexIndexArray"), 5);
  gl->glUniform1i(gl->glGetUniformLocation(program, "blendshapesVertexArray"), 6);
  corners = mesh.DrawCaches().Render().CornerVertexIndices;
  const GLsizei count = static_cast<GLsizei>(corners.size());
  GLuint captured = 0;
  gl->glGenBuffers(1, &captured);
  gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, captured);
  // Each corner takes 16 bytes, four floats, matching Vec4f: 300 corners need 4,800 bytes.
  gl->glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, count * 16, nullptr, GL_STATIC_READ);
  gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured);
  gl->glEnable(GL_RASTERIZER_DISCARD);
  // Points give one record per vertex in draw order, so `positions[i]` belongs to `corners[i]`.
  // Nothing needs rasterizing, hence the discard around the draw.
  gl->glBeginTransformFeedback(GL_POINTS);
  gl->glDrawArrays(GL_POINTS, 0, count);
  gl->glEndTransformFeedback();
  gl->glDisable(GL_RASTERIZER_DISCARD);
  // Sized before the read, which copies straight into the vector's storage and waits for the draw
  // to finish.
  positions.assign(corners.size(), Vec4f(0.f));
  gl->glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, count * 16, positions.data());
  gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  gl->glDeleteBuffers(1, &captured);
  gl->glUseProgram(0);
  skinning->DeactivateRenderSelection();
  gl->glDeleteProgram(program);
  // GL keeps an error until it is asked for, so one raised before this function was called is
  // reported here too. Both output vectors are already filled by then.
  const GLenum error = gl->glGetError();
  if (error != GL_NO_ERROR) return testing::AssertionFailure() << "GL error " << error;
  return testing::AssertionSuccess();
}

}  // namespace pomtest
