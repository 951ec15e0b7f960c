#pragma once

#include "render/RenderEngine.h"

#include <memory>
#include <vector>

// The OpenGL 3.3 core render engine. It emulates immediate-mode drawing: vertices are appended to
// arrays held inside the engine and Draw(mode) streams them into three vertex buffers (attribute
// locations 1 position, 2 texture coordinates, 3 colour) and issues one glDrawArrays.
//
// Construct it with the host's context current (it creates buffers). The batch keeps
// MaxBatchVertices vertices in its fixed arrays; vertices past that go to an overflow store, so
// every vertex appended before a Draw is drawn by it.
class COpenGLRenderEngine : public CRenderEngine {
 public:
  static constexpr unsigned MaxBatchVertices = 500000;

  COpenGLRenderEngine();
  ~COpenGLRenderEngine() override;

  // GL_MAX_COLOR_TEXTURE_SAMPLES of the current context; 0 (no known limit) when none is current.
  static int MaxColorTextureSamples();

  void* GetGLContext(QWidget* widget) override;
  void ReleaseGLContext(void* context) override;
  CShaderManager* BuildShaderManager() override;
  void* GetGLContextHandle() override;
  QString GetHardwareInfo() override;
  void Clear() override;
  void Clear(const RGBAi& color) override;
  void SetViewport(const QRectangle& rect, bool scaleByPixelRatio) override;
  void SetColor(const RGBAi& color) override;
  void SetColor(const unsigned char* rgba) override;
  void SetColorMask(ColorMask mask) override;
  std::deque<glm::mat4>& GetModelViewMatrixDeque() override;
  void SetModelViewMatrixDeque(const std::deque<glm::mat4>& stack) override;
  glm::mat4& GetProjectionMatrix() override;
  void SetProjectionMatrix(const glm::mat4& m) override;
  void SetViewMatrix(const glm::mat4& view) override;
  void SetWorldMatrix(const glm::mat4& m) override;
  void PushWorldMatrix() override;
  void PopWorldMatrix() override;
  glm::mat4& GetWorldMatrix() override;
  void TranslateWorld(float x, float y, float z) override;
  void RotateWorld(float x, float y, float z, float angle) override;
  void ScaleWorld(float x, float y, float z) override;
  void AddVertexAndColor(const glm::vec3& p) override;
  void AddVertexAndTextureAndColor(const glm::vec3& p, const glm::vec2& uv) override;
  void Draw(unsigned mode) override;
  void DrawTexturedQuads(const float* corners, size_t quadCount) override;
  float GetScreenRatio() override;
  int GetUniformLocation(const QString& name) override;
  void SetScissorRect(const QRectangle& rect, bool scaleByPixelRatio) override;
  void DisableScissorRect() override;
  void DrawRectUV(const QRectangle& rect, const glm::vec2& tl, const glm::vec2& tr, const glm::vec2& br,
                  const glm::vec2& bl) override;
  void DrawRectUV(const QRectangle& rect, float uLeft, float uRight, float vTop, float vBottom) override;
  void DrawRect(const QRectangle& rect, const RGBAi& color) override;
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
  void SetBlendFunc(int srcRGB, int dstRGB, int srcAlpha, int dstAlpha) override;
  void SetBlendOp(int mode) override;
  void SetBlendFactor(const RGBAi& color) override;
  void ReleaseTexture(unsigned id) override;
  void SetTexture(int unit, unsigned id) override;
  unsigned CreateTextureFromFile(const QString& path, bool mipmaps) override;
  unsigned CreateTextureFromImg(const CImg& image, bool mipmaps) override;
  unsigned TexImage2D(unsigned width, unsigned height, unsigned format, const void* pixels) override;
  unsigned TexMipmaps2D(unsigned width, unsigned height, unsigned char components, unsigned format,
                        const void* pixels) override;
  void SetTextureAddress(unsigned id, int wrapS, int wrapT) override;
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

  void Upload(unsigned attribute, unsigned components, const float* fixed, const std::vector<float>& overflow,
              unsigned buffer);
  void AppendRect(const QRectangle& rect);
  // Activates a program of the shader manager by name and sets its matrix uniform; false when the
  // program is missing.
  bool ActivateWithMatrix(const char* program);
  void DeactivateCurrent();

  std::vector<glm::mat4> _worldMatrixStack;
  unsigned _vertexArray = 0;
  unsigned _positionBuffer = 0;
  unsigned _uvBuffer = 0;
  unsigned _colorBuffer = 0;
  // The textured quads' own vertex array: one interleaved buffer of corners and an index buffer of
  // two triangles per quad, grown to the largest run drawn so far.
  unsigned _quadArray = 0;
  unsigned _quadBuffer = 0;
  unsigned _quadIndexBuffer = 0;
  size_t _quadIndexCapacity = 0;
  unsigned _vertexCount = 0;
  bool _hasUV = false;
  std::unique_ptr<Batch> _batch;
  std::vector<BufferGroup> _buffersToDelete;
  void* _glContext = nullptr;
};
