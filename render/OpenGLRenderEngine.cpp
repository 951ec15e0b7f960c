/*
 * Implements the engine's drawing on OpenGL 3.3 core. Vertices gather in a CPU-side batch until
 * Draw copies them through Stream into one shared vertex buffer, draws them and empties the batch;
 * DrawTexturedQuads uses the same stream but its own vertex array. Shape methods activate a
 * program with the current matrix, append coloured vertices, draw and deactivate. SetViewport
 * stores the frame rectangle that SetScissorRect needs for its vertical flip, so it has to run
 * first. File-level state keeps the frame clip and remembers which target's depth is still clear.
 * Buffers to be deleted are queued until a context is current.
 */
#include "render/OpenGLRenderEngine.h"

#include "render/MeshDevice.h"

#include "objectmodel/Atom.h"
#include "objectmodel/PooledStorage.h"
#include "render/FrameClip.h"
#include "render/GLFunctions.h"
#include "render/Img.h"
#include "render/OpenGLLineDrawer.h"
#include "render/OpenGLPickingContext.h"
#include "render/OpenGLShaderManager.h"
#include "render/OpenGLTextureContext.h"
#include "render/RenderHost.h"
#include "render/ShaderProgram.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// The batch storage: fixed arrays for MaxBatchVertices vertices, then overflow stores.
struct COpenGLRenderEngine::Batch {
  // Vertex n takes three floats from n * 3 here, two from n * 2 in uvs and four from n * 4 in
  // colors, so vertex 5 has its position at 15, its uv at 10 and its colour at 20.
  float positions[MaxBatchVertices * 3];
  float uvs[MaxBatchVertices * 2];
  float colors[MaxBatchVertices * 4];
  // These hold only the vertices past the fixed arrays, and grow in step: three, two and four
  // floats for each such vertex. Draw empties them with clear, which keeps their capacity for the
  // next large batch.
  std::vector<float> overflowPositions;
  std::vector<float> overflowUVs;
  std::vector<float> overflowColors;
};

namespace {

constexpr float kPi = 3.1415927f;

}  // namespace

// Needs a current context to make its OpenGL names. That context is remembered, because the
// destructor may delete the names only while the same one is current.
COpenGLRenderEngine::COpenGLRenderEngine() : _batch(std::make_unique<Batch>()) {
  if (QOpenGLFunctions_3_3_Core* gl = GLF()) {
    gl->glGenBuffers(1, &_streamBuffer);
    gl->glGenVertexArrays(1, &_vertexArray);
    _glContext = QOpenGLContext::currentContext();
  }
}

COpenGLRenderEngine::~COpenGLRenderEngine() {
  // Mesh buffers and vertex arrays go with the context: meshes make new ones in the next.
  CMeshDevice::ContextGone();
  // The OpenGL names belong to the context the engine was made in; without it current they go
  // with the context itself.
  QOpenGLFunctions_3_3_Core* gl = QOpenGLContext::currentContext() == _glContext ? GLF() : nullptr;
  // The id blocks come from the pooled storage, not from OpenGL, so they are given back even when
  // no usable context is left to delete the buffers in.
  for (const BufferGroup& group : _buffersToDelete) {
    if (gl) gl->glDeleteBuffers(group.count, group.ids);
    ss_storage_manager::Get()->GetStorage(sizeof(unsigned) * group.count)->deallocate(group.ids, 1);
  }
  _buffersToDelete.clear();
  if (gl) {
    gl->glDeleteBuffers(1, &_streamBuffer);
    gl->glDeleteVertexArrays(1, &_vertexArray);
    // The quad objects are made at the first DrawTexturedQuads call, so an engine that never drew
    // quads has none to delete.
    if (_quadArray != 0) {
      gl->glDeleteBuffers(1, &_quadIndexBuffer);
      gl->glDeleteVertexArrays(1, &_quadArray);
    }
  }
}

// Returns 0 only when there is no OpenGL; with it the result is at least 1, even if the query
// leaves or gives a smaller value.
int COpenGLRenderEngine::MaxColorTextureSamples() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl) return 0;
  GLint samples = 1;
  gl->glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &samples);
  return samples < 1 ? 1 : samples;
}

void* COpenGLRenderEngine::GetGLContext(QWidget*) {
  if (QOpenGLFunctions_3_3_Core* gl = GLF()) {
    // With GL_LEQUAL a fragment at the same depth as the stored one passes, so something drawn
    // later on the same plane covers what is there; the OpenGL default, GL_LESS, would reject it.
    gl->glDepthFunc(GL_LEQUAL);
    gl->glEnable(GL_BLEND);
  }
  return GetGLContextHandle();
}

void COpenGLRenderEngine::ReleaseGLContext(void*) {}

CShaderManager* COpenGLRenderEngine::BuildShaderManager() {
  return COpenGLShaderManager::Create(this);
}

void* COpenGLRenderEngine::GetGLContextHandle() {
  const CRenderHostInfo host = GetRenderHostInfo();
  return host.exists ? host.context : nullptr;
}

// Without OpenGL, or when a string can't be read, that part is empty and only the separating space
// remains. Both texts go into one arg call, which replaces the markers together, so a percent sign
// in the vendor's text is not taken for a marker.
QString COpenGLRenderEngine::GetHardwareInfo() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  auto text = [gl](GLenum name) {
    const GLubyte* s = gl ? gl->glGetString(name) : nullptr;
    return s ? QString::fromLatin1(reinterpret_cast<const char*>(s)) : QString();
  };
  return QStringLiteral("%1 %2").arg(text(GL_VENDOR), text(GL_RENDERER));
}

namespace {

// The target whose depth and stencil hold nothing but their cleared values: the last one cleared
// whole (no scissor) while the depth test was off, until the depth test is turned on. Depth is
// written only with the test on, and nothing draws with a stencil test or changes the clear values.
struct ClearedDepth {
  bool valid = false;
  // Framebuffer names belong to one context, so a name matches only together with its context.
  const QOpenGLContext* context = nullptr;
  GLint framebuffer = 0;
};
ClearedDepth s_clearedDepth;
bool s_depthTestOn = false;

}  // namespace

// Needed whenever a framebuffer name may come to mean another target, since the record knows
// targets only by name and context.
void ForgetClearedDepth() {
  s_clearedDepth.valid = false;
}

void COpenGLRenderEngine::Clear() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  // glClear obeys the depth mask, so with depth writes off the depth would keep its old values.
  // The mask stays on afterwards, undoing an earlier EnableDepthWrite(false).
  gl->glDepthMask(GL_TRUE);
  GLint framebuffer = 0;
  gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  const QOpenGLContext* context = QOpenGLContext::currentContext();
  // The scissor box limits glClear too, so only a clear without it covers the whole target.
  const bool whole = !gl->glIsEnabled(GL_SCISSOR_TEST);
  // A part of a target that holds its cleared values already (a view's rectangle in a frame whose
  // whole depth was cleared and not yet drawn with): clearing it again, which a software driver
  // does as a drawn rectangle over every sample, would change nothing.
  if (!whole && s_clearedDepth.valid && s_clearedDepth.context == context &&
      s_clearedDepth.framebuffer == framebuffer)
    return;
  // Nothing draws with a stencil test, so the stencil bits are cleared with the depth: a software
  // driver then writes whole depth-stencil values instead of keeping the stencil bits of each sample.
  gl->glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // A clear within a scissor box says nothing about the rest of the target and leaves the record
  // as it was. A whole clear replaces it, but counts as valid only with the depth test off, since
  // with the test on the next draw could write depth unnoticed.
  if (whole) s_clearedDepth = {!s_depthTestOn, context, framebuffer};
}

// Clears colour only, within the scissor box and the current colour mask; depth and stencil need
// the other overload.
void COpenGLRenderEngine::Clear(const RGBAi& c) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glClearColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
  gl->glClear(GL_COLOR_BUFFER_BIT);
}

// Rectangles here count from the top and include their right and bottom edges, while OpenGL counts
// from the bottom. In a frame 600 high, a rectangle from (10, 20) to (109, 69) at ratio 1 gives x
// 10, y 600 - 69 - 1 = 530, width 100 and height 50; a ratio of 2 doubles all four.
void COpenGLRenderEngine::SetViewport(const QRectangle& rect, bool scaleByPixelRatio) {
  const CRenderHostInfo host = GetRenderHostInfo();
  // The frame is the off-screen target's rectangle if one is current, else the host's window. It
  // is kept because SetScissorRect flips against the same frame.
  if (_currentContext)
    _frameRect = _currentContext->GetDrawingRect();
  else
    _frameRect = QRectangle(0, 0, host.width - 1, host.height - 1);
  const int r = scaleByPixelRatio ? host.pixelRatio : 1;
  const int frameHeight = _frameRect.bottom + 1 - _frameRect.top;
  GLF()->glViewport(rect.left * r, (frameHeight - rect.bottom - 1) * r, (rect.right - rect.left + 1) * r,
                    (rect.bottom - rect.top + 1) * r);
}

void COpenGLRenderEngine::SetColorMask(ColorMask m) {
  // Bits 0 to 3 stand for red, green, blue and alpha: mask 7 writes the colour and keeps the
  // target's alpha. The mask holds for colour clears as well.
  GLF()->glColorMask((m.mask & 1) != 0, (m.mask & 2) != 0, (m.mask & 4) != 0, (m.mask & 8) != 0);
}

// Stores the vertex with the colour current at this moment, so SetColor has to come before the
// vertices it should affect. Vertices past MaxBatchVertices go to the overflow vectors, so a batch
// has no fixed upper size.
void COpenGLRenderEngine::AddVertexAndColor(const glm::vec3& p) {
  Batch& b = *_batch;
  const unsigned n = _vertexCount;
  if (n < MaxBatchVertices) {
    std::memcpy(&b.positions[n * 3], &p[0], sizeof(float) * 3);
    std::memcpy(&b.colors[n * 4], &_actualColor, sizeof(float) * 4);
  } else {
    b.overflowPositions.insert(b.overflowPositions.end(), {p.x, p.y, p.z});
    // A placeholder pair keeps the overflow coordinates in step with the positions;
    // AddVertexAndTextureAndColor writes over it when the vertex has real ones.
    b.overflowUVs.insert(b.overflowUVs.end(), {0.f, 0.f});
    b.overflowColors.insert(b.overflowColors.end(),
                            {_actualColor.r, _actualColor.g, _actualColor.b, _actualColor.a});
  }
  ++_vertexCount;
}

void COpenGLRenderEngine::AddVertexAndTextureAndColor(const glm::vec3& p, const glm::vec2& uv) {
  _hasUV = true;
  // Taken before AddVertexAndColor raises the count, so that it still names this vertex's slot and
  // selects the same store, fixed or overflow, that the position went to.
  const unsigned n = _vertexCount;
  AddVertexAndColor(p);
  Batch& b = *_batch;
  if (n < MaxBatchVertices) {
    b.uvs[n * 2] = uv.x;
    b.uvs[n * 2 + 1] = uv.y;
  } else {
    // AddVertexAndColor has just appended a zero pair for this vertex, so the last two floats are
    // its own.
    b.overflowUVs[b.overflowUVs.size() - 2] = uv.x;
    b.overflowUVs[b.overflowUVs.size() - 1] = uv.y;
  }
}

// Writes the pieces one after the other into the shared vertex buffer and returns the byte offset
// of the first. The buffer stays bound to GL_ARRAY_BUFFER on return, which the callers need: their
// glVertexAttribPointer calls take the offset relative to whatever buffer is bound.
std::ptrdiff_t COpenGLRenderEngine::Stream(const Piece* pieces, size_t count) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindBuffer(GL_ARRAY_BUFFER, _streamBuffer);
  GLsizeiptr bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<GLsizeiptr>(pieces[i].bytes);
  // Nothing to write: the buffer is left as it is, so that a later write never starts again at the
  // front without invalidating what is there.
  if (bytes == 0) return _streamOffset;
  // The range was never written since the storage was made or last invalidated, so no issued draw
  // reads it: writing it needs no wait on the driver.
  GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
  // More than the whole storage holds: make new storage, at least twice the old size so that
  // growing batches seldom cause another allocation. Draws already issued keep the old storage.
  if (bytes > _streamCapacity) {
    _streamCapacity = std::max({bytes, 2 * _streamCapacity, InitialStreamBytes});
    gl->glBufferData(GL_ARRAY_BUFFER, _streamCapacity, nullptr, GL_STREAM_DRAW);
    _streamOffset = 0;
    ++_streamStorageCount;
  } else if (_streamOffset + bytes > _streamCapacity) {
    // Full: start again at the front, discarding the whole content. The driver keeps what draws
    // already issued read (it renames the storage if they still need it), so the map is not
    // unsynchronised; unlike new storage from glBufferData, it need not be allocated and cleared.
    access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    _streamOffset = 0;
    ++_streamStorageCount;
  }
  // For example, 168 bytes written at 0 move the next write to (0 + 168 + 15) & ~15 = 176. The
  // rounded offset may pass the end of the storage; the capacity test of the next write then
  // starts again at the front.
  const GLintptr at = _streamOffset;
  // The next draw starts on a 16-byte boundary, which every attribute's alignment divides.
  _streamOffset = (at + bytes + 15) & ~GLintptr(15);
  // Mapping can fail and return null; the loop below then sends each piece with glBufferSubData to
  // the same place, so the returned offset holds either way.
  auto* target = static_cast<char*>(gl->glMapBufferRange(GL_ARRAY_BUFFER, at, bytes, access));
  GLintptr offset = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto n = static_cast<GLsizeiptr>(pieces[i].bytes);
    // An empty vector may give a null data pointer, which must not reach memcpy even with a size
    // of zero.
    if (n == 0) continue;
    if (target)
      std::memcpy(target + offset, pieces[i].data, pieces[i].bytes);
    else
      gl->glBufferSubData(GL_ARRAY_BUFFER, at + offset, n, pieces[i].data);
    offset += n;
  }
  if (target) gl->glUnmapBuffer(GL_ARRAY_BUFFER);
  return at;
}

// The value after the switch serves only numbers outside the enumeration; the other conversions
// below end in a fallback in the same way.
unsigned COpenGLRenderEngine::GLPrimitive(EPrimitive primitive) {
  switch (primitive) {
    case EPrimitive::Points:
      return GL_POINTS;
    case EPrimitive::Lines:
      return GL_LINES;
    case EPrimitive::LineLoop:
      return GL_LINE_LOOP;
    case EPrimitive::LineStrip:
      return GL_LINE_STRIP;
    case EPrimitive::Triangles:
      return GL_TRIANGLES;
    case EPrimitive::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case EPrimitive::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

unsigned COpenGLRenderEngine::GLBlendFactor(EBlendFactor factor) {
  switch (factor) {
    case EBlendFactor::Zero:
      return GL_ZERO;
    case EBlendFactor::One:
      return GL_ONE;
    case EBlendFactor::SrcColor:
      return GL_SRC_COLOR;
    case EBlendFactor::OneMinusSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case EBlendFactor::DstColor:
      return GL_DST_COLOR;
    case EBlendFactor::OneMinusDstColor:
      return GL_ONE_MINUS_DST_COLOR;
    case EBlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case EBlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case EBlendFactor::DstAlpha:
      return GL_DST_ALPHA;
    case EBlendFactor::OneMinusDstAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case EBlendFactor::ConstantColor:
      return GL_CONSTANT_COLOR;
    case EBlendFactor::OneMinusConstantColor:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    case EBlendFactor::ConstantAlpha:
      return GL_CONSTANT_ALPHA;
    case EBlendFactor::OneMinusConstantAlpha:
      return GL_ONE_MINUS_CONSTANT_ALPHA;
  }
  return GL_ONE;
}

unsigned COpenGLRenderEngine::GLBlendOp(EBlendOp op) {
  switch (op) {
    case EBlendOp::Add:
      return GL_FUNC_ADD;
    case EBlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case EBlendOp::ReverseSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case EBlendOp::Min:
      return GL_MIN;
    case EBlendOp::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Names the channel order of the caller's pixels, not how the texture is stored; the upload
// methods choose the stored format themselves.
unsigned COpenGLRenderEngine::GLTextureFormat(ETextureFormat format) {
  switch (format) {
    case ETextureFormat::Red:
      return GL_RED;
    case ETextureFormat::RG:
      return GL_RG;
    case ETextureFormat::RGB:
      return GL_RGB;
    case ETextureFormat::BGR:
      return GL_BGR;
    case ETextureFormat::RGBA:
      return GL_RGBA;
    case ETextureFormat::BGRA:
      return GL_BGRA;
  }
  return GL_RGBA;
}

int COpenGLRenderEngine::GLTextureWrap(ETextureWrap wrap) {
  switch (wrap) {
    case ETextureWrap::Repeat:
      return GL_REPEAT;
    case ETextureWrap::MirroredRepeat:
      return GL_MIRRORED_REPEAT;
    case ETextureWrap::ClampToEdge:
      return GL_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

// Draws the gathered vertices with whatever program is active, then empties the batch. The caller
// has to activate a program first and deactivate it afterwards. With no vertices nothing is
// written or drawn, but the state is still reset.
void COpenGLRenderEngine::Draw(EPrimitive primitive) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  Batch& b = *_batch;
  // Bound before the attribute calls, because the vertex array records their pointers and enabled
  // flags.
  gl->glBindVertexArray(_vertexArray);
  // Positions, texture coordinates (when given) and colours, each attribute's fixed part followed
  // by its overflow, one after the other in the stream buffer.
  const size_t inFixed = std::min<size_t>(_vertexCount, MaxBatchVertices);
  // These sizes place the attributes and must match the order of the pieces. Six vertices without
  // texture coordinates take 72 bytes of positions, so colours start at 72; with them, 48 bytes
  // come between and colours start at 120.
  const size_t positionBytes = (inFixed * 3 + b.overflowPositions.size()) * sizeof(float);
  const size_t uvBytes = _hasUV ? (inFixed * 2 + b.overflowUVs.size()) * sizeof(float) : 0;
  // The fixed part and its overflow lie next to each other, so one attribute pointer reads across
  // the join as if they were one array.
  const Piece pieces[] = {
      {b.positions, inFixed * 3 * sizeof(float)},
      {b.overflowPositions.data(), b.overflowPositions.size() * sizeof(float)},
      {b.uvs, _hasUV ? inFixed * 2 * sizeof(float) : 0},
      {b.overflowUVs.data(), _hasUV ? b.overflowUVs.size() * sizeof(float) : 0},
      {b.colors, inFixed * 4 * sizeof(float)},
      {b.overflowColors.data(), b.overflowColors.size() * sizeof(float)},
  };
  const std::ptrdiff_t at = Stream(pieces, std::size(pieces));
  const auto offset = [at](size_t bytes) {
    return reinterpret_cast<const void*>(at + std::ptrdiff_t(bytes));
  };
  gl->glEnableVertexAttribArray(1);
  // Stride 0 means tightly packed: each attribute has its own run in the buffer, unlike the
  // interleaved corners of DrawTexturedQuads.
  gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, offset(0));
  // Without texture coordinates a program reading them gets the attribute's constant value, never
  // what an earlier draw left.
  if (_hasUV) {
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, offset(positionBytes));
  } else {
    gl->glDisableVertexAttribArray(2);
  }
  gl->glEnableVertexAttribArray(3);
  gl->glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 0, offset(positionBytes + uvBytes));
  gl->glDrawArrays(GLPrimitive(primitive), 0, static_cast<GLsizei>(_vertexCount));
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl->glBindVertexArray(0);
  // Both resets are needed: a kept count would draw these vertices again, and a kept _hasUV would
  // make the next untextured batch send old coordinates.
  _vertexCount = 0;
  _hasUV = false;
  b.overflowPositions.clear();
  b.overflowUVs.clear();
  b.overflowColors.clear();
}

// Draws with the program the caller has activated and leaves the vertex batch untouched. The input
// holds 16 floats for each quad, its corners in order around the outline.
void COpenGLRenderEngine::DrawTexturedQuads(const float* corners, size_t quadCount) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl || !corners || quadCount == 0) return;
  // Four corners of x, y, u, v: positions feed attribute 1 (z 0, as the batch gives), texture
  // coordinates attribute 2; the colour is attribute 3's constant value, the same for every corner.
  constexpr GLsizei kStride = 4 * sizeof(float);
  if (_quadArray == 0) {
    gl->glGenVertexArrays(1, &_quadArray);
    gl->glGenBuffers(1, &_quadIndexBuffer);
    gl->glBindVertexArray(_quadArray);
    // Attribute 3 stays disabled in this vertex array, and that is what makes a program read the
    // constant colour set below.
    gl->glEnableVertexAttribArray(1);
    gl->glEnableVertexAttribArray(2);
    // The index buffer binding is part of the vertex array, so it is made once and comes back
    // whenever the array is bound; the upload below depends on it.
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
  } else {
    gl->glBindVertexArray(_quadArray);
  }
  // The indices are the same for every call, so they are rebuilt only when more quads are asked
  // for than before. A first call with 10 quads makes indices for 256; a later one with 300 makes
  // 512.
  if (quadCount > _quadIndexCapacity) {
    const size_t capacity = std::max<size_t>(quadCount, std::max<size_t>(2 * _quadIndexCapacity, 256));
    std::vector<GLuint> indices(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
      const GLuint first = static_cast<GLuint>(q * 4);
      GLuint* i = &indices[q * 6];
      // Two triangles sharing the diagonal from the first corner to the third: quad 1 has corners
      // 4 to 7 and gets 4, 5, 6 and 6, 7, 4.
      i[0] = first;
      i[1] = first + 1;
      i[2] = first + 2;
      i[3] = first + 2;
      i[4] = first + 3;
      i[5] = first;
    }
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    _quadIndexCapacity = capacity;
  }
  // One quad is four corners of 16 bytes, 64 in all.
  const Piece piece{corners, quadCount * 4 * kStride};
  const std::ptrdiff_t at = Stream(&piece, 1);
  // Set again at each call because the data lands at a new offset each time. Only x and y are
  // supplied; OpenGL fills in z as 0.
  gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(at));
  gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                            reinterpret_cast<const void*>(at + std::ptrdiff_t(2 * sizeof(float))));
  // The constant attribute value is not among the 3.3 core class's entry points (it predates 3.0).
  QOpenGLContext::currentContext()->functions()->glVertexAttrib4f(3, _actualColor.r, _actualColor.g,
                                                                  _actualColor.b, _actualColor.a);
  gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_INT, nullptr);
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl->glBindVertexArray(0);
}

// A host of height 0, such as a minimised window, would divide by zero, so the ratio is then 1.
float COpenGLRenderEngine::GetScreenRatio() {
  const CRenderHostInfo host = GetRenderHostInfo();
  return host.height != 0 ? static_cast<float>(host.width) / static_cast<float>(host.height) : 1.0f;
}

// Looks in the current program only. Without one it gives -1, a location that OpenGL's uniform
// calls ignore.
int COpenGLRenderEngine::GetUniformLocation(const QString& name) {
  CShaderProgram* program = CShaderManager::_currentProgram;
  if (!program) return -1;
  return program->GetUniformLocation(CAtom(name));
}

// For callers that have activated a program themselves: the uniform goes to the program in use, so
// this comes after activation and again after a matrix change. glm stores matrices by column as
// OpenGL expects, hence no transposing.
void COpenGLRenderEngine::UploadModelViewProjection() {
  if (!CShaderManager::_currentProgram) return;
  const glm::mat4 mvp = ComputeModelViewProjectionMatrix();
  GLF()->glUniformMatrix4fv(GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                            glm::value_ptr(mvp));
}

namespace {

bool s_frameClipOn = false;
QRectangle s_frameClip;
// The clip as the window frame's scissor box, put back when an off-screen target is left.
GLint s_frameClipBox[4] = {};

// The frame clip cuts what is drawn on the window's frame, never on an off-screen target.
bool FrameClipApplies(const CRenderEngine& engine) {
  return s_frameClipOn && !engine._currentContext;
}

}  // namespace

// The order matters. The old clip is switched off first, or SetScissorRect would cut the new
// rectangle by it; the resulting box is then read back, so that ResumeFrameClip can restore it
// without knowing the frame's size.
void SetFrameClip(const QRectangle& rect) {
  s_frameClipOn = false;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->SetScissorRect(rect, false);
  s_frameClip = rect;
  s_frameClipOn = true;
  if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glGetIntegerv(GL_SCISSOR_BOX, s_frameClipBox);
}

// Lifts only the scissor test. The clip still counts as set, so HasFrameClip stays true and
// ResumeFrameClip can bring it back.
void SuspendFrameClip() {
  if (s_frameClipOn) GLF()->glDisable(GL_SCISSOR_TEST);
}

// Uses the saved box directly rather than SetScissorRect, which would flip against the current
// _frameRect, and that may still be the off-screen target's.
void ResumeFrameClip() {
  if (!s_frameClipOn) return;
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glScissor(s_frameClipBox[0], s_frameClipBox[1], s_frameClipBox[2], s_frameClipBox[3]);
  gl->glEnable(GL_SCISSOR_TEST);
}

void ClearFrameClip() {
  // Cleared first, because DisableScissorRect would otherwise put the clip back instead of lifting
  // it.
  s_frameClipOn = false;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->DisableScissorRect();
}

bool HasFrameClip() {
  return s_frameClipOn;
}

// Answers true when there is no OpenGL to ask.
bool BlendingEnabled() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  return !gl || gl->glIsEnabled(GL_BLEND);
}

// Limits drawing to the rectangle, cut by the frame clip when that applies, so a nested scissor
// never reaches outside the clip. It flips like SetViewport: with a frame bottom of 599, a
// rectangle ending at 99 starts at y 500.
void COpenGLRenderEngine::SetScissorRect(const QRectangle& asked, bool scaleByPixelRatio) {
  const QRectangle rect = FrameClipApplies(*this) ? asked.Intersected(s_frameClip) : asked;
  const int r = scaleByPixelRatio ? GetRenderHostInfo().pixelRatio : 1;
  int w = (rect.right - rect.left + 1) * r;
  int h = (rect.bottom - rect.top + 1) * r;
  // Rectangles that don't meet can give a negative size, which glScissor rejects, leaving the
  // previous box in force. A size of zero lets nothing through instead.
  if (w < 0 || h < 0) w = h = 0;
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glScissor((rect.left - _frameRect.left) * r, (_frameRect.bottom - rect.bottom) * r, w, h);
  gl->glEnable(GL_SCISSOR_TEST);
}

// On the window's frame with a clip set, the scissor falls back to the clip rather than going off,
// so callers can end their own scissor without losing it.
void COpenGLRenderEngine::DisableScissorRect() {
  if (FrameClipApplies(*this)) {
    SetScissorRect(s_frameClip, false);
    return;
  }
  GLF()->glDisable(GL_SCISSOR_TEST);
}

// Returns false, with nothing activated, when the manager or the program is missing; the shape
// methods then return before adding vertices, which would otherwise be left in the batch for the
// next draw.
bool COpenGLRenderEngine::ActivateWithMatrix(const char* name) {
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QLatin1String(name)) : nullptr;
  if (!program) return false;
  // Comes before the upload because GetUniformLocation looks in the current program and
  // glUniformMatrix4fv writes to the one in use.
  program->Activate();
  const glm::mat4 mvp = ComputeModelViewProjectionMatrix();
  GLF()->glUniformMatrix4fv(GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                            glm::value_ptr(mvp));
  return true;
}

void COpenGLRenderEngine::DeactivateCurrent() {
  if (CShaderManager::_currentProgram) CShaderManager::_currentProgram->Deactivate();
}

void COpenGLRenderEngine::AppendRect(const QRectangle& r) {
  const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
  // Right and bottom are inclusive, so the far edges lie one further: left 10 and right 19 give x
  // from 10 to 20, covering ten pixels.
  const float rr = static_cast<float>(r.right + 1), b = static_cast<float>(r.bottom + 1);
  AddVertexAndColor({l, t, 0.f});
  AddVertexAndColor({rr, t, 0.f});
  AddVertexAndColor({rr, b, 0.f});
  AddVertexAndColor({rr, b, 0.f});
  AddVertexAndColor({l, b, 0.f});
  AddVertexAndColor({l, t, 0.f});
}

void COpenGLRenderEngine::DrawRect(const QRectangle& rect, const RGBAi& color) {
  if (!ActivateWithMatrix("defaultShaderColor")) return;
  SetColor(color);
  AppendRect(rect);
  Draw(EPrimitive::Triangles);
  DeactivateCurrent();
}

// One batch of triangles for all the rectangles: a pick pass over a page of rows costs one draw
// instead of one per row. Triangles of one draw are drawn in order, so later rectangles cover
// earlier ones as separate draws would.
void COpenGLRenderEngine::DrawRects(const QRectangle* rects, const RGBAi* colors, size_t count) {
  if (count == 0 || !ActivateWithMatrix("defaultShaderColor")) return;
  for (size_t i = 0; i < count; ++i) {
    SetColor(colors[i]);
    AppendRect(rects[i]);
  }
  Draw(EPrimitive::Triangles);
  DeactivateCurrent();
}

// Draws with the caller's program if one is active and leaves it active, so that special shaders
// can be used; otherwise it activates the plain texture program and deactivates it again. The
// corners carry the current colour, which isn't set here.
void COpenGLRenderEngine::DrawRectUV(const QRectangle& rect, const glm::vec2& tl, const glm::vec2& tr,
                                     const glm::vec2& br, const glm::vec2& bl) {
  const bool own = CShaderManager::_currentProgram == nullptr;
  if (own) {
    if (!ActivateWithMatrix("defaultShaderUV")) return;
  } else {
    // The caller's program may hold the matrix of an earlier transform, so it gets the current
    // one.
    const glm::mat4 mvp = ComputeModelViewProjectionMatrix();
    GLF()->glUniformMatrix4fv(GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                              glm::value_ptr(mvp));
  }
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  AddVertexAndTextureAndColor({l, t, 0.f}, tl);
  AddVertexAndTextureAndColor({r, t, 0.f}, tr);
  AddVertexAndTextureAndColor({r, b, 0.f}, br);
  AddVertexAndTextureAndColor({r, b, 0.f}, br);
  AddVertexAndTextureAndColor({l, b, 0.f}, bl);
  AddVertexAndTextureAndColor({l, t, 0.f}, tl);
  Draw(EPrimitive::Triangles);
  if (own) DeactivateCurrent();
}

void COpenGLRenderEngine::DrawRectUV(const QRectangle& rect, float uLeft, float uRight, float vTop,
                                     float vBottom) {
  DrawRectUV(rect, {uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom});
}

void COpenGLRenderEngine::DrawVerticalGradientRect(const QRectangle& rect, const RGBAi& top,
                                                   const RGBAi& bottom, bool dither) {
  if (!ActivateWithMatrix(dither ? "DitherGradient" : "defaultShaderColor")) return;
  bool gradient = true, inverted = false;
  // May change both flags. With gradients off the whole rectangle takes the top colour; inverted
  // swaps the two ends.
  GradientOptions(gradient, inverted);
  RGBAi upper = top, lower = top;
  if (gradient) {
    upper = inverted ? bottom : top;
    lower = inverted ? top : bottom;
  }
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  AddTwoColourQuad({l, t, 0.f}, {r, t, 0.f}, upper, {r, b, 0.f}, {l, b, 0.f}, lower);
  Draw(EPrimitive::Triangles);
  DeactivateCurrent();
}

// Adds two triangles, a0 a1 b0 and b0 b1 a0, so the corners must be given in order around the
// outline. The edge a0 a1 has the first colour and b0 b1 the second, and the colours blend between
// them. The first colour stays current afterwards.
void COpenGLRenderEngine::AddTwoColourQuad(const glm::vec3& a0, const glm::vec3& a1, const RGBAi& first,
                                           const glm::vec3& b0, const glm::vec3& b1, const RGBAi& second) {
  SetColor(first);
  AddVertexAndColor(a0);
  AddVertexAndColor(a1);
  SetColor(second);
  AddVertexAndColor(b0);
  AddVertexAndColor(b0);
  AddVertexAndColor(b1);
  SetColor(first);
  AddVertexAndColor(a0);
}

void COpenGLRenderEngine::DrawHorizontalGradientRect(const QRectangle& rect, const RGBAi& left,
                                                     const RGBAi& right, bool dither) {
  if (!ActivateWithMatrix(dither ? "DitherGradient" : "defaultShaderColor")) return;
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  // The first edge is the left side from bottom to top, the second the right side from top to
  // bottom, which keeps the corners in outline order.
  AddTwoColourQuad({l, b, 0.f}, {l, t, 0.f}, left, {r, t, 0.f}, {r, b, 0.f}, right);
  Draw(EPrimitive::Triangles);
  DeactivateCurrent();
}

void COpenGLRenderEngine::DrawDiskOrCircle(bool disk, float radius, int segments, const QPoint& centre,
                                           const RGBAi& color) {
  SetColor(color);
  if (segments > 0 && ActivateWithMatrix("defaultShaderColor")) {
    const float cx = static_cast<float>(centre.x()), cy = static_cast<float>(centre.y());
    if (disk) AddVertexAndColor({cx, cy, 0.f});
    // The last step repeats the angle of the first to close the rim: 4 segments give rim points at
    // 0, 90, 180, 270 and 360 degrees, and a disk adds its centre before them.
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      AddVertexAndColor({cx + std::cos(a) * radius, cy + std::sin(a) * radius, 0.f});
    }
    Draw(EPrimitive::TriangleFan);
    DeactivateCurrent();
  }
  // Done even when nothing was drawn, so the colour is the reset one after every call.
  SetColor(_colorReset);
}

void COpenGLRenderEngine::EnableMultisample(bool on) {
  on ? GLF()->glEnable(GL_MULTISAMPLE) : GLF()->glDisable(GL_MULTISAMPLE);
}

void COpenGLRenderEngine::EnableBlend(bool on) {
  on ? GLF()->glEnable(GL_BLEND) : GLF()->glDisable(GL_BLEND);
}

void COpenGLRenderEngine::EnableDepthTest(bool on) {
  s_depthTestOn = on;
  // From here on draws may write depth, so the target no longer counts as cleared.
  if (on) s_clearedDepth.valid = false;
  on ? GLF()->glEnable(GL_DEPTH_TEST) : GLF()->glDisable(GL_DEPTH_TEST);
}

void COpenGLRenderEngine::EnableDepthWrite(bool on) {
  GLF()->glDepthMask(on ? GL_TRUE : GL_FALSE);
}

// Also switches culling on; EnableCull(false) is needed to draw both sides again.
void COpenGLRenderEngine::SetCullMode(bool front) {
  GLF()->glEnable(GL_CULL_FACE);
  GLF()->glCullFace(front ? GL_FRONT : GL_BACK);
}

void COpenGLRenderEngine::EnableCull(bool on) {
  on ? GLF()->glEnable(GL_CULL_FACE) : GLF()->glDisable(GL_CULL_FACE);
}

void COpenGLRenderEngine::SetBlendFunc(EBlendFactor srcRGB, EBlendFactor dstRGB, EBlendFactor srcAlpha,
                                       EBlendFactor dstAlpha) {
  GLF()->glBlendFuncSeparate(GLBlendFactor(srcRGB), GLBlendFactor(dstRGB), GLBlendFactor(srcAlpha),
                             GLBlendFactor(dstAlpha));
}

void COpenGLRenderEngine::SetBlendOp(EBlendOp op) {
  GLF()->glBlendEquation(GLBlendOp(op));
}

// Sets the constant that the ConstantColor and ConstantAlpha factors of SetBlendFunc refer to;
// other factors ignore it.
void COpenGLRenderEngine::SetBlendFactor(const RGBAi& c) {
  GLF()->glBlendColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
}

void COpenGLRenderEngine::ReleaseTexture(unsigned id) {
  if (id != 0) GLF()->glDeleteTextures(1, &id);
}

// An id of 0 leaves the unit's texture as it is rather than unbinding it.
void COpenGLRenderEngine::SetTexture(int unit, unsigned id) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glActiveTexture(GL_TEXTURE0 + unit);
  if (id != 0) gl->glBindTexture(GL_TEXTURE_2D, id);
  // The methods that create or adjust textures bind on the active unit, so going back to unit 0
  // keeps them from replacing a texture set on another one.
  gl->glActiveTexture(GL_TEXTURE0);
}

unsigned COpenGLRenderEngine::CreateTextureFromFile(const QString& path, bool mipmaps) {
  CImg image;
  if (!image.LoadImage(path)) return 0;
  return CreateTextureFromImg(image, mipmaps);
}

// Returns 0 for an empty image. Otherwise the caller owns the new texture and frees it with
// ReleaseTexture; it is also left bound on the active unit.
unsigned COpenGLRenderEngine::CreateTextureFromImg(const CImg& image, bool mipmaps) {
  const unsigned width = image.GetWidth(), height = image.GetHeight();
  const unsigned char* bits = image.GetBitmapPtr();
  if (width == 0 || height == 0 || !bits) return 0;
  // Pixels in red, green, blue(, alpha) byte order, rows top first and tightly packed.
  std::vector<unsigned char> rgba;
  const bool alpha = image.ToRGBOrRGBA(rgba);
  QOpenGLFunctions_3_3_Core* gl = GLF();
  GLuint id = 0;
  gl->glGenTextures(1, &id);
  gl->glBindTexture(GL_TEXTURE_2D, id);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows have no padding. An RGB image 3 pixels wide has 9 bytes a row, but the default alignment
  // of 4 would step 12 and skew the picture; the default is put back after the upload.
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLenum format = alpha ? GL_RGBA : GL_RGB;
  gl->glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, static_cast<GLsizei>(width),
                   static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, rgba.data());
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // After the upload, since the smaller levels are computed from level 0. The mipmap filter chosen
  // above needs them: without all levels the texture would be incomplete.
  if (mipmaps) gl->glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

unsigned COpenGLRenderEngine::TexImage2D(unsigned width, unsigned height, ETextureFormat textureFormat,
                                         const void* pixels) {
  const GLenum format = GLTextureFormat(textureFormat);
  QOpenGLFunctions_3_3_Core* gl = GLF();
  GLuint id = 0;
  gl->glGenTextures(1, &id);
  gl->glBindTexture(GL_TEXTURE_2D, id);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // One level of RGBA8 storage, the image given in its own byte order.
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (format == GL_RED) {
    // One coverage channel (glyphs, stamps): read as white with that alpha, so the texture programs
    // tint it with the current colour as they tint RGBA images.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    gl->glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                   format, GL_UNSIGNED_BYTE, nullptr);
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                      format, GL_UNSIGNED_BYTE, pixels);
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return id;
}

unsigned COpenGLRenderEngine::TexMipmaps2D(unsigned width, unsigned height, unsigned char components,
                                           ETextureFormat textureFormat, const void* pixels) {
  const GLenum format = GLTextureFormat(textureFormat);
  // Indexed by the number of components: 0 and 1 give one channel, 2 two, 3 three, and 4 or more
  // four.
  static const GLint sized[] = {GL_R8, GL_R8, GL_RG8, GL_RGB8, GL_RGBA8};
  QOpenGLFunctions_3_3_Core* gl = GLF();
  GLuint id = 0;
  gl->glGenTextures(1, &id);
  gl->glBindTexture(GL_TEXTURE_2D, id);
  // This filter reads level 0 only; the levels generated below come into use once
  // SetTextureFilterMode picks a mipmap filter.
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl->glTexImage2D(GL_TEXTURE_2D, 0, sized[components > 4 ? 4 : components], static_cast<GLsizei>(width),
                   static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, pixels);
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl->glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

void COpenGLRenderEngine::SetTextureAddress(unsigned id, ETextureWrap wrapS, ETextureWrap wrapT) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindTexture(GL_TEXTURE_2D, id);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLTextureWrap(wrapS));
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLTextureWrap(wrapT));
}

// The caller states whether the texture has mipmaps, because a mipmap filter on one lacking its
// levels makes it incomplete. Magnifying never uses the smaller levels, so that filter is just
// linear or nearest.
void COpenGLRenderEngine::SetTextureFilterMode(unsigned id, bool mipmapped, TextureFilterMode mode) {
  GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
  if (mipmapped) {
    minFilter = mode == FilterLinear         ? GL_LINEAR_MIPMAP_NEAREST
                : mode == FilterMipmapLinear ? GL_LINEAR_MIPMAP_LINEAR
                                             : GL_NEAREST_MIPMAP_NEAREST;
    magFilter = (mode == FilterLinear || mode == FilterMipmapLinear) ? GL_LINEAR : GL_NEAREST;
  } else if (mode == FilterLinear) {
    minFilter = magFilter = GL_LINEAR;
  }
  QOpenGLFunctions_3_3_Core* gl = GLF();
  gl->glBindTexture(GL_TEXTURE_2D, id);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// The caller owns the drawer and should delete it as soon as its lines are drawn, since the world
// stays shifted until then.
CLineDrawer* COpenGLRenderEngine::GetLineDrawer() {
  return new COpenGLLineDrawer(this);
}

CTextureContext* COpenGLRenderEngine::BuildTextureContext(const QRectangle& rect, unsigned channels,
                                                          unsigned char flags) {
  return new COpenGLTextureContext(this, rect, channels, flags);
}

CPickingContext* COpenGLRenderEngine::BuildPickingContext(const QRectangle& rect) {
  return new COpenGLPickingContext(this, rect);
}

// Queues buffer names for deletion, so it can be called with no context current. The ids are
// copied, and the caller may free its own array at once.
void COpenGLRenderEngine::InsertBufferToDelete(int count, const unsigned* ids) {
  if (count <= 0 || !ids) return;
  auto* block =
      static_cast<unsigned*>(ss_storage_manager::Get()->GetStorage(sizeof(unsigned) * count)->allocate_one());
  std::memcpy(block, ids, sizeof(unsigned) * count);
  _buffersToDelete.push_back({count, block});
}

// Deletes the queued buffers. Each id block goes back to the storage for the size it was allocated
// with, count times the size of an id, so a group's count must not change while it waits.
void COpenGLRenderEngine::GarbageCollection() {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!gl) return;  // kept until a context is current
  for (const BufferGroup& group : _buffersToDelete) {
    gl->glDeleteBuffers(group.count, group.ids);
    ss_storage_manager::Get()->GetStorage(sizeof(unsigned) * group.count)->deallocate(group.ids, 1);
  }
  _buffersToDelete.clear();
}
