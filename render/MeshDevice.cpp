/*
 * Carries out the mesh device's requests as OpenGL 3.3 calls on the function table from GLF(), and
 * holds the process-wide choice of device. An installed device takes precedence over the shared
 * OpenGL one. Vertex arrays are not deleted where they are given up: their names wait in a
 * mutex-guarded queue until a call that has a context drains it. Losing the context or installing
 * a device advances a generation counter, by which holders of names can tell that theirs are
 * stale.
 */
#include "render/MeshDevice.h"

#include "render/GLFunctions.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"

#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/type_ptr.hpp>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Starts at 1, so a holder can keep 0 for "no names made yet" until the counter wraps.
std::atomic<unsigned> sContextGeneration{1};

// The function-local static is built on first use, so it does not depend on the initialisation
// order of other statics. It holds null until a device is installed.
std::unique_ptr<CMeshDevice>& Installed() {
  static std::unique_ptr<CMeshDevice> device;
  return device;
}

class COpenGLMeshDevice : public CMeshDevice {
 public:
  unsigned CreateBuffer() override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl) return 0;
    GLuint name = 0;
    gl->glGenBuffers(1, &name);
    return name;
  }
  unsigned CreateVertexArray() override {
    // Drains the queue here because creating needs the context anyway; otherwise queued arrays
    // would wait for an explicit CollectGarbage.
    CollectGarbage();
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl) return 0;
    GLuint name = 0;
    gl->glGenVertexArrays(1, &name);
    return name;
  }
  void BindVertexArray(unsigned vertexArray) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl) return;
    gl->glBindVertexArray(vertexArray);
    // The array buffer binding is not part of a vertex array's state, so unbinding the vertex
    // array alone would leave it in place.
    if (vertexArray == 0) gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  void UploadBuffer(unsigned buffer, const void* data, size_t bytes) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl || !buffer) return;
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // With zero bytes `data` is not passed on, and the buffer is left with an empty store.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), bytes ? data : nullptr, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  void SetVertexAttribute(unsigned location, unsigned buffer, int components) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl) return;
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The call records whichever buffer is bound to GL_ARRAY_BUFFER, so the bind has to come
    // first. Stride 0 means tightly packed. The buffer stays bound afterwards, until
    // BindVertexArray(0) or another bind.
    gl->glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glEnableVertexAttribArray(location);
  }
  void DisableVertexAttribute(unsigned location) override {
    if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glDisableVertexAttribArray(location);
  }
  unsigned CreateTextureBuffer(int unit) override {
    const float zeros[4] = {0.f, 0.f, 0.f, 0.f};
    return CreateBufferTexture(unit, GL_R32F, zeros, sizeof(zeros));
  }
  void UploadTextureBuffer(unsigned buffer, int, const float* data, size_t elements,
                           size_t elementFloats) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl || !buffer) return;
    // Rounds up to a multiple of four and adds a full four when already there: 0 gives 4, 4 gives
    // 8, 5 gives 8. With 12 floats per element, 5 elements make 96 floats, of which 60 are data
    // and 36 zeros.
    const size_t padded = (elements - elements % 4 + 4) * elementFloats;
    const size_t used = elements * elementFloats;
    gl->glBindBuffer(GL_TEXTURE_BUFFER, buffer);
    // Null data only sizes the new store, whose contents are undefined until the two partial
    // writes below fill the data and then the padding.
    gl->glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(padded * sizeof(float)), nullptr,
                     GL_DYNAMIC_DRAW);
    if (used) gl->glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(used * sizeof(float)), data);
    const size_t rest = padded - used;
    if (rest) {
      // A member rather than a local, so its capacity is reused from one upload to the next.
      _zeros.assign(rest, 0.f);
      gl->glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(used * sizeof(float)),
                          static_cast<GLsizeiptr>(rest * sizeof(float)), _zeros.data());
    }
    gl->glBindBuffer(GL_TEXTURE_BUFFER, 0);
  }
  unsigned CreateIntegerTextureBuffer(int unit) override {
    const uint32_t zero = 0;
    return CreateBufferTexture(unit, GL_R32UI, &zero, sizeof(zero));
  }
  void UploadIntegerTextureBuffer(unsigned buffer, int, const uint32_t* data, size_t count) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl || !buffer) return;
    const uint32_t zero = 0;
    gl->glBindBuffer(GL_TEXTURE_BUFFER, buffer);
    // A texture buffer needs at least one texel here, so a count of 0 uploads the local zero and
    // `data` is not read.
    gl->glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>((count ? count : 1) * sizeof(uint32_t)),
                     count ? static_cast<const void*>(data) : &zero, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_TEXTURE_BUFFER, 0);
  }
  void ActiveTextureUnit(int unit) override {
    if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  }
  void SetUniform(int location, int value) override {
    if (location >= 0) GLF()->glUniform1i(location, value);
  }
  void SetUniform(int location, float value) override {
    if (location >= 0) GLF()->glUniform1f(location, value);
  }
  void SetUniform(int location, const glm::vec4& value) override {
    if (location >= 0) GLF()->glUniform4fv(location, 1, glm::value_ptr(value));
  }
  void SetUniform(int location, const glm::mat4& value) override {
    // GL_FALSE because glm already stores matrices column by column, as OpenGL expects.
    if (location >= 0) GLF()->glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
  }
  void DrawArrays(EPrimitive primitive, int first, int count) override {
    if (count <= 0) return;
    if (QOpenGLFunctions_3_3_Core* gl = GLF())
      gl->glDrawArrays(COpenGLRenderEngine::GLPrimitive(primitive), first, count);
  }
  void SetElementBuffer(unsigned buffer) override {
    // This binding is stored in the vertex array, so the right one must be bound before the call.
    if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  }
  void DrawElements(EPrimitive primitive, int first, int count) override {
    // A negative `first` would turn into a huge offset in the unsigned conversion below.
    if (count <= 0 || first < 0) return;
    // With an element buffer bound, the pointer argument is a byte offset into it: `first` = 6
    // gives 24.
    if (QOpenGLFunctions_3_3_Core* gl = GLF())
      gl->glDrawElements(COpenGLRenderEngine::GLPrimitive(primitive), count, GL_UNSIGNED_INT,
                         reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(GLuint)));
  }
  bool GetViewport(int viewport[4]) override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    // On failure the caller's array is left untouched.
    if (!gl) return false;
    GLint v[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, v);
    for (int k = 0; k < 4; ++k) viewport[k] = v[k];
    return true;
  }
  void SetPointSize(float size) override {
    if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glPointSize(size);
  }
  void SetDepthGreater(bool greater) override {
    // False selects GL_LEQUAL, not OpenGL's initial GL_LESS, so geometry drawn again at the same
    // depth still passes.
    if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glDepthFunc(greater ? GL_GREATER : GL_LEQUAL);
  }
  void QueueVertexArrayToDelete(unsigned vertexArray) override {
    if (!vertexArray) return;
    // Only the name is stored and no OpenGL call is made, which is why no context is needed on the
    // queuing thread.
    std::lock_guard<std::mutex> lock(_mutex);
    _vertexArraysToDelete.push_back(vertexArray);
  }
  // Drops the names without deleting them. A new context may hand out the same numbers, and
  // deleting the old ones later would destroy its objects.
  void ForgetQueue() {
    std::lock_guard<std::mutex> lock(_mutex);
    _vertexArraysToDelete.clear();
  }
  void CollectGarbage() override {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    // Without a context the queue is kept for a later call.
    if (!gl) return;
    std::vector<unsigned> names;
    {
      // Swapping in a narrow scope keeps the lock off the OpenGL call; names queued meanwhile wait
      // for the next collection.
      std::lock_guard<std::mutex> lock(_mutex);
      names.swap(_vertexArraysToDelete);
    }
    if (!names.empty()) gl->glDeleteVertexArrays(static_cast<GLsizei>(names.size()), names.data());
  }

 private:
  // A buffer with a texture of `format` over it, bound on texture `unit` (where the shaders read it),
  // holding `bytes` of `initial` until the first upload.
  unsigned CreateBufferTexture(int unit, GLenum format, const void* initial, size_t bytes) {
    QOpenGLFunctions_3_3_Core* gl = GLF();
    if (!gl) return 0;
    GLuint buffer = 0, texture = 0;
    // A texture binding belongs to the active unit, so the unit is chosen first. The texture is
    // left bound there; only the buffer target is released and unit 0 made active again.
    gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_TEXTURE_BUFFER, buffer);
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_BUFFER, texture);
    // Attaches the buffer object rather than its present store, so the texture follows later
    // glBufferData calls on the returned name.
    gl->glTexBuffer(GL_TEXTURE_BUFFER, format, buffer);
    gl->glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bytes), initial, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_TEXTURE_BUFFER, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    return buffer;
  }

  std::vector<float> _zeros;
  std::mutex _mutex;
  std::vector<unsigned> _vertexArraysToDelete;
};

COpenGLMeshDevice& OpenGLDevice() {
  static COpenGLMeshDevice device;
  return device;
}

}  // namespace

CMeshDevice* CMeshDevice::Get() {
  if (Installed()) return Installed().get();
  // The cast of a null engine is null too, so this covers both no engine and an engine of another
  // kind.
  if (!dynamic_cast<COpenGLRenderEngine*>(CRenderEngine::GetOrNot())) return nullptr;
  return &OpenGLDevice();
}

void CMeshDevice::ContextGone() {
  ++sContextGeneration;
  // Applies to the OpenGL device even while another one is installed.
  OpenGLDevice().ForgetQueue();
}

unsigned CMeshDevice::ContextGeneration() {
  return sContextGeneration;
}

void CMeshDevice::Install(CMeshDevice* device) {
  // Destroys the device installed before. After null, Get() falls back on the OpenGL device, and
  // the generation advances in that case as well.
  Installed().reset(device);
  // Names of the device before mean nothing to this one.
  ++sContextGeneration;
}

void CMeshDevice::QueueBuffersToDelete(const std::vector<unsigned>& buffers) {
  std::vector<unsigned> names;
  // Zeros stand for buffers that were never made: {5, 0, 7} queues two names.
  for (unsigned name : buffers)
    if (name) names.push_back(name);
  if (names.empty()) return;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->InsertBufferToDelete(static_cast<int>(names.size()), names.data());
}
