#pragma once

#include "render/RenderEngine.h"

#include <map>
#include <vector>

// A render engine without any GL: it draws nothing and records each call in a list that tests read,
// so that what a control paints can be checked without a display or a driver. Install it with
// CRenderEngine::Install(new CRecordingRenderEngine) before anything asks for the engine.
//
// Positions are recorded in interface pixels: the points the caller gave, moved by the world
// translations current at the call (TranslateWorld since the last SetViewMatrix, as the controls
// paint); inside an off-screen target, in the target's own pixels. Textures are numbered from 1; each texture
// made from a named image keeps that name, which the draws that sample it carry. Its shader manager has every
// program, each of which only becomes the current program while active.
class CRecordingRenderEngine : public CRenderEngine {
 public:
  // The render state a draw is made in.
  struct State {
    bool blend = false;
    EBlendFactor srcRGB = EBlendFactor::One, dstRGB = EBlendFactor::Zero;
    EBlendFactor srcAlpha = EBlendFactor::One, dstAlpha = EBlendFactor::Zero;
    EBlendOp blendOp = EBlendOp::Add;
    bool depthTest = false;
    bool depthWrite = true;
    bool cull = false;
    bool multisample = true;
    int colorMask = 15;
    bool scissor = false;
    QRectangle scissorRect{0, 0, -1, -1};  // in interface pixels, as given
  };

  enum ECallKind {
    DrawCall,     // a batch drawn: primitive, vertexCount, colors, bounds, image, program, state
    TextCall,     // a font painted a text: font, at, text, color
    StateCall,    // a state changed: name ("Blend", "BlendFunc", "BlendOp", "DepthTest", "DepthWrite",
                  // "Cull", "CullFront", "CullBack", "Multisample", "ColorMask"), on for the
                  // switches, state after the change
    ScissorCall,  // SetScissorRect (on, rect) or DisableScissorRect (off)
    ClearCall,    // Clear: with a colour (on, color) or of depth only (off)
    TargetCall,   // an off-screen target began (on) or ended (off) drawing: rect
  };

  struct Call {
    ECallKind kind = DrawCall;
    QString name;
    bool on = false;
    EPrimitive primitive = EPrimitive::Triangles;
    int vertexCount = 0;
    // The vertices' colours, each distinct colour once, in the order of first use.
    std::vector<RGBAi> colors;
    // The pixels the vertices' box covers (draws), the rectangle (scissor, target), where a text's
    // top-left corner lies (texts: left, top).
    QRectangle rect{0, 0, -1, -1};
    bool textured = false;
    unsigned texture = 0;  // bound to unit 0 for a textured draw
    QString image;         // that texture's image, empty when it has no name
    QString program;       // the program current at the draw, empty for none
    const CRenderingFont* font = nullptr;
    QString text;
    RGBAi color{0, 0, 0, 0};
    State state;
  };

  CRecordingRenderEngine();
  ~CRecordingRenderEngine() override;

  // The name of a uniform location that a recording program handed out, empty for another.
  static QString UniformName(int location);
  // The name of the current recording program, empty when none is current.
  static QString CurrentProgramName();

  const std::vector<Call>& Calls() const { return _calls; }
  // The calls of one kind, in order.
  std::vector<Call> CallsOf(ECallKind kind) const;
  // The texts painted, in order.
  QStringList Texts() const;
  void ClearCalls() { _calls.clear(); }
  // The buffer names queued for deletion, in order.
  const std::vector<unsigned>& QueuedBuffers() const { return _queuedBuffers; }
  const State& CurrentState() const { return _state; }
  // The name given to a texture, empty when none.
  QString TextureName(unsigned id) const;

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
  // Recorded as one textured draw of triangles, six vertices a quad, in the current colour.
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
  void NoteText(const CRenderingFont* font, const QPoint& at, const QString& text,
                const RGBAi& color) override;
  void NoteTextureName(unsigned id, const QString& name) override;

  // A new texture number (targets take theirs from here too).
  unsigned NewTexture();
  // Records a target's begin or end.
  void RecordTarget(const QRectangle& rect, bool begin);

 private:
  struct Vertex {
    glm::vec3 position;  // mapped to interface pixels
    RGBAi color;
  };
  void RecordState(const char* name, bool on);
  void AddRectVertices(const QRectangle& rect, bool textured);

  std::vector<Call> _calls;
  State _state;
  std::vector<Vertex> _batch;
  bool _batchTextured = false;
  unsigned _boundTexture = 0;
  unsigned _nextTexture = 1;
  std::map<unsigned, QString> _textureNames;
  std::vector<unsigned> _queuedBuffers;
};
