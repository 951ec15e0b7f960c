#pragma once

#include "render/RenderEngine.h"

#include <cstddef>
#include <memory>
#include <vector>

// The OpenGL 3.3 core render engine. It emulates immediate-mode drawing: vertices are appended to
// arrays held inside the engine and Draw(mode) streams them into the engine's stream buffer
// (attribute locations 1 position, 2 texture coordinates, 3 colour) and issues one glDrawArrays.
//
// The stream buffer is one vertex buffer written front to back, each draw's data in a range that no
// draw since the buffer was last started afresh has used. When a draw does not fit in what is left,
// writing starts again at the front with the whole content invalidated (the driver keeps the old
// content for draws that still read it); the buffer grows only for a draw larger than all of it. A
// draw therefore costs a copy of its vertices, not fresh storage that the driver allocates and clears.
class COpenGLRenderEngine : public CRenderEngine {
 public:
  static constexpr unsigned MaxBatchVertices = 500000;

  COpenGLRenderEngine();
  ~COpenGLRenderEngine() override;

  // GL_MAX_COLOR_TEXTURE_SAMPLES of the current context; 0 (no known limit) when none is current.
  static int MaxColorTextureSamples();
  // The GL values of the engine's enums.
  static unsigned GLPrimitive(EPrimitive primitive);
  static unsigned GLBlendFactor(EBlendFactor factor);
  static unsigned GLBlendOp(EBlendOp op);
  static unsigned GLTextureFormat(ETextureFormat format);
  static int GLTextureWrap(ETextureWrap wrap);

  void* GetGLContext(QWidget* widget) override;
  void ReleaseGLContext(void* context) override;
  CShaderManager* BuildShaderManager() override;
  void* GetGLContextHandle() override;
  QString GetHardwareInfo() override;
  void Clear() override;
  void Clear(const RGBAi& color) override;
  void SetViewport(const QRectangle& rect, bool scaleByPixelRatio) override;
  void SetColorMask(ColorMask mask) override;
  void AddVertexAndColor(const glm::vec3& p) override;
  void AddVertexAndTextureAndColor(const glm::vec3& p, const glm::vec2& uv) override;
  void Draw(EPrimitive primitive) override;
  void DrawTexturedQuads(const float* corners, size_t quadCount) override;
  float GetScreenRatio() override;
  int GetUniformLocation(const QString& name) override;
  void UploadModelViewProjection() override;
  void SetScissorRect(const QRectangle& rect, bool scaleByPixelRatio) override;
  void DisableScissorRect() override;
  void DrawRectUV(const QRectangle& rect, const glm::vec2& tl, const glm::vec2& tr, const glm::vec2& br,
                  const glm::vec2& bl) override;
  void DrawRectUV(const QRectangle& rect, float uLeft, float uRight, float vTop, float vBottom) override;
  void DrawRect(const QRectangle& rect, const RGBAi& color) override;
  void DrawRects(const QRectangle* rects, const RGBAi* colors, size_t count) override;
  void DrawVerticalGradientRect(const QRectangle& rect, const RGBAi& top, const RGBAi& bottom,
                                bool dither) override;
  void DrawHorizontalGradientRect(const QRectangle& rect, const RGBAi& left, const RGBAi& right,
                                  bool dither) override;
  void DrawDiskOrCircle(bool disk, float radius, int segments, const QPoint& centre,
                        const RGBAi& color) override;
  void EnableMultisample(bool on) override;
  void EnableBlend(bool on) override;
  void EnableDepthTest(bool on) override;
  void EnableDepthWrite(bool on) override;
  void SetCullMode(bool front) override;
  void EnableCull(bool on) override;
  using CRenderEngine::SetBlendFunc;
  void SetBlendFunc(EBlendFactor srcRGB, EBlendFactor dstRGB, EBlendFactor srcAlpha,
                    EBlendFactor dstAlpha) override;
  void SetBlendOp(EBlendOp op) override;
  void SetBlendFactor(const RGBAi& color) override;
  void ReleaseTexture(unsigned id) override;
  void SetTexture(int unit, unsigned id) override;
  unsigned CreateTextureFromFile(const QString& path, bool mipmaps) override;
  unsigned CreateTextureFromImg(const CImg& image, bool mipmaps) override;
  unsigned TexImage2D(unsigned width, unsigned height, ETextureFormat format, const void* pixels) override;
  unsigned TexMipmaps2D(unsigned width, unsigned height, unsigned char components, ETextureFormat format,
                        const void* pixels) override;
  void SetTextureAddress(unsigned id, ETextureWrap wrapS, ETextureWrap wrapT) override;
  void SetTextureFilterMode(unsigned id, bool mipmapped, TextureFilterMode mode) override;
  CLineDrawer* GetLineDrawer() override;
  CTextureContext* BuildTextureContext(const QRectangle& rect, unsigned channels,
                                       unsigned char flags) override;
  CPickingContext* BuildPickingContext(const QRectangle& rect) override;
  void InsertBufferToDelete(int count, const unsigned* ids) override;
  void GarbageCollection() override;

  // Batch inspection, for checks.
  unsigned GetVertexCount() const { return _vertexCount; }
  bool HasUV() const { return _hasUV; }
  size_t GetQueuedBufferGroups() const { return _buffersToDelete.size(); }
  // How many times the stream buffer was given storage or started afresh (first use, growth, a draw
  // that did not fit in what was left), and its size in bytes.
  unsigned GetStreamStorageCount() const { return _streamStorageCount; }
  size_t GetStreamCapacity() const { return static_cast<size_t>(_streamCapacity); }
  // The size the stream buffer starts at.
  static constexpr std::ptrdiff_t InitialStreamBytes = std::ptrdiff_t(1) << 22;
  // The frame of the current target, set by SetViewport and the targets' BeginDraw.
  QRectangle _frameRect{0, 0, -1, -1};

 private:
  // Two triangles of a quad whose edge a0-a1 has colour `first` and edge b0-b1 colour `second`;
  // the batch interpolates between them (gradients).
  void AddTwoColourQuad(const glm::vec3& a0, const glm::vec3& a1, const RGBAi& first, const glm::vec3& b0,
                        const glm::vec3& b1, const RGBAi& second);
  struct BufferGroup {
    int count;
    unsigned* ids;
  };
  struct Batch;

  // A run of bytes to copy into the stream buffer.
  struct Piece {
    const void* data;
    size_t bytes;
  };
  // Copies `pieces` one after the other into the stream buffer (left bound to GL_ARRAY_BUFFER) and
  // returns the offset of the first; piece i + 1 starts where piece i ends.
  std::ptrdiff_t Stream(const Piece* pieces, size_t count);
  void AppendRect(const QRectangle& rect);
  // Activates a program of the shader manager by name and sets its matrix uniform; false when the
  // program is missing.
  bool ActivateWithMatrix(const char* program);
  void DeactivateCurrent();

  unsigned _vertexArray = 0;
  unsigned _streamBuffer = 0;
  std::ptrdiff_t _streamCapacity = 0;
  std::ptrdiff_t _streamOffset = 0;
  unsigned _streamStorageCount = 0;
  // The textured quads' own vertex array: interleaved corners in the stream buffer and an index
  // buffer of two triangles per quad, grown to the largest run drawn so far.
  unsigned _quadArray = 0;
  unsigned _quadIndexBuffer = 0;
  size_t _quadIndexCapacity = 0;
  unsigned _vertexCount = 0;
  bool _hasUV = false;
  std::unique_ptr<Batch> _batch;
  std::vector<BufferGroup> _buffersToDelete;
  void* _glContext = nullptr;
};
