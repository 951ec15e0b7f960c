/*
 * Stands in for the GL engine by turning drawing, state, text, scissor and target calls into
 * entries of one ordered list. Vertices gather in a batch, already moved by the world matrix and
 * carrying the colour current when they were added; Draw reduces the batch to a bounding box, a
 * vertex count and its distinct colours, then empties it. State setters update the shared state
 * before recording, so each entry holds a snapshot of the state in force. The helper programs,
 * targets and line drawer in the unnamed namespace feed the same engine, and the uniform name
 * table there also serves the recording mesh device.
 */
#include "render/RecordingRenderEngine.h"

#include "objectmodel/Atom.h"
#include "render/DrawingContext.h"
#include "render/Img.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QFileInfo>

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

// Clamping comes before the cast, since a value outside 0 to 1 would not fit a byte. Rounding is
// to nearest: 0.5 becomes 127.5 and then 128.
RGBAi ToRGBAi(const RGBAf& c) {
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return RGBAi{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

bool SameColor(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The index of a name is its location. Names are only ever appended, so a location handed out once
// stays valid for the rest of the process.
std::vector<QString>& UniformNames() {
  static std::vector<QString> names;
  return names;
}

// The first name asked for gets 0, the next new one 1, and asking for the first again returns 0.
// Asking registers the name, so this never reports a uniform as missing.
int RecordingUniformLocation(const QString& name) {
  std::vector<QString>& names = UniformNames();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return static_cast<int>(found - names.begin());
  names.push_back(name);
  return static_cast<int>(names.size() - 1);
}

// A program that only becomes the current program while active.
class CRecordingProgram : public CShaderProgram {
 public:
  explicit CRecordingProgram(const char* name) : _name(QLatin1String(name)) {}
  // Clears the current program pointer if it still points here, so that it does not dangle once
  // the object is gone.
  ~CRecordingProgram() override { Release(); }
  void Activate() override { CShaderManager::_currentProgram = this; }
  // No earlier program is remembered: after this call none is current, even if another was active
  // before Activate.
  void Deactivate() override { CShaderManager::_currentProgram = nullptr; }
  void Release() override {
    if (CShaderManager::_currentProgram == this) CShaderManager::_currentProgram = nullptr;
  }
  // Each uniform name gets one location for all recording programs, so that recorded uniform
  // values can name their uniform (UniformName).
  int GetUniformLocation(const CAtom& name) override { return RecordingUniformLocation(name.GetName()); }
  int GetAttribLocation(const CAtom&) override { return -1; }
  const QString& Name() const { return _name; }

 private:
  QString _name;
};

class CRecordingShaderManager : public CShaderManager {
 public:
  CRecordingShaderManager() {
    for (int i = 0; i < ProgramCount; ++i) {
      const auto program = static_cast<EProgram>(i);
      // Only a program that Served maps to itself gets an object; for the others this constructor
      // creates none.
      if (Served(program) == program) _programs[i] = new CRecordingProgram(ProgramNames[i]);
    }
  }
};

// An off-screen target whose rectangle is moved to the origin: (10, 20, 109, 69) becomes (0, 0,
// 99, 49). It takes its texture number when built, before anything is drawn into it. The engine
// pointer is not owned and must outlive the context.
class CRecordingTextureContext : public CTextureContext {
 public:
  CRecordingTextureContext(CRecordingRenderEngine* engine, const QRectangle& rect)
      : _engine(engine),
        _rect(0, 0, rect.right - rect.left, rect.bottom - rect.top),
        _texture(engine->NewTexture()) {}
  QRectangle GetDrawingRect() const override { return _rect; }
  void BeginDraw() override { _engine->RecordTarget(_rect, true); }
  void EndDraw() override { _engine->RecordTarget(_rect, false); }
  unsigned GetTextureID() override { return _texture; }

 private:
  CRecordingRenderEngine* _engine;
  QRectangle _rect;
  unsigned _texture;
};

// Works like the texture context but takes no texture number.
class CRecordingPickingContext : public CPickingContext {
 public:
  CRecordingPickingContext(CRecordingRenderEngine* engine, const QRectangle& rect)
      : _engine(engine), _rect(0, 0, rect.right - rect.left, rect.bottom - rect.top) {}
  QRectangle GetDrawingRect() const override { return _rect; }
  void BeginDraw() override { _engine->RecordTarget(_rect, true); }
  void EndDraw() override { _engine->RecordTarget(_rect, false); }

 private:
  CRecordingRenderEngine* _engine;
  QRectangle _rect;
};

// Lines through the pixel centres, as the OpenGL drawer draws them: the world is shifted by half a
// pixel while the drawer lives.
class CRecordingLineDrawer : public CLineDrawer {
 public:
  // With no other translation, a line from (10, 5) to (20, 5) is stored at 10.5 to 20.5 by 5.5,
  // and Draw turns that into the pixels (10, 5, 20, 5). The destructor takes the shift back, so a
  // drawer must be deleted before other drawing, and two living at once would shift by a whole
  // pixel.
  explicit CRecordingLineDrawer(CRecordingRenderEngine* engine) : _engine(engine) {
    _engine->TranslateWorld(0.5f, 0.5f, 0.f);
  }
  ~CRecordingLineDrawer() override { _engine->TranslateWorld(-0.5f, -0.5f, 0.f); }
  void Begin() override {}
  void End() override {}
  void SetWidth(float width) override { CRenderEngine::_actualLineWidth = width; }
  void SetAntialiasing(bool) override {}
  void DrawLineRect(const QRectangle& r, const RGBAi& color) override {
    _engine->SetColor(color);
    Point(r.left, r.top);
    Point(r.right, r.top);
    Point(r.right, r.bottom);
    Point(r.left, r.bottom);
    _engine->Draw(EPrimitive::LineLoop);
  }
  // Four separate segments, eight vertices, against the four of DrawLineRect. The left and top
  // sides start one pixel in, so no segment starts at the top-left corner, yet the recorded box
  // still spans the whole rectangle.
  void DrawLineBorder(const QRectangle& r, const RGBAi& color) override {
    _engine->SetColor(color);
    Point(r.left, r.top + 1);
    Point(r.left, r.bottom);
    Point(r.right, r.top + 1);
    Point(r.right, r.bottom);
    Point(r.left + 1, r.top);
    Point(r.right, r.top);
    Point(r.left + 1, r.bottom);
    Point(r.right, r.bottom);
    _engine->Draw(EPrimitive::Lines);
  }
  void DrawLine(int x1, int y1, int x2, int y2, const RGBAi& color) override {
    _engine->SetColor(color);
    Point(x1, y1);
    Point(x2, y2);
    _engine->Draw(EPrimitive::Lines);
  }

 private:
  void Point(int x, int y) {
    _engine->AddVertexAndColor({static_cast<float>(x), static_cast<float>(y), 0.f});
  }
  CRecordingRenderEngine* _engine;
};

}  // namespace

QString CRecordingRenderEngine::UniformName(int location) {
  const std::vector<QString>& names = UniformNames();
  return location >= 0 && static_cast<size_t>(location) < names.size() ? names[static_cast<size_t>(location)]
                                                                       : QString();
}

QString CRecordingRenderEngine::CurrentProgramName() {
  // The cast gives null both when no program is current and when the current one is of another
  // class, so either case yields an empty name.
  auto* program = dynamic_cast<CRecordingProgram*>(CShaderManager::_currentProgram);
  return program ? program->Name() : QString();
}

CRecordingRenderEngine::CRecordingRenderEngine() = default;

CRecordingRenderEngine::~CRecordingRenderEngine() = default;

std::vector<CRecordingRenderEngine::Call> CRecordingRenderEngine::CallsOf(ECallKind kind) const {
  std::vector<Call> out;
  for (const Call& call : _calls)
    if (call.kind == kind) out.push_back(call);
  return out;
}

QStringList CRecordingRenderEngine::Texts() const {
  QStringList out;
  for (const Call& call : _calls)
    if (call.kind == TextCall) out << call.text;
  return out;
}

QString CRecordingRenderEngine::TextureName(unsigned id) const {
  auto found = _textureNames.find(id);
  return found == _textureNames.end() ? QString() : found->second;
}

void* CRecordingRenderEngine::GetGLContext(QWidget*) {
  return GetGLContextHandle();
}

void CRecordingRenderEngine::ReleaseGLContext(void*) {}

CShaderManager* CRecordingRenderEngine::BuildShaderManager() {
  return new CRecordingShaderManager();
}

void* CRecordingRenderEngine::GetGLContextHandle() {
  // The shader managers are kept per handle: this engine's is its own.
  return this;
}

QString CRecordingRenderEngine::GetHardwareInfo() {
  return QStringLiteral("recording");
}

void CRecordingRenderEngine::Clear() {
  Call call;
  call.kind = ClearCall;
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::Clear(const RGBAi& color) {
  Call call;
  call.kind = ClearCall;
  call.on = true;
  call.color = color;
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::SetViewport(const QRectangle&, bool) {}

// The recorded switch is on if any channel is writable; the exact mask is found in the state.
void CRecordingRenderEngine::SetColorMask(ColorMask mask) {
  _state.colorMask = mask.mask;
  RecordState("ColorMask", mask.mask != 0);
}

// Position and colour are fixed here, not in Draw: a later translation or SetColor does not touch
// vertices already in the batch. Callers must therefore set the colour before adding the vertices
// it applies to.
void CRecordingRenderEngine::AddVertexAndColor(const glm::vec3& p) {
  const glm::vec4 mapped = GetWorldMatrix() * glm::vec4(p, 1.f);
  _batch.push_back({glm::vec3(mapped), ToRGBAi(_actualColor)});
}

// The texture coordinates are dropped. One such vertex marks the whole batch as textured until the
// next Draw.
void CRecordingRenderEngine::AddVertexAndTextureAndColor(const glm::vec3& p, const glm::vec2&) {
  _batchTextured = true;
  AddVertexAndColor(p);
}

// An empty batch is still recorded, with a vertex count of 0 and the default rectangle (0, 0, -1,
// -1).
void CRecordingRenderEngine::Draw(EPrimitive primitive) {
  Call call;
  call.kind = DrawCall;
  call.primitive = primitive;
  call.vertexCount = static_cast<int>(_batch.size());
  if (!_batch.empty()) {
    float l = _batch[0].position.x, t = _batch[0].position.y, r = l, b = t;
    for (const Vertex& v : _batch) {
      l = std::min(l, v.position.x);
      r = std::max(r, v.position.x);
      t = std::min(t, v.position.y);
      b = std::max(b, v.position.y);
      // Keeps the colours in order of first use, so a gradient's first vertex decides which colour
      // comes first.
      if (std::none_of(call.colors.begin(), call.colors.end(),
                       [&v](const RGBAi& c) { return SameColor(c, v.color); }))
        call.colors.push_back(v.color);
    }
    // The pixels the box covers: a rectangle's vertices lie on its pixels' outer corners.
    call.rect = QRectangle(static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)),
                           std::max(static_cast<int>(std::ceil(r)) - 1, static_cast<int>(std::floor(l))),
                           std::max(static_cast<int>(std::ceil(b)) - 1, static_cast<int>(std::floor(t))));
  }
  // The texture is noted only for textured batches, because the binding outlives a draw and would
  // otherwise show up on plain ones.
  call.textured = _batchTextured;
  if (_batchTextured) {
    call.texture = _boundTexture;
    call.image = TextureName(_boundTexture);
  }
  if (auto* program = dynamic_cast<CRecordingProgram*>(CShaderManager::_currentProgram))
    call.program = program->Name();
  call.state = _state;
  _calls.push_back(call);
  _batch.clear();
  _batchTextured = false;
}

void CRecordingRenderEngine::DrawTexturedQuads(const float* corners, size_t quadCount) {
  if (!corners || quadCount == 0) return;
  // The batch is left as it was: the quads go through a batch of their own.
  std::vector<Vertex> kept;
  // Swapping with the empty vector sets the pending vertices aside without copying. Draw empties
  // the batch it records, so the swap afterwards brings back exactly what was pending, and the
  // textured flag is restored with it.
  kept.swap(_batch);
  const bool keptTextured = _batchTextured;
  for (size_t q = 0; q < quadCount; ++q) {
    // A quad is 16 floats: four corners of x, y, u, v. Quad 1 starts at float 16, and its corner 2
    // has x at 24 and u at 26.
    const float* c = corners + q * 16;
    // Left-top, right-top, right-bottom; right-bottom, left-bottom, left-top.
    for (int corner : {0, 1, 2, 2, 3, 0})
      AddVertexAndTextureAndColor({c[corner * 4], c[corner * 4 + 1], 0.f},
                                  {c[corner * 4 + 2], c[corner * 4 + 3]});
  }
  Draw(EPrimitive::Triangles);
  _batch.swap(kept);
  _batchTextured = keptTextured;
}

float CRecordingRenderEngine::GetScreenRatio() {
  return 1.0f;
}

// Reports each uniform as missing, so SetProgramUniform sets nothing under this engine and makes
// no GL call. Locations that can be named come from the recording programs instead.
int CRecordingRenderEngine::GetUniformLocation(const QString&) {
  return -1;
}

void CRecordingRenderEngine::UploadModelViewProjection() {}

void CRecordingRenderEngine::SetScissorRect(const QRectangle& rect, bool) {
  _state.scissor = true;
  // The rectangle is kept as given; unlike vertices, it is not moved by the world matrix.
  _state.scissorRect = rect;
  Call call;
  call.kind = ScissorCall;
  call.on = true;
  call.rect = rect;
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::DisableScissorRect() {
  // Only the switch is cleared: the state still shows the last rectangle, while the call's own
  // rectangle stays at its default.
  _state.scissor = false;
  Call call;
  call.kind = ScissorCall;
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::AddRectVertices(const QRectangle& rect, bool textured) {
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  // Right and bottom are inclusive pixels, so one is added to reach their outer edge. The
  // rectangle (10, 20, 19, 29) gives vertices from 10 to 20 and from 20 to 30, and Draw subtracts
  // the one again to record the original numbers.
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  for (const glm::vec3& p : {glm::vec3(l, t, 0.f), glm::vec3(r, t, 0.f), glm::vec3(r, b, 0.f),
                             glm::vec3(r, b, 0.f), glm::vec3(l, b, 0.f), glm::vec3(l, t, 0.f)})
    textured ? AddVertexAndTextureAndColor(p, glm::vec2(0.f)) : AddVertexAndColor(p);
}

void CRecordingRenderEngine::DrawRectUV(const QRectangle& rect, const glm::vec2&, const glm::vec2&,
                                        const glm::vec2&, const glm::vec2&) {
  AddRectVertices(rect, true);
  Draw(EPrimitive::Triangles);
}

void CRecordingRenderEngine::DrawRectUV(const QRectangle& rect, float, float, float, float) {
  AddRectVertices(rect, true);
  Draw(EPrimitive::Triangles);
}

void CRecordingRenderEngine::DrawRect(const QRectangle& rect, const RGBAi& color) {
  SetColor(color);
  AddRectVertices(rect, false);
  Draw(EPrimitive::Triangles);
}

void CRecordingRenderEngine::DrawVerticalGradientRect(const QRectangle& rect, const RGBAi& top,
                                                      const RGBAi& bottom, bool) {
  bool gradient = true, inverted = false;
  GradientOptions(gradient, inverted);
  // With the gradient off, both ends take `top` and the draw lists a single colour. With it on and
  // inverted the ends swap: red over blue is recorded as blue, then red.
  const RGBAi upper = gradient && inverted ? bottom : top;
  const RGBAi lower = !gradient ? top : inverted ? top : bottom;
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  SetColor(upper);
  AddVertexAndColor({l, t, 0.f});
  AddVertexAndColor({r, t, 0.f});
  SetColor(lower);
  AddVertexAndColor({r, b, 0.f});
  AddVertexAndColor({r, b, 0.f});
  AddVertexAndColor({l, b, 0.f});
  SetColor(upper);
  AddVertexAndColor({l, t, 0.f});
  Draw(EPrimitive::Triangles);
}

void CRecordingRenderEngine::DrawHorizontalGradientRect(const QRectangle& rect, const RGBAi& left,
                                                        const RGBAi& right, bool) {
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right + 1), b = static_cast<float>(rect.bottom + 1);
  // Starts at the left edge, so `left` is the first colour listed. GradientOptions is not
  // consulted here.
  SetColor(left);
  AddVertexAndColor({l, b, 0.f});
  AddVertexAndColor({l, t, 0.f});
  SetColor(right);
  AddVertexAndColor({r, t, 0.f});
  AddVertexAndColor({r, t, 0.f});
  AddVertexAndColor({r, b, 0.f});
  SetColor(left);
  AddVertexAndColor({l, b, 0.f});
  Draw(EPrimitive::Triangles);
}

void CRecordingRenderEngine::DrawDiskOrCircle(bool disk, float radius, int segments, const QPoint& centre,
                                              const RGBAi& color) {
  SetColor(color);
  if (segments > 0) {
    const float cx = static_cast<float>(centre.x()), cy = static_cast<float>(centre.y());
    if (disk) AddVertexAndColor({cx, cy, 0.f});
    // The loop runs one step past the last segment to repeat the first rim point and close the
    // shape. With 32 segments a circle has 33 vertices, and a disk 34 because its centre comes
    // first.
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      AddVertexAndColor({cx + std::cos(a) * radius, cy + std::sin(a) * radius, 0.f});
    }
    Draw(EPrimitive::TriangleFan);
  }
  // The colour is reset even when `segments` is 0 or less and nothing was drawn. DrawRect and the
  // gradients, by contrast, leave their last colour set.
  SetColor(_colorReset);
}

// Copies the state as it stands, so setters must change `_state` first. Setting a value it already
// has is recorded too.
void CRecordingRenderEngine::RecordState(const char* name, bool on) {
  Call call;
  call.kind = StateCall;
  call.name = QLatin1String(name);
  call.on = on;
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::EnableMultisample(bool on) {
  _state.multisample = on;
  RecordState("Multisample", on);
}

void CRecordingRenderEngine::EnableBlend(bool on) {
  _state.blend = on;
  RecordState("Blend", on);
}

void CRecordingRenderEngine::EnableDepthTest(bool on) {
  _state.depthTest = on;
  RecordState("DepthTest", on);
}

void CRecordingRenderEngine::EnableDepthWrite(bool on) {
  _state.depthWrite = on;
  RecordState("DepthWrite", on);
}

// Choosing a side also turns culling on. The side itself appears only in the call's name, not in
// the state.
void CRecordingRenderEngine::SetCullMode(bool front) {
  _state.cull = true;
  RecordState(front ? "CullFront" : "CullBack", true);
}

void CRecordingRenderEngine::EnableCull(bool on) {
  _state.cull = on;
  RecordState("Cull", on);
}

void CRecordingRenderEngine::SetBlendFunc(EBlendFactor srcRGB, EBlendFactor dstRGB, EBlendFactor srcAlpha,
                                          EBlendFactor dstAlpha) {
  _state.srcRGB = srcRGB;
  _state.dstRGB = dstRGB;
  _state.srcAlpha = srcAlpha;
  _state.dstAlpha = dstAlpha;
  RecordState("BlendFunc", true);
}

void CRecordingRenderEngine::SetBlendOp(EBlendOp op) {
  _state.blendOp = op;
  RecordState("BlendOp", true);
}

void CRecordingRenderEngine::SetBlendFactor(const RGBAi&) {}

void CRecordingRenderEngine::ReleaseTexture(unsigned id) {
  _textureNames.erase(id);
  // Unbinding keeps later textured draws from reporting a released texture. Its number is not
  // handed out again, since the counter only grows.
  if (_boundTexture == id) _boundTexture = 0;
}

void CRecordingRenderEngine::SetTexture(int unit, unsigned id) {
  // Only unit 0 is tracked, and an id of 0 leaves the earlier binding: after ids 5 and then 0,
  // textured draws still report 5.
  if (unit == 0 && id != 0) _boundTexture = id;
}

unsigned CRecordingRenderEngine::CreateTextureFromFile(const QString& path, bool mipmaps) {
  CImg image;
  if (!image.LoadImage(path)) return 0;
  const unsigned id = CreateTextureFromImg(image, mipmaps);
  // The name is the file name without its directory, so "icons/a.png" is stored as "a.png". A file
  // that fails to load or has no pixels returns 0 and gets no name.
  if (id != 0) _textureNames[id] = QFileInfo(path).fileName();
  return id;
}

unsigned CRecordingRenderEngine::CreateTextureFromImg(const CImg& image, bool) {
  if (image.GetWidth() == 0 || image.GetHeight() == 0 || !image.GetBitmapPtr()) return 0;
  return NewTexture();
}

unsigned CRecordingRenderEngine::TexImage2D(unsigned, unsigned, ETextureFormat, const void*) {
  return NewTexture();
}

unsigned CRecordingRenderEngine::TexMipmaps2D(unsigned, unsigned, unsigned char, ETextureFormat,
                                              const void*) {
  return NewTexture();
}

void CRecordingRenderEngine::SetTextureAddress(unsigned, ETextureWrap, ETextureWrap) {}

void CRecordingRenderEngine::SetTextureFilterMode(unsigned, bool, TextureFilterMode) {}

// Each call creates a new drawer, and its half-pixel shift starts at once and lasts until that
// drawer is deleted.
CLineDrawer* CRecordingRenderEngine::GetLineDrawer() {
  return new CRecordingLineDrawer(this);
}

CTextureContext* CRecordingRenderEngine::BuildTextureContext(const QRectangle& rect, unsigned,
                                                             unsigned char) {
  return new CRecordingTextureContext(this, rect);
}

CPickingContext* CRecordingRenderEngine::BuildPickingContext(const QRectangle& rect) {
  return new CRecordingPickingContext(this, rect);
}

void CRecordingRenderEngine::InsertBufferToDelete(int count, const unsigned* ids) {
  if (count > 0 && ids) _queuedBuffers.insert(_queuedBuffers.end(), ids, ids + count);
}

// The queue is left untouched, so tests can still read the buffer names after a collection.
void CRecordingRenderEngine::GarbageCollection() {}

void CRecordingRenderEngine::NoteText(const CRenderingFont* font, const QPoint& at, const QString& text,
                                      const RGBAi& color) {
  const glm::vec4 mapped =
      GetWorldMatrix() * glm::vec4(static_cast<float>(at.x()), static_cast<float>(at.y()), 0.f, 1.f);
  Call call;
  call.kind = TextCall;
  call.font = font;
  call.text = text;
  call.color = color;
  // The anchor is rounded to the nearest pixel and used for both corners, since the text's size is
  // not measured: (10.4, 20.6) gives (10, 21, 10, 21).
  const int x = static_cast<int>(std::lround(mapped.x)), y = static_cast<int>(std::lround(mapped.y));
  call.rect = QRectangle(x, y, x, y);
  call.state = _state;
  _calls.push_back(call);
}

void CRecordingRenderEngine::NoteTextureName(unsigned id, const QString& name) {
  // 0 is what the creating methods return on failure, so it is never given a name; naming an id
  // again replaces the old name.
  if (id != 0) _textureNames[id] = name;
}

unsigned CRecordingRenderEngine::NewTexture() {
  return _nextTexture++;
}

// Draws recorded between a target's begin and end entries belong to that target; the entries
// themselves do not say which texture it owns.
void CRecordingRenderEngine::RecordTarget(const QRectangle& rect, bool begin) {
  Call call;
  call.kind = TargetCall;
  call.on = begin;
  call.rect = rect;
  call.state = _state;
  _calls.push_back(call);
}
