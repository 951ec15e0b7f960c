/*
 * Plans given to Draw are gathered in one shared list, which Flush uploads into the current
 * context's buffer and draws group by group. While a Pass object is alive Draw only gathers, and
 * the end of the outermost Pass flushes; outside a pass every Draw flushes at once. The pass state
 * and the streams are static and unlocked, so all calls belong on one thread. DrawShape bypasses
 * the list and draws immediately with the program already active.
 */
#include "render/JointDrawer.h"

#include "objectmodel/Atom.h"
#include "render/GLFunctions.h"
#include "render/JointDrawList.h"
#include "render/JointDrawPlan.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

static_assert(sizeof(jointdraw::Vertex) == 16,
              "joint vertices are uploaded as 12 bytes of position and 4 of colour");
static_assert(offsetof(jointdraw::Vertex, color) == 12, "joint vertex colour follows the position");

// Attribute locations of the joint programs.
constexpr GLuint PositionAttribute = 1;
constexpr GLuint ColorAttribute = 3;
// The first size of a vertex buffer: a few hundred joints in one pass without growing.
constexpr GLsizeiptr InitialBufferBytes = 1 << 22;

// The vertex array and the vertex buffer of one context. The buffer is written as a ring: every
// pass writes its vertices and indices behind those of the last, unsynchronised, and the storage
// is orphaned (and grown when a pass needs more than all of it) only when the ring is full, so
// that draws still pending on the old storage keep it while the new one is filled.
struct Stream {
  QOpenGLContext* context = nullptr;
  GLuint vertexArray = 0;
  GLuint buffer = 0;
  // Starting at zero makes the first upload allocate the storage.
  GLsizeiptr capacity = 0;
  GLsizeiptr offset = 0;
};

std::vector<Stream>& Streams() {
  static std::vector<Stream> streams;
  return streams;
}

// The stream of the current context, made on first use; its names are deleted when the context
// is destroyed while current, and otherwise go with the context.
Stream* CurrentStream(QOpenGLFunctions_3_3_Core* gl) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return nullptr;
  std::vector<Stream>& streams = Streams();
  for (Stream& stream : streams)
    if (stream.context == context) return &stream;
  Stream stream;
  stream.context = context;
  gl->glGenVertexArrays(1, &stream.vertexArray);
  gl->glGenBuffers(1, &stream.buffer);
  // The handler captures the context, not a pointer to its stream, because the vector may move its
  // elements as contexts come and go.
  QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [context] {
    std::vector<Stream>& all = Streams();
    for (auto it = all.begin(); it != all.end(); ++it) {
      if (it->context != context) continue;
      // Object names belong to a context, so deleting them while another is current would hit that
      // one's objects.
      if (QOpenGLContext::currentContext() == context) {
        if (QOpenGLFunctions_3_3_Core* f = GLF()) {
          f->glDeleteBuffers(1, &it->buffer);
          f->glDeleteVertexArrays(1, &it->vertexArray);
        }
      }
      // Erasing the entry also prevents a later context at the same address from matching stale
      // names. The iterator is invalid from here on, hence the immediate return.
      all.erase(it);
      return;
    }
  });
  streams.push_back(stream);
  // The pointer holds only until a stream is added or removed, so callers fetch it anew for each
  // flush.
  return &streams.back();
}

// 100 becomes 112 and 96 stays 96. Starting each upload at a multiple of 16 keeps the floats and
// the 32-bit indices aligned.
GLsizeiptr RoundUp(GLsizeiptr bytes) {
  return (bytes + 15) & ~GLsizeiptr(15);
}

// Writes the groups' vertices, then their indices, into the stream's buffer (bound to
// GL_ARRAY_BUFFER); returns the offset written at.
GLsizeiptr Upload(QOpenGLFunctions_3_3_Core* gl, Stream& stream, const jointdraw::DrawList& list,
                  GLsizeiptr vertexBytes, GLsizeiptr bytes) {
  // Growth at least doubles: after the initial 4 MiB, a pass needing 5 MiB gets max(5, 8, 4) = 8
  // MiB. The new storage is empty, so writing restarts at zero.
  if (bytes > stream.capacity) {
    stream.capacity = std::max({bytes, 2 * stream.capacity, InitialBufferBytes});
    gl->glBufferData(GL_ARRAY_BUFFER, stream.capacity, nullptr, GL_STREAM_DRAW);
    stream.offset = 0;
  } else if (stream.offset + bytes > stream.capacity) {
    // Respecifying the buffer at the same size with no data detaches the old storage, which lets
    // the range be written without waiting for the GPU.
    gl->glBufferData(GL_ARRAY_BUFFER, stream.capacity, nullptr, GL_STREAM_DRAW);
    stream.offset = 0;
  }
  const GLsizeiptr at = stream.offset;
  // Rounding may carry the offset slightly past the capacity; the check above then orphans the
  // storage on the next upload.
  stream.offset = RoundUp(at + bytes);
  // Unsynchronised mapping relies on the range not having been written since the storage was last
  // replaced; otherwise it could overwrite data a pending draw still reads. The length must not be
  // zero, which the caller ensures by uploading only when there are vertices.
  auto* target = static_cast<char*>(
      gl->glMapBufferRange(GL_ARRAY_BUFFER, at, bytes,
                           GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
  GLsizeiptr vertexAt = 0;
  GLsizeiptr indexAt = vertexBytes;
  for (const jointdraw::DrawGroup& group : list) {
    const auto v = static_cast<GLsizeiptr>(group.vertices.size() * sizeof(jointdraw::Vertex));
    const auto i = static_cast<GLsizeiptr>(group.indices.size() * sizeof(uint32_t));
    // If mapping fails the pointer is null, and the same bytes go to the same offsets through
    // glBufferSubData.
    if (target) {
      if (v) std::memcpy(target + vertexAt, group.vertices.data(), static_cast<size_t>(v));
      if (i) std::memcpy(target + indexAt, group.indices.data(), static_cast<size_t>(i));
    } else {
      if (v) gl->glBufferSubData(GL_ARRAY_BUFFER, at + vertexAt, v, group.vertices.data());
      if (i) gl->glBufferSubData(GL_ARRAY_BUFFER, at + indexAt, i, group.indices.data());
    }
    // Flush walks the groups in this same order with the same sizes to find their data again, so
    // the two loops must stay in step.
    vertexAt += v;
    indexAt += i;
  }
  if (target) gl->glUnmapBuffer(GL_ARRAY_BUFFER);
  return at;
}

// The program has to be active already, since glUniform1f writes to the one in use.
void SetUniform(CShaderProgram* program, const CAtom& name, float value) {
  GLF()->glUniform1f(program->GetUniformLocation(name), value);
}

// Draws the gathered groups and empties the list.
void Flush(jointdraw::DrawList& list) {
  // A pass without joints touches neither the shader manager nor the context.
  if (list.Empty()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  CShaderManager* manager = engine && gl ? CShaderManager::Get() : nullptr;
  Stream* stream = manager ? CurrentStream(gl) : nullptr;
  // The list is emptied even though nothing can be drawn; otherwise its batches would pile up and
  // appear in a later pass.
  if (!stream) {
    list.Clear();
    return;
  }
  const auto vertexBytes = static_cast<GLsizeiptr>(list.VertexCount() * sizeof(jointdraw::Vertex));
  const auto indexBytes = static_cast<GLsizeiptr>(list.IndexCount() * sizeof(uint32_t));
  // A list may hold nothing but final render states, in which case the upload is skipped and only
  // the states below are applied.
  if (vertexBytes > 0) {
    // The vertex array is bound first because it records the element buffer binding; bound
    // earlier, the index buffer would be attached to some other vertex array.
    gl->glBindVertexArray(stream->vertexArray);
    gl->glBindBuffer(GL_ARRAY_BUFFER, stream->buffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream->buffer);
    const GLsizeiptr at = Upload(gl, *stream, list, vertexBytes, vertexBytes + indexBytes);
    gl->glEnableVertexAttribArray(PositionAttribute);
    gl->glEnableVertexAttribArray(ColorAttribute);
    GLsizeiptr vertexAt = at;
    GLsizeiptr indexAt = at + vertexBytes;
    for (const jointdraw::DrawGroup& group : list) {
      const bool thick = group.program == jointdraw::ThickLines;
      CShaderProgram* program =
          manager->GetProgram(thick ? CShaderManager::LineToTriangle : CShaderManager::DefaultShaderColor);
      // A group that is skipped still advances both offsets below, so the groups after it read
      // their own data.
      if (program && !group.indices.empty()) {
        if (group.depthTest >= 0) engine->EnableDepthTest(group.depthTest != 0);
        if (group.cull >= 0) engine->EnableCull(group.cull != 0);
        CRenderEngine::_actualLineWidth = group.lineWidth;
        program->Activate();
        gl->glUniformMatrix4fv(program->GetUniformLocation(CAtom("modelViewProjectionMatrix")), 1, GL_FALSE,
                               glm::value_ptr(group.matrix));
        if (thick) {
          SetUniform(program, CAtom("ratio"), engine->GetScreenRatio());
          SetUniform(program, CAtom("width"), group.lineWidth);
        }
        const auto stride = static_cast<GLsizei>(sizeof(jointdraw::Vertex));
        // The attributes are pointed at this group's first vertex because its indices count from
        // zero within the group.
        gl->glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(vertexAt));
        // The colour bytes are normalised, so 255 reaches the shader as 1.0.
        gl->glVertexAttribPointer(
            ColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
            reinterpret_cast<const void*>(vertexAt + offsetof(jointdraw::Vertex, color)));
        gl->glDrawElements(group.mode, static_cast<GLsizei>(group.indices.size()), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(indexAt));
        program->Deactivate();
      }
      // A group of 4 vertices and 6 indices advances these by 64 and 24 bytes.
      vertexAt += static_cast<GLsizeiptr>(group.vertices.size() * sizeof(jointdraw::Vertex));
      indexAt += static_cast<GLsizeiptr>(group.indices.size() * sizeof(uint32_t));
    }
    // Unbinding the vertex array first leaves its element buffer attachment intact for the next
    // flush.
    gl->glBindVertexArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Applied after the last group, since the groups set these same states themselves.
  if (list.FinalDepthTest() >= 0) engine->EnableDepthTest(list.FinalDepthTest() != 0);
  if (list.FinalCull() >= 0) engine->EnableCull(list.FinalCull() != 0);
  if (list.HasThickLines()) CRenderEngine::_actualLineWidth = 1.f;
  engine->SetColor(CRenderEngine::_colorReset);
  list.Clear();
}

// `depth` counts nested passes and `number` identifies the current outermost one.
struct PassState {
  int depth = 0;
  unsigned number = 0;
  jointdraw::DrawList list;
};

PassState& State() {
  static PassState state;
  return state;
}

void SetMatrixUniform(CRenderEngine* engine) {
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  GLF()->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                            GL_FALSE, glm::value_ptr(mvp));
}

}  // namespace

CJointDrawer::Pass::Pass() {
  PassState& state = State();
  // Only the outermost pass takes a new number. When the counter wraps to 0 it moves on to 1,
  // because PassNumber returns 0 to mean that no pass is open.
  if (state.depth++ == 0 && ++state.number == 0) state.number = 1;
}

CJointDrawer::Pass::~Pass() {
  PassState& state = State();
  // Inner passes only lower the depth, so their joints are drawn together with those of the outer
  // pass.
  if (--state.depth == 0) Flush(state.list);
}

unsigned CJointDrawer::PassNumber() {
  const PassState& state = State();
  return state.depth > 0 ? state.number : 0;
}

void CJointDrawer::Draw(const jointdraw::Plan& plan) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!engine || !gl || !CShaderManager::Get()) return;
  int viewport[4] = {0, 0, 0, 0};
  gl->glGetIntegerv(GL_VIEWPORT, viewport);
  PassState& state = State();
  // The projection and viewport are read now, not at the flush, so a plan keeps the view it was
  // issued under even if the caller changes it before the pass ends.
  state.list.Append(plan, engine->GetProjectionMatrix(), viewport);
  if (state.depth == 0) Flush(state.list);
}

namespace {

// The engine's primitive for a batch mode of the joint plan.
EPrimitive PrimitiveOf(unsigned mode) {
  switch (mode) {
    case jointdraw::Lines:
      return EPrimitive::Lines;
    case jointdraw::LineLoop:
      return EPrimitive::LineLoop;
    case jointdraw::LineStrip:
      return EPrimitive::LineStrip;
    case jointdraw::TriangleStrip:
      return EPrimitive::TriangleStrip;
    case jointdraw::TriangleFan:
      return EPrimitive::TriangleFan;
    // Values outside the plan's modes fall back to plain triangles.
    default:
      return EPrimitive::Triangles;
  }
}

}  // namespace

void CJointDrawer::DrawShape(unsigned mode, const std::vector<glm::vec3>& points) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The caller must have activated a program and set the colour, as neither happens here. The
  // vertices go through the engine's current matrices, so this draw is independent of any open
  // pass.
  if (!engine || !GLF() || !CShaderManager::_currentProgram || points.empty()) return;
  SetMatrixUniform(engine);
  for (const glm::vec3& point : points) engine->AddVertexAndColor(point);
  engine->Draw(PrimitiveOf(mode));
}
