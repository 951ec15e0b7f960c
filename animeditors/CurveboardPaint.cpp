#include "animeditors/Curveboard.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "animeditors/internal/CurveRaster.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/Atom.h"
#include "render/GLFunctions.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostServices.h"

#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

namespace {

constexpr RGBAi Highlight{224, 224, 224, 255};
constexpr RGBAi Secondary{153, 153, 153, 255};
// Pick lines and squares are wider than what is drawn, so that a curve is easy to hit.
constexpr float PickLineWidth = 11.f;
constexpr unsigned BrokenTangentStipple = 0x0F0F;
constexpr float ViewportAlpha = 100.f;

bool IsRotationChannel(unsigned channel) {
  return channel >= 3 && channel <= 5;
}

RGBAi WithAlpha(RGBAi c, bool viewportPass) {
  c.a = static_cast<decltype(c.a)>(viewportPass ? ViewportAlpha : 255.f);
  return c;
}

CAnimTrackSelection* TrackSelectionOf(const CAnimTrackBase* track) {
  return track ? static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()))
               : nullptr;
}

const std::vector<uint8_t>& StackSelectionBytes(const CAnimStack* stack) {
  static const std::vector<uint8_t> none;
  const auto* selection =
      stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg())) : nullptr;
  return selection ? selection->GetSelectionArray() : none;
}

const std::vector<CAnimTrackSelection::Masks>& SelectionMasks(const CAnimTrackBase* track) {
  static const std::vector<CAnimTrackSelection::Masks> none;
  const CAnimTrackSelection* selection = TrackSelectionOf(track);
  return selection ? selection->GetSelectionArray() : none;
}

uint32_t MaskAt(const std::vector<CAnimTrackSelection::Masks>& masks, int key, int slot) {
  return key >= 0 && static_cast<size_t>(key) < masks.size()
             ? masks[static_cast<size_t>(key)][static_cast<size_t>(slot)]
             : 0u;
}

// One vertex of a batch, in the coordinates the batch draws in.
struct Vertex {
  float x, y;
  RGBAi color;
};

// Lines through the engine: the one-pixel program for plain lines, the line-to-triangle program for
// wide or stippled ones. Does nothing without a render engine or its programs.
void DrawLinesNow(const std::vector<Vertex>& vertices, EPrimitive primitive, float width,
                  unsigned stipple = 0) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || vertices.size() < 2) return;
  CShaderManager* manager = CShaderManager::Get();
  const bool thick = width != 1.f || stipple != 0;
  CShaderProgram* program = manager ? manager->GetProgram(thick ? CShaderManager::LineToTriangle
                                                                : CShaderManager::DefaultShaderColor)
                                    : nullptr;
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!program || !gl) return;
  program->Activate();
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  gl->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1, GL_FALSE,
                         glm::value_ptr(mvp));
  if (thick) {
    gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("ratio")), engine->GetScreenRatio());
    gl->glUniform1f(engine->GetUniformLocation(QStringLiteral("width")), width);
    gl->glUniform1i(engine->GetUniformLocation(QStringLiteral("stipple")), static_cast<int>(stipple));
  }
  for (const Vertex& v : vertices) {
    engine->SetColor(v.color);
    engine->AddVertexAndColor(glm::vec3(v.x, v.y, 0.f));
  }
  engine->Draw(primitive);
  if (thick) gl->glUniform1i(engine->GetUniformLocation(QStringLiteral("stipple")), 0);
  program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}

// From this many thin segments on, a pass draws them on the CPU into one texture (see
// curveraster): a software driver sets up every line segment at a cost far above that of filling
// its few pixels, while the texture costs the same for one segment or a million. Below it, the
// segments go to the driver as lines.
size_t CpuRasterMinSegments = 4096;

// The last images the curves were drawn into, each with the segments, area and samples it was drawn
// from. The viewport pass and the normal pass each send the same segments frame after frame while
// neither the curves nor the mapping change (a repaint of the whole window, a pick, the 3D views
// redrawn): such a pass reuses its image instead of drawing every segment again. Equal inputs give
// equal pixels, so a reused image is the one drawing would give.
struct RasterImage {
  std::vector<curveraster::Segment> segments;
  std::vector<curveraster::Square> squares;
  curveraster::Area area;
  std::vector<float> samples;
  std::vector<uint32_t> image;
  // The parts of the image that hold a pixel not wholly transparent: tiles of `DrawnTile` pixels
  // (fewer at the right and bottom edges), runs of them along a row as one rectangle, in image
  // pixels. Only these are drawn: the rest, blended, would leave the target as it is.
  std::vector<QRectangle> drawn;
  uint64_t lastUse = 0;
};

constexpr int DrawnTile = 16;

std::vector<QRectangle> DrawnParts(const std::vector<uint32_t>& image, const curveraster::Area& area) {
  std::vector<QRectangle> parts;
  const int columns = (area.width + DrawnTile - 1) / DrawnTile;
  std::vector<bool> used(size_t(std::max(0, columns)));
  for (int top = 0; top < area.height; top += DrawnTile) {
    const int bottom = std::min(area.height, top + DrawnTile);
    std::fill(used.begin(), used.end(), false);
    for (int y = top; y < bottom; ++y) {
      const uint32_t* row = image.data() + size_t(y) * size_t(area.width);
      for (int x = 0; x < area.width; ++x)
        if (row[x] >> 24) used[size_t(x / DrawnTile)] = true;
    }
    for (int c = 0; c < columns;) {
      if (!used[size_t(c)]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < columns && used[size_t(c)]) ++c;
      parts.emplace_back(first * DrawnTile, top, std::min(area.width, c * DrawnTile) - 1, bottom - 1);
    }
  }
  return parts;
}

static_assert(sizeof(curveraster::Segment) == 4 * sizeof(float) + 2 * sizeof(RGBAi) &&
                  std::is_trivially_copyable<curveraster::Segment>::value,
              "segments are compared byte by byte");
static_assert(sizeof(curveraster::Square) == 4 * sizeof(int) + sizeof(RGBAi) &&
                  std::is_trivially_copyable<curveraster::Square>::value,
              "squares are compared byte by byte");

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

bool SameInputs(const RasterImage& kept, const std::vector<curveraster::Segment>& segments,
                const std::vector<curveraster::Square>& squares, const curveraster::Area& area,
                const std::vector<float>& samples) {
  return kept.area.left == area.left && kept.area.top == area.top && kept.area.width == area.width &&
         kept.area.height == area.height && kept.samples == samples && SameBytes(kept.segments, segments) &&
         SameBytes(kept.squares, squares);
}

// Images shown and images drawn (the others were reused), for tests and benchmarks.
unsigned g_imagesShown = 0, g_imagesDrawn = 0;

// The image of `segments` and then `squares` over `area`: one kept from an earlier pass with the
// same inputs, else drawn now in place of the least recently used one. `segments` and `squares` are
// left empty or unspecified.
const RasterImage& RasterisedImage(std::vector<curveraster::Segment>& segments,
                                   std::vector<curveraster::Square>& squares, const curveraster::Area& area,
                                   const std::vector<float>& samples) {
  static RasterImage kept[2];
  static uint64_t uses = 0;
  ++uses;
  ++g_imagesShown;
  for (RasterImage& image : kept) {
    if (!SameInputs(image, segments, squares, area, samples)) continue;
    image.lastUse = uses;
    return image;
  }
  RasterImage& oldest = kept[0].lastUse <= kept[1].lastUse ? kept[0] : kept[1];
  oldest.segments.swap(segments);
  oldest.squares.swap(squares);
  oldest.area = area;
  oldest.samples = samples;
  oldest.lastUse = uses;
  ++g_imagesDrawn;
  curveraster::Rasterise(oldest.segments, area, samples, oldest.image, true, oldest.squares);
  oldest.drawn = DrawnParts(oldest.image, area);
  return oldest;
}

// Draws the thin segments `vertices` (two per segment) through an image made on the CPU and
// uploaded as one texture. False, drawing nothing, where the image could not stand for the lines:
// no OpenGL context or program, blending off, or pass coordinates that are not whole pixels of
// the target. `squares` (six vertices each, as `FillSquare` gathers them), when given, are to be
// drawn right after the lines: where they all lie on whole pixels they go into the same image, over
// the lines, and are emptied. Drawn one by one, thousands of blended key squares cost a software
// driver far more than compositing their few pixels here.
bool DrawThinLinesAsImage(const std::vector<Vertex>& vertices, std::vector<Vertex>* squares) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  CShaderManager* manager = CShaderManager::Get();
  if (!engine || !gl || !manager || !manager->GetProgram(CShaderManager::DefaultShaderUV) ||
      !gl->glIsEnabled(GL_BLEND))
    return false;
  // Pass coordinates to window pixels (y upwards): only a move by whole pixels, with y turned.
  GLint viewport[4] = {0, 0, 0, 0};
  gl->glGetIntegerv(GL_VIEWPORT, viewport);
  const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
  auto toWindow = [&](float x, float y) {
    const glm::vec4 c = mvp * glm::vec4(x, y, 0.f, 1.f);
    return glm::vec2(float(viewport[0]) + (c.x / c.w + 1.f) * 0.5f * float(viewport[2]),
                     float(viewport[1]) + (c.y / c.w + 1.f) * 0.5f * float(viewport[3]));
  };
  const glm::mat4 world = engine->GetWorldMatrix();
  const glm::mat4 worldInverse = glm::inverse(world);
  auto worldToWindow = [&](float x, float y) {
    const glm::vec4 p = worldInverse * glm::vec4(x, y, 0.f, 1.f);
    return toWindow(p.x, p.y);
  };
  const glm::vec2 o = worldToWindow(0.f, 0.f), ex = worldToWindow(1.f, 0.f) - o,
                  ey = worldToWindow(0.f, 1.f) - o;
  auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
  if (!near(ex.x, 1.f) || !near(ex.y, 0.f) || !near(ey.x, 0.f) || !near(ey.y, -1.f) ||
      !near(o.x, std::round(o.x)) || !near(o.y, std::round(o.y)))
    return false;
  const int ox = int(std::lround(o.x)), oy = int(std::lround(o.y));
  // The area: the viewport in pass pixels, within the innermost interface scissor rectangle.
  int left = viewport[0] - ox, right = viewport[0] + viewport[2] - ox;
  int top = oy - viewport[1] - viewport[3], bottom = oy - viewport[1];
  if (!engine->GetInterfaceScissorStack().empty()) {
    const QRectangle clip = engine->GetInterfaceScissorStack().back();
    left = std::max(left, clip.left);
    right = std::min(right, clip.right + 1);
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom + 1);
  }
  if (right <= left || bottom <= top) return true;
  // The samples of the target's pixels, y turned downwards; none for a single-sampled target.
  std::vector<float> samples;
  GLint count = 0;
  gl->glGetIntegerv(GL_SAMPLES, &count);
  if (count > 1 && gl->glIsEnabled(GL_MULTISAMPLE)) {
    for (GLint i = 0; i < count; ++i) {
      GLfloat position[2] = {0.5f, 0.5f};
      gl->glGetMultisamplefv(GL_SAMPLE_POSITION, GLuint(i), position);
      samples.push_back(position[0]);
      samples.push_back(1.f - position[1]);
    }
  }
  // Reused from pass to pass: hundreds of thousands of segments are not allocated anew each time.
  static std::vector<curveraster::Segment> segments;
  segments.clear();
  segments.reserve(vertices.size() / 2);
  for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
    const glm::vec4 a = world * glm::vec4(vertices[i].x, vertices[i].y, 0.f, 1.f);
    const glm::vec4 b = world * glm::vec4(vertices[i + 1].x, vertices[i + 1].y, 0.f, 1.f);
    segments.push_back({a.x, a.y, b.x, b.y, vertices[i].color, vertices[i + 1].color});
  }
  static std::vector<curveraster::Square> rects;
  rects.clear();
  if (squares) {
    rects.reserve(squares->size() / 6);
    for (size_t i = 0; i + 5 < squares->size(); i += 6) {
      const Vertex& lt = (*squares)[i];
      const Vertex& rb = (*squares)[i + 2];
      const glm::vec4 a = world * glm::vec4(lt.x, lt.y, 0.f, 1.f);
      const glm::vec4 b = world * glm::vec4(rb.x, rb.y, 0.f, 1.f);
      const float l = std::round(a.x), t = std::round(a.y), r = std::round(b.x), bt = std::round(b.y);
      // Off whole pixels (or not a number, or far out) a square is left to the driver, with all the
      // others so that their order stays.
      if (!near(a.x, l) || !near(a.y, t) || !near(b.x, r) || !near(b.y, bt) || !(std::fabs(l) < 1e8f) ||
          !(std::fabs(t) < 1e8f) || !(std::fabs(r) < 1e8f) || !(std::fabs(bt) < 1e8f)) {
        rects.clear();
        break;
      }
      rects.push_back({int(l), int(t), int(r), int(bt), lt.color});
    }
  }
  const bool baked = !rects.empty();
  const curveraster::Area area{left, top, right - left, bottom - top};
  const RasterImage& image = RasterisedImage(segments, rects, area, samples);
  if (baked) squares->clear();
  if (image.drawn.empty()) return true;
  const unsigned texture = engine->TexImage2D(unsigned(area.width), unsigned(area.height),
                                              ETextureFormat::RGBA, image.image.data());
  if (!texture) return true;
  engine->SetTextureFilterMode(texture, false, CRenderEngine::FilterNearest);
  engine->PushWorldMatrix();
  engine->GetWorldMatrix() = glm::mat4(1.f);
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, texture);
  // The drawn parts, one draw: each maps its pixels to the same texels as one quad over the area
  // would (nearest texels, pixel centres on texel centres).
  CShaderProgram* program = manager->GetProgram(CShaderManager::DefaultShaderUV);
  program->Activate();
  engine->UploadModelViewProjection();
  const float w = float(area.width), h = float(area.height);
  for (const QRectangle& part : image.drawn) {
    const float l = float(left + part.left), t = float(top + part.top), r = float(left + part.right + 1),
                b = float(top + part.bottom + 1);
    const float u0 = float(part.left) / w, u1 = float(part.right + 1) / w;
    const float v0 = float(part.top) / h, v1 = float(part.bottom + 1) / h;
    engine->AddVertexAndTextureAndColor({l, t, 0.f}, {u0, v0});
    engine->AddVertexAndTextureAndColor({r, t, 0.f}, {u1, v0});
    engine->AddVertexAndTextureAndColor({r, b, 0.f}, {u1, v1});
    engine->AddVertexAndTextureAndColor({r, b, 0.f}, {u1, v1});
    engine->AddVertexAndTextureAndColor({l, b, 0.f}, {u0, v1});
    engine->AddVertexAndTextureAndColor({l, t, 0.f}, {u0, v0});
  }
  // The parts cover whole pixels: each sample takes its pixel's texel with or without
  // multisampling, and without it a software driver shades and covers each pixel once instead of
  // once per sample.
  const bool multisample = gl->glIsEnabled(GL_MULTISAMPLE);
  if (multisample) gl->glDisable(GL_MULTISAMPLE);
  engine->Draw(EPrimitive::Triangles);
  if (multisample) gl->glEnable(GL_MULTISAMPLE);
  program->Deactivate();
  engine->SetTexture(0, 0);
  engine->PopWorldMatrix();
  engine->ReleaseTexture(texture);
  return true;
}

uint32_t Packed(const RGBAi& c) {
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

bool SameColor(const RGBAi& a, const RGBAi& b) {
  return Packed(a) == Packed(b);
}

// The lines, squares and key pictures of one paint or pick pass, gathered while the tracks are
// walked and drawn when the pass ends: a few draws per pass instead of one per curve, tangent and
// key, which is what a large character's hundreds of curves need. Lines come first, then squares,
// then pictures, so keys and handles lie over every curve (in the pick pass too, where the key
// under the pointer must win over a curve drawn later).
struct PassBatch {
  std::vector<Vertex> thin;                                         // segments, two vertices each
  std::map<std::pair<float, unsigned>, std::vector<Vertex>> thick;  // segments by width and stipple
  std::vector<Vertex> squares;                                      // triangles
  std::map<std::pair<const InterfaceTexture*, uint32_t>, std::pair<RGBAi, std::vector<float>>> pictures;

  // `joinFlat`: a run of strip vertices on one row and of one colour becomes one segment. A thin
  // line covers the same pixels either way, and a flat curve (a constant channel, an extension
  // outside the keys) then costs the driver one segment instead of one per sample.
  static void AddSegments(std::vector<Vertex>& out, const std::vector<Vertex>& vertices, EPrimitive primitive,
                          bool joinFlat) {
    if (primitive == EPrimitive::LineStrip) {
      size_t start = 0;
      for (size_t i = 1; i < vertices.size(); ++i) {
        const Vertex& a = vertices[start];
        const Vertex& b = vertices[i];
        if (joinFlat && i + 1 < vertices.size()) {
          const Vertex& c = vertices[i + 1];
          if (a.y == b.y && b.y == c.y && SameColor(a.color, b.color) && SameColor(b.color, c.color) &&
              (b.x - a.x) * (c.x - b.x) > 0.f)
            continue;
        }
        out.push_back(a);
        out.push_back(b);
        start = i;
      }
    } else {
      out.insert(out.end(), vertices.begin(),
                 vertices.end() - static_cast<std::ptrdiff_t>(vertices.size() % 2));
    }
  }

  // Keeps the groups of `size` vertices (segments, triangles) whose bounds, in the pixels of the
  // innermost interface scissor rectangle and grown by `margin` pixels, meet that rectangle: no
  // other group can change a pixel that survives the scissor test.
  static void KeepNearScissor(std::vector<Vertex>& vertices, size_t size, float margin) {
    CRenderEngine* engine = CRenderEngine::GetOrNot();
    if (!engine || engine->GetInterfaceScissorStack().empty()) return;
    const QRectangle clip = engine->GetInterfaceScissorStack().back();
    const glm::mat4 world = engine->GetWorldMatrix();
    const float left = static_cast<float>(clip.left) - margin,
                right = static_cast<float>(clip.right + 1) + margin;
    const float top = static_cast<float>(clip.top) - margin,
                bottom = static_cast<float>(clip.bottom + 1) + margin;
    size_t kept = 0;
    for (size_t i = 0; i + size <= vertices.size(); i += size) {
      bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
      for (size_t k = i; k < i + size; ++k) {
        const glm::vec4 p = world * glm::vec4(vertices[k].x, vertices[k].y, 0.f, 1.f);
        // A coordinate that is not a number compares false everywhere: its group is kept.
        allLeft = allLeft && p.x < left;
        allRight = allRight && p.x > right;
        allAbove = allAbove && p.y < top;
        allBelow = allBelow && p.y > bottom;
      }
      if (allLeft || allRight || allAbove || allBelow) continue;
      if (kept != i)
        std::copy(vertices.begin() + std::ptrdiff_t(i), vertices.begin() + std::ptrdiff_t(i + size),
                  vertices.begin() + std::ptrdiff_t(kept));
      kept += size;
    }
    vertices.resize(kept);
  }

  // Drops what lies wholly outside the scissor rectangle: a pick pass reads one pixel, and its
  // wide lines would otherwise all be turned into triangles and set up for nothing.
  void KeepNearScissor() {
    KeepNearScissor(thin, 2, 2.f);
    for (auto& [key, segments] : thick) KeepNearScissor(segments, 2, key.first + 2.f);
    KeepNearScissor(squares, 6, 2.f);
  }

  void Flush() {
    // The squares come right after the thin lines when no wide line lies between them.
    if (thin.size() / 2 < CpuRasterMinSegments ||
        !DrawThinLinesAsImage(thin, thick.empty() ? &squares : nullptr))
      DrawLinesNow(thin, EPrimitive::Lines, 1.f);
    for (const auto& [key, segments] : thick)
      DrawLinesNow(segments, EPrimitive::Lines, key.first, key.second);
    CRenderEngine* engine = CRenderEngine::GetOrNot();
    CShaderManager* manager = CShaderManager::Get();
    CShaderProgram* plain = manager ? manager->GetProgram(CShaderManager::DefaultShaderColor) : nullptr;
    if (engine && plain && !squares.empty()) {
      plain->Activate();
      engine->UploadModelViewProjection();
      for (const Vertex& v : squares) {
        engine->SetColor(v.color);
        engine->AddVertexAndColor(glm::vec3(v.x, v.y, 0.f));
      }
      engine->Draw(EPrimitive::Triangles);
      plain->Deactivate();
    }
    CShaderProgram* alpha = manager ? manager->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
    if (engine && alpha && !pictures.empty()) {
      alpha->Activate();
      engine->UploadModelViewProjection();
      for (const auto& [key, picture] : pictures) {
        engine->SetTexture(0, key.first->textureId);
        engine->SetColor(picture.first);
        engine->DrawTexturedQuads(picture.second.data(), picture.second.size() / 16);
      }
      engine->SetTexture(0, 0);
      alpha->Deactivate();
    }
    if (engine) engine->SetColor(CRenderEngine::_colorReset);
    thin.clear();
    thick.clear();
    squares.clear();
    pictures.clear();
  }
};

// The batch of the pass being painted or picked, or null: elements are then drawn at once.
PassBatch* g_batch = nullptr;

// The storage of the thin segments, kept between passes (emptied): a pass of hundreds of curves
// gathers about a million vertices, which would otherwise be allocated and faulted in anew.
std::vector<Vertex>& SpareThin() {
  static std::vector<Vertex> spare;
  return spare;
}

// Opens the batch of a pass and draws it when the pass ends (one at a time: the GUI thread paints).
class PassScope {
 public:
  // `nearScissorOnly`: what lies wholly outside the interface scissor rectangle is not drawn.
  explicit PassScope(bool nearScissorOnly = false) : _nearScissorOnly(nearScissorOnly) {
    _batch.thin.swap(SpareThin());
    g_batch = &_batch;
  }
  ~PassScope() {
    g_batch = nullptr;
    if (_nearScissorOnly) _batch.KeepNearScissor();
    _batch.Flush();
    SpareThin().swap(_batch.thin);
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  PassBatch _batch;
  bool _nearScissorOnly;
};

void DrawLines(const std::vector<Vertex>& vertices, EPrimitive primitive, float width, unsigned stipple = 0) {
  if (!g_batch || vertices.size() < 2 ||
      (primitive != EPrimitive::Lines && primitive != EPrimitive::LineStrip))
    return DrawLinesNow(vertices, primitive, width, stipple);
  const bool thin = width == 1.f && stipple == 0;
  PassBatch::AddSegments(thin ? g_batch->thin : g_batch->thick[{width, stipple}], vertices, primitive, thin);
}

void FillSquare(float cx, float cy, int side, const RGBAi& color) {
  const int left = static_cast<int>(std::floor(cx)) - side / 2;
  const int top = static_cast<int>(std::floor(cy)) - side / 2;
  if (g_batch) {
    const float l = float(left), t = float(top), r = float(left + side), b = float(top + side);
    g_batch->squares.insert(
        g_batch->squares.end(),
        {{l, t, color}, {r, t, color}, {r, b, color}, {r, b, color}, {l, b, color}, {l, t, color}});
    return;
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->DrawRect(QRectangle(left, top, left + side - 1, top + side - 1), color);
}

// `texture` tinted `color` over `rect` (right and bottom inclusive).
void DrawPicture(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& color) {
  if (!g_batch) return controlpaint::DrawTextureTinted(texture, rect, color);
  auto& picture = g_batch->pictures[{texture, Packed(color)}];
  picture.first = color;
  const float l = float(rect.left), t = float(rect.top), r = float(rect.right + 1),
              b = float(rect.bottom + 1);
  picture.second.insert(picture.second.end(),
                        {l, t, 0.f, 0.f, r, t, 1.f, 0.f, r, b, 1.f, 1.f, l, b, 0.f, 1.f});
}

// The x range, in the coordinates the pass draws in, of the innermost interface scissor rectangle,
// or false without one (the world matrix of a pass only scales and moves).
bool ScissorColumns(float& left, float& right) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || engine->GetInterfaceScissorStack().empty()) return false;
  const QRectangle clip = engine->GetInterfaceScissorStack().back();
  const glm::mat4 inverse = glm::inverse(engine->GetWorldMatrix());
  const float a = (inverse * glm::vec4(static_cast<float>(clip.left), 0.f, 0.f, 1.f)).x;
  const float b = (inverse * glm::vec4(static_cast<float>(clip.right + 1), 0.f, 0.f, 1.f)).x;
  left = std::min(a, b);
  right = std::max(a, b);
  return std::isfinite(left) && std::isfinite(right);
}

}  // namespace

class CCurveboard::PassMapping {
 public:
  explicit PassMapping(const CCurveboard& board)
      : _board(board), _previous(board._passMapping), _map(board.GetMapping()) {
    _board._passMapping = &_map;
  }
  ~PassMapping() { _board._passMapping = _previous; }
  PassMapping(const PassMapping&) = delete;
  PassMapping& operator=(const PassMapping&) = delete;

 private:
  const CCurveboard& _board;
  const Mapping* _previous;
  Mapping _map;
};

// ---- Geometry ----

bool CCurveboard::GetKeyPoint(int track, unsigned channel, int key, QPointF& point) const {
  if (track < 0 || static_cast<size_t>(track) >= _cache.size() || !_cachedStack) return false;
  const CurveCache& c = _cache[static_cast<size_t>(track)];
  const int slot = c.SlotOf(channel);
  const size_t samples = c.GetSampleCount();
  if (slot < 0 || key < 0 || key >= _cachedStack->GetNbKeysConsideringLoop()) return false;
  const int offset = KeyTimeOffset(key);
  if (offset < 0 || static_cast<size_t>(offset) >= samples) return false;
  const Mapping map = GetMapping();
  const float value = c.values[static_cast<size_t>(offset) * c.channelCount + static_cast<size_t>(slot)];
  point = QPointF(map.TimeToX(static_cast<float>(_cachedStack->Time(static_cast<uint32_t>(key)))),
                  map.ValueToY(value));
  return true;
}

bool CCurveboard::GetHandlePoints(int track, unsigned channel, int key, QPointF& in, QPointF& out) const {
  QPointF p;
  if (!GetKeyPoint(track, channel, key, p)) return false;
  if (IsRotationChannel(channel)) {
    const float length = static_cast<float>(CRenderEngine::CurveboardTANGENT_QUAT_LENGTH);
    in = QPointF(p.x() - length, p.y());
    out = QPointF(p.x() + length, p.y());
    return true;
  }
  const CurveCache& c = _cache[static_cast<size_t>(track)];
  const int slot = c.SlotOf(channel);
  const Mapping map = GetMapping();
  const float length = static_cast<float>(CRenderEngine::CurveboardTANGENT_LENGTH);
  const int keys = _cachedStack->GetNbKeysConsideringLoop();
  auto angle = [&](const std::vector<float>& tangents, int neighbour) {
    const size_t index = static_cast<size_t>(key) * c.channelCount + static_cast<size_t>(slot);
    const float tangent = index < tangents.size() ? tangents[index] : 0.f;
    float dt = static_cast<float>(_cachedStack->Time(static_cast<uint32_t>(std::max(key, neighbour))) -
                                  _cachedStack->Time(static_cast<uint32_t>(std::min(key, neighbour))));
    if (dt == 0.f) dt = 1.f;
    return std::atan(tangent / dt / map.sx * map.sy);
  };
  const uint32_t entries = _cachedStack->GetTimeArraySize();
  const float ain = key > 0 ? angle(c.inTangents, key - 1) : 0.f;
  const float aout = static_cast<uint32_t>(key + 1) < entries ? angle(c.outTangents, key + 1) : 0.f;
  (void)keys;
  in = QPointF(p.x() - std::cos(ain) * length, p.y() - std::sin(ain) * length);
  out = QPointF(p.x() + std::cos(aout) * length, p.y() + std::sin(aout) * length);
  return true;
}

// ---- Painting ----

void CCurveboard::Paint() {
  SubPaintScissor(false);
}

void CCurveboard::PaintViewport() {
  SubPaintScissor(true);
}

void CCurveboard::SubPaintScissor(bool viewportPass) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QRectangle dock;
  const bool clip = engine && IsDocked() && GetDockRect(dock, true);
  if (clip) {
    const QRectangle window = GetWindowRect();
    // The normal pass draws relative to the control, the viewport pass in window pixels.
    if (!viewportPass) dock = controlpaint::Moved(dock, -window.left, -window.top);
    engine->PushInterfaceScissorRect(dock, false);
  }
  SubPaint(viewportPass);
  if (clip) engine->PopInterfaceScissorRect();
}

size_t CCurveboard::GetImageMinSegments() {
  return CpuRasterMinSegments;
}

void CCurveboard::SetImageMinSegments(size_t count) {
  CpuRasterMinSegments = count;
}

unsigned CCurveboard::GetCurveImagesShown() {
  return g_imagesShown;
}

unsigned CCurveboard::GetCurveImagesDrawn() {
  return g_imagesDrawn;
}

void CCurveboard::SubPaint(bool viewportPass) {
  _lastPaintedVertices = 0;
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  if (!scene || !stack || stack != GetStack() || _cache.empty()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle window = GetWindowRect();
  const QPointF origin = viewportPass ? QPointF(0, 0) : QPointF(window.left, window.top);
  const PassMapping pass(*this);
  const Mapping map = GetMapping();
  QRectangle draw = window;
  QRectangle dock;
  if (IsDocked() && GetDockRect(dock, true)) draw = draw.Intersected(dock);
  engine->PushWorldMatrix();
  engine->TranslateWorld(static_cast<float>(-origin.x()), static_cast<float>(-origin.y()), 0.f);
  {
    // The time or zero line first, in the same batch as the curves: drawn the same way, it shares
    // their pixels as the curves share one another's.
    const PassScope batch;
    if (!viewportPass) {
      // The current time, skipping the small view of layout 1.
      CAnimation* animation = GetAnimation();
      if (animation) {
        const int frame =
            GLHostHooks().currentFrame ? GLHostHooks().currentFrame() : scene->GetCurrentTimeOnTimeLine();
        float x = 0.f;
        if (CTimelineDialog* timeline = GetTimelineDialog()) {
          const CRenderControl* bar = GetParent()->GetChild(CLocalString(TimelineWindowText));
          x = static_cast<float>(
              bar->GetWindowRect().left +
              static_cast<int>(timeline->ConvertTimeToXF(static_cast<float>(frame)) + 0.5f));
        } else {
          x = std::floor(map.TimeToX(static_cast<float>(frame)) + 0.5f);
        }
        const float top = static_cast<float>(window.top), bottom = static_cast<float>(window.bottom);
        QRectangle small;
        std::vector<Vertex> line;
        if (scene->GetLayoutIndex() == CScene::LayoutTwoViews && scene->RetrieveSmallViewRectOrNot(small) &&
            x >= static_cast<float>(small.left - 1) && x <= static_cast<float>(small.right + 2)) {
          line = {{x, static_cast<float>(small.bottom + 2), Highlight},
                  {x, bottom, Highlight},
                  {x, top, Highlight},
                  {x, static_cast<float>(small.top - 2), Highlight}};
        } else {
          line = {{x, top, Highlight}, {x, bottom, Highlight}};
        }
        DrawLines(line, EPrimitive::Lines, 1.f);
      }
    } else {
      const RGBAi c = WithAlpha(Highlight, true);
      DrawLines({{static_cast<float>(draw.left), map.ty, c}, {static_cast<float>(draw.right + 1), map.ty, c}},
                EPrimitive::Lines, 1.f);
    }
    for (size_t t = 0; t < _cache.size(); ++t) PaintTrack(static_cast<int>(t), viewportPass, map, draw);
  }
  if (!viewportPass) PaintDragLabels(map);
  engine->PopWorldMatrix();
}

void CCurveboard::PaintTrack(int track, bool viewportPass, const Mapping& map, const QRectangle& draw) {
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  const CurveCache& c = _cache[static_cast<size_t>(track)];
  const CAnimTrackBase* trackObject = _tracks[static_cast<size_t>(track)];
  const size_t n = c.GetSampleCount();
  if (!trackObject || n == 0 || map.sx == 0.f) return;
  const uint32_t display = scene->GetCurveboardChannelDisplay();
  const uint32_t selected = SelectedChannels(track);
  const auto& masks = SelectionMasks(trackObject);
  const auto& stackBytes = StackSelectionBytes(stack);
  const bool anything = IsAnythingSelected(scene);
  const int keys = stack->GetNbKeysConsideringLoop();
  const int t0 = stack->Time(0);
  const bool loop = stack->IsLooping();
  // The visible span of time and the sample step (about one vertex every 4 pixels).
  const float ts = (static_cast<float>(draw.left) - map.tx) / map.sx;
  const float te = (static_cast<float>(draw.right + 1) - map.tx) / map.sx;
  const long long span = static_cast<long long>(te - ts);
  const long long quarter = std::max(1, draw.Width() / 4);
  const long long step = std::max<long long>(1, (span + 1) / quarter);
  const float last = static_cast<float>(t0) + static_cast<float>(n - 1);
  for (unsigned ch = 0; ch < ChannelSlots; ++ch) {
    const int slot = c.SlotOf(ch);
    if (slot < 0 || !(display & (1u << ch))) continue;
    const bool hasSelection = (selected & (1u << ch)) != 0;
    if (hasSelection == viewportPass) continue;
    auto value = [&](long long s) {
      return c.values[static_cast<size_t>(s) * c.channelCount + static_cast<size_t>(slot)];
    };
    const RGBAi channelColor = WithAlpha(GetChannelColor(ch), viewportPass);
    const RGBAi secondary = WithAlpha(Secondary, viewportPass);
    const RGBAi highlight = WithAlpha(Highlight, viewportPass);
    // Outside the keys: flat, or the cycle repeated in a looping layer.
    auto extension = [&](float from, float to, bool before) {
      std::vector<Vertex> line;
      if (!loop) {
        const float v = before ? value(0) : value(static_cast<long long>(n - 1));
        line = {{map.TimeToX(from), map.ValueToY(v), secondary},
                {map.TimeToX(to), map.ValueToY(v), secondary}};
      } else if (n > 1) {
        const long long period = static_cast<long long>(n - 1);
        const long long first = static_cast<long long>(std::floor(from));
        const long long end = static_cast<long long>(std::ceil(to));
        for (long long t = first; t < end; t += step) {
          long long s = (t - t0) % period;
          if (s < 0) s += period;
          line.push_back({map.TimeToX(static_cast<float>(t)), map.ValueToY(value(s)), secondary});
        }
        const long long edge = before ? 0 : static_cast<long long>(n - 1);
        line.push_back(
            {map.TimeToX(before ? static_cast<float>(t0) : last), map.ValueToY(value(edge)), secondary});
        if (!before) std::reverse(line.begin(), line.end());
      }
      _lastPaintedVertices += line.size();
      DrawLines(line, EPrimitive::LineStrip, 1.f);
    };
    if (ts < static_cast<float>(t0)) extension(ts, static_cast<float>(t0), true);
    if (te > last) {
      // Periodic after the last key: samples from the last key on, wrapping.
      if (!loop || n <= 1) {
        extension(last, te, false);
      } else {
        std::vector<Vertex> line;
        const long long period = static_cast<long long>(n - 1);
        const long long lastTime = static_cast<long long>(last);
        line.push_back({map.TimeToX(last), map.ValueToY(value(static_cast<long long>(n - 1))), secondary});
        for (long long t = std::max(lastTime, static_cast<long long>(std::floor(ts))) + step;
             t <= static_cast<long long>(std::ceil(te)); t += step) {
          long long s = (t - t0) % period;
          if (s < 0) s += period;
          line.push_back({map.TimeToX(static_cast<float>(t)), map.ValueToY(value(s)), secondary});
        }
        _lastPaintedVertices += line.size();
        DrawLines(line, EPrimitive::LineStrip, 1.f);
      }
    }
    // Between the first and the last key.
    const long long sFirst = std::max<long long>(0, static_cast<long long>(std::floor(ts)) - t0);
    const long long sLast =
        std::min<long long>(static_cast<long long>(n - 1), static_cast<long long>(std::ceil(te)) - t0);
    if (sFirst <= sLast) {
      std::vector<long long> samples;
      for (long long s = sFirst; s < sLast; s += step) samples.push_back(s);
      samples.push_back(sLast);
      // The colour of a sample: its segment's ends blended where their selection differs.
      int segment = 0;
      auto colorAt = [&](long long s) {
        if (!hasSelection) return channelColor;
        const int time = t0 + static_cast<int>(s);
        while (segment + 1 < keys && stack->Time(static_cast<uint32_t>(segment + 1)) <= time &&
               segment + 2 < keys)
          ++segment;
        const int k = segment;
        const bool leftSel =
            trackObject->IsRightTangentSelected(masks, stackBytes, anything, k, static_cast<int>(ch));
        const bool rightSel = k + 1 < keys && trackObject->IsLeftTangentSelected(masks, stackBytes, anything,
                                                                                 k + 1, static_cast<int>(ch));
        const RGBAi left = leftSel ? highlight : channelColor;
        const RGBAi right = rightSel ? highlight : channelColor;
        if (leftSel == rightSel) return left;
        const float a = static_cast<float>(stack->Time(static_cast<uint32_t>(k)));
        const float b =
            k + 1 < keys ? static_cast<float>(stack->Time(static_cast<uint32_t>(k + 1))) : a + 1.f;
        const float u = b > a ? (static_cast<float>(time) - a) / (b - a) : 0.f;
        const float f = std::min(1.f, std::max(0.f, leftSel ? 2.f * u - 1.f : 2.f * u));
        return BlendColor(left, right, f);
      };
      std::vector<Vertex> curve;
      curve.reserve(samples.size());
      for (long long s : samples)
        curve.push_back({map.TimeToX(static_cast<float>(t0 + s)), map.ValueToY(value(s)), colorAt(s)});
      if (hasSelection) {
        std::vector<Vertex> shadow = curve;
        for (Vertex& v : shadow) v.color = RGBAi{0, 0, 0, 64};
        DrawLines(shadow, EPrimitive::LineStrip, 5.f);
      }
      _lastPaintedVertices += curve.size();
      DrawLines(curve, EPrimitive::LineStrip, 1.f);
    }
    // Tangent lines, shifted by half a pixel.
    auto keyVisible = [&](int k) {
      const float time = static_cast<float>(stack->Time(static_cast<uint32_t>(k)));
      return time >= std::floor(ts) && time <= std::ceil(te);
    };
    if (hasSelection && !IsRotationChannel(ch)) {
      for (int k = 0; k < keys; ++k) {
        if (!keyVisible(k)) continue;
        QPointF p, in, out;
        if (!GetKeyPoint(track, ch, k, p) || !GetHandlePoints(track, ch, k, in, out)) continue;
        p += QPointF(0.5, 0.5);
        in += QPointF(0.5, 0.5);
        out += QPointF(0.5, 0.5);
        const unsigned stipple = trackObject->IsTangentUnified(k, ch) ? 0u : BrokenTangentStipple;
        const float width = 1.f;
        if (k > 0) {
          const RGBAi color = (MaskAt(masks, k, 0) & (1u << ch)) ? highlight : channelColor;
          DrawLines({{float(p.x()), float(p.y()), color}, {float(in.x()), float(in.y()), color}},
                    EPrimitive::Lines, width, stipple);
        }
        if (k + 1 < static_cast<int>(stack->GetTimeArraySize())) {
          const RGBAi color = (MaskAt(masks, k, 2) & (1u << ch)) ? highlight : channelColor;
          DrawLines({{float(p.x()), float(p.y()), color}, {float(out.x()), float(out.y()), color}},
                    EPrimitive::Lines, width, stipple);
        }
      }
    }
    // Key markers, and the handles of channels with a selection.
    const unsigned icon = trackObject->GetCurveboardKeyIconIndex(ch);
    InterfaceTexture* texture = icon < _keyIcons.size() ? _keyIcons[icon] : nullptr;
    for (int k = 0; k < keys; ++k) {
      if (!keyVisible(k)) continue;
      QPointF p;
      if (!GetKeyPoint(track, ch, k, p)) continue;
      const RGBAi color = (MaskAt(masks, k, 1) & (1u << ch)) ? highlight : channelColor;
      if (icon == 2 || !texture) {
        FillSquare(float(p.x()), float(p.y()), CRenderEngine::CurveboardSplinesSquaresSide, color);
      } else {
        const int w = texture->width, h = texture->height;
        const int left = static_cast<int>(std::floor(p.x())) - w / 2;
        const int top = static_cast<int>(std::floor(p.y())) - h / 2;
        DrawPicture(texture, QRectangle(left, top, left + w - 1, top + h - 1), color);
      }
      if (!hasSelection) continue;
      QPointF in, out;
      if (!GetHandlePoints(track, ch, k, in, out)) continue;
      const int side = CRenderEngine::CurveboardTangentGizmoSize;
      if (k > 0 || IsRotationChannel(ch))
        FillSquare(float(in.x()), float(in.y()), side,
                   (MaskAt(masks, k, 0) & (1u << ch)) ? highlight : channelColor);
      if (k + 1 < static_cast<int>(stack->GetTimeArraySize()) || IsRotationChannel(ch))
        FillSquare(float(out.x()), float(out.y()), side,
                   (MaskAt(masks, k, 2) & (1u << ch)) ? highlight : channelColor);
    }
  }
}

void CCurveboard::PaintDragLabels(const Mapping& map) {
  if (!_dragStarted || _dragKind == DragNone || _dragKind == DragInTangent || _dragKind == DragOutTangent)
    return;
  CRenderingFont* font = CHostServices::GetFont(0);
  CAnimation* animation = GetAnimation();
  if (!font || !animation) return;
  const int lineHeight = font->GetLineHeight();
  int textX = _pressPoint.x();
  int textY = _pressPoint.y();
  bool keyText = false;
  if (_dragKind == DragKey) {
    QPointF p;
    if (GetKeyPoint(_dragTrack, static_cast<unsigned>(_dragChannel), _dragKey, p)) {
      const CurveCache& c = _cache[static_cast<size_t>(_dragTrack)];
      const int slot = c.SlotOf(static_cast<unsigned>(_dragChannel));
      const float value =
          c.values[static_cast<size_t>(KeyTimeOffset(_dragKey)) * c.channelCount + static_cast<size_t>(slot)];
      textX = static_cast<int>(p.x());
      CScene* scene = GetScene();
      if (scene && _cachedStack->Time(static_cast<uint32_t>(_dragKey)) == scene->GetCurrentTimeOnTimeLine())
        textX += CRenderEngine::CurveboardRightShiftBetweenKeyValueAndTimelinePlayingVerticalBar;
      textY = static_cast<int>(p.y()) + lineHeight;
      font->PaintText(QString::number(static_cast<double>(value), 'f', 2), textX, textY, Highlight);
      keyText = true;
    }
  }
  const float min = animation->GetCurveboardInfo().min, max = animation->GetCurveboardInfo().max;
  const long long p = static_cast<long long>(10000.0 * static_cast<double>(max - min));
  static const long long steps[] = {10,    20,    50,    100,    200,    500,    1000,    2000,    5000,
                                    10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000};
  const long long h = GetFullHeight();
  long long chosen = steps[17];
  for (long long s : steps) {
    const long long count = p / s;
    if (count == 0 || h / count > 5 * lineHeight) {
      chosen = s;
      break;
    }
  }
  const double step = static_cast<double>(chosen) / 10000.0;
  const double range = static_cast<double>(max - min);
  const double start =
      static_cast<double>(static_cast<long long>((static_cast<double>(min) - range / 2) / step)) * step;
  for (double v = start; v <= static_cast<double>(max) + range / 2; v += step) {
    const int row = static_cast<int>(map.ValueToY(static_cast<float>(v)));
    if (keyText && std::abs(row - textY) < 2 * lineHeight) continue;
    font->PaintText(QString::number(v, 'f', step < 1.0 ? 2 : 0), textX, row - lineHeight, Secondary);
  }
}

// ---- Picking ----

void CCurveboard::PaintPick(unsigned& pickId) {
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  if (!scene || !stack || stack != GetStack() || _cache.empty()) return;
  const unsigned first = pickId;
  pickId += PickBlockSize(static_cast<int>(_cache.size()), stack->GetNbKeysConsideringLoop());
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const PassMapping pass(*this);
  QRectangle dock;
  const bool clip = IsDocked() && GetDockRect(dock, true);
  const QRectangle window = GetWindowRect();
  if (clip) engine->PushInterfaceScissorRect(controlpaint::Moved(dock, -window.left, -window.top), false);
  engine->PushWorldMatrix();
  engine->TranslateWorld(static_cast<float>(-window.left), static_cast<float>(-window.top), 0.f);
  const Mapping map = GetMapping();
  const RGBAi zero = GetPickColor(first);
  DrawLines(
      {{static_cast<float>(window.left), map.ty, zero}, {static_cast<float>(window.right + 1), map.ty, zero}},
      EPrimitive::Lines, PickLineWidth);
  unsigned id = first;
  SubPaintPick(id, false);
  id = first;
  SubPaintPick(id, true);
  engine->PopWorldMatrix();
  if (clip) engine->PopInterfaceScissorRect();
}

void CCurveboard::SubPaintPick(unsigned& pickId, bool selectedPass) {
  const Mapping map = GetMapping();
  QRectangle draw = GetWindowRect();
  QRectangle dock;
  if (IsDocked() && GetDockRect(dock, true)) draw = draw.Intersected(dock);
  const PassScope batch(true);
  for (size_t t = 0; t < _cache.size(); ++t)
    PaintTrackPick(static_cast<int>(t), pickId, selectedPass, map, draw);
}

void CCurveboard::PaintTrackPick(int track, unsigned first, bool selectedPass, const Mapping& map,
                                 const QRectangle& draw) {
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  const CurveCache& c = _cache[static_cast<size_t>(track)];
  const size_t n = c.GetSampleCount();
  if (n == 0 || map.sx == 0.f) return;
  const uint32_t display = scene->GetCurveboardChannelDisplay();
  const uint32_t selected = SelectedChannels(track);
  const int keys = stack->GetNbKeysConsideringLoop();
  const unsigned nT = static_cast<unsigned>(_cache.size());
  const int t0 = stack->Time(0);
  const float ts = (static_cast<float>(draw.left) - map.tx) / map.sx;
  const float te = (static_cast<float>(draw.right + 1) - map.tx) / map.sx;
  const long long quarter = std::max(1, draw.Width() / 4);
  const long long step = std::max<long long>(1, (static_cast<long long>(te - ts) + 1) / quarter);
  // The times whose columns lie within a pick line's width of the scissor rectangle (empty when
  // there is none, or the mapping has no direction: the whole curve is then sent).
  float nearFrom = 1.f, nearTo = 0.f;
  float left = 0.f, right = 0.f;
  if (ScissorColumns(left, right) && std::isfinite(map.sx) && map.sx != 0.f) {
    const float a = (left - PickLineWidth - map.tx) / map.sx, b = (right + PickLineWidth - map.tx) / map.sx;
    // Within the visible span, where times convert to whole frames safely.
    nearFrom = std::max(std::min(a, b), std::floor(ts));
    nearTo = std::min(std::max(a, b), std::ceil(te));
    if (!std::isfinite(nearFrom) || !std::isfinite(nearTo)) nearFrom = 1.f, nearTo = 0.f;
  }
  for (unsigned ch = 0; ch < ChannelSlots; ++ch) {
    const int slot = c.SlotOf(ch);
    if (slot < 0 || !(display & (1u << ch))) continue;
    const bool hasSelection = (selected & (1u << ch)) != 0;
    if (hasSelection != selectedPass) continue;
    auto value = [&](long long s) {
      return c.values[static_cast<size_t>(s) * c.channelCount + static_cast<size_t>(slot)];
    };
    const RGBAi curveColor = GetPickColor(first + 1 + ChannelSlots * static_cast<unsigned>(track) + ch);
    // The curve across the view: flat or periodic outside the keys. Only the samples of the
    // segments that can reach the scissor rectangle (the pixel picked) are sent, on the same grid
    // of times as the whole curve, so the pixels near it are those the whole curve would give.
    std::vector<Vertex> line;
    const long long from = static_cast<long long>(std::floor(ts)), to = static_cast<long long>(std::ceil(te));
    const long long period = static_cast<long long>(n > 1 ? n - 1 : 1);
    long long begin = from, end = to;
    if (nearFrom <= nearTo) {
      if (nearFrom > static_cast<float>(from)) {
        const long long skipped = static_cast<long long>((nearFrom - static_cast<float>(from)) / step) - 1;
        begin = from + std::max<long long>(0, skipped) * step;
      }
      if (nearTo < static_cast<float>(to))
        end = std::max(begin, static_cast<long long>(std::ceil(nearTo)) + step);
    }
    for (long long t = begin;; t += step) {
      const long long at = std::min(t, to);
      long long s = at - t0;
      if (s < 0 || s >= static_cast<long long>(n)) {
        if (stack->IsLooping() && n > 1) {
          s %= period;
          if (s < 0) s += period;
        } else {
          s = s < 0 ? 0 : static_cast<long long>(n - 1);
        }
      }
      line.push_back({map.TimeToX(static_cast<float>(at)), map.ValueToY(value(s)), curveColor});
      if (at == to || at > end) break;
    }
    DrawLines(line, EPrimitive::LineStrip, PickLineWidth);
    auto elementId = [&](int k, unsigned e) {
      return first + 1 + ChannelSlots * nT +
             3u * ((ChannelSlots * static_cast<unsigned>(track) + ch) * static_cast<unsigned>(keys) +
                   static_cast<unsigned>(k)) +
             e;
    };
    auto keyVisible = [&](int k) {
      const float time = static_cast<float>(stack->Time(static_cast<uint32_t>(k)));
      return time >= std::floor(ts) - 1.f && time <= std::ceil(te) + 1.f;
    };
    if (hasSelection && !IsRotationChannel(ch)) {
      for (int k = 0; k < keys; ++k) {
        QPointF p, in, out;
        if (!keyVisible(k) || !GetKeyPoint(track, ch, k, p) || !GetHandlePoints(track, ch, k, in, out))
          continue;
        if (k > 0) {
          const RGBAi color = GetPickColor(elementId(k, 0));
          DrawLines({{float(p.x()), float(p.y()), color}, {float(in.x()), float(in.y()), color}},
                    EPrimitive::Lines, PickLineWidth);
        }
        if (k + 1 < static_cast<int>(stack->GetTimeArraySize())) {
          const RGBAi color = GetPickColor(elementId(k, 2));
          DrawLines({{float(p.x()), float(p.y()), color}, {float(out.x()), float(out.y()), color}},
                    EPrimitive::Lines, PickLineWidth);
        }
      }
    }
    const int side = CRenderEngine::CurveboardTangentGizmoSizePick;
    for (int k = 0; k < keys; ++k) {
      QPointF p;
      if (!keyVisible(k) || !GetKeyPoint(track, ch, k, p)) continue;
      FillSquare(float(p.x()), float(p.y()), side, GetPickColor(elementId(k, 1)));
      if (!hasSelection) continue;
      QPointF in, out;
      if (!GetHandlePoints(track, ch, k, in, out)) continue;
      if (k > 0 || IsRotationChannel(ch))
        FillSquare(float(in.x()), float(in.y()), side, GetPickColor(elementId(k, 0)));
      if (k + 1 < static_cast<int>(stack->GetTimeArraySize()) || IsRotationChannel(ch))
        FillSquare(float(out.x()), float(out.y()), side, GetPickColor(elementId(k, 2)));
    }
  }
}

int CCurveboard::CanPick(unsigned flags) {
  // Where a rectangle selection may start, the press goes to the views instead.
  return CanPick((flags & MouseShift) != 0, (flags & MouseControl) != 0) ? 0 : 2;
}

bool CCurveboard::CanPick(bool add, bool remove) {
  const bool capture = HasCapture();
  CControlHost* host = GetHost();
  const bool alt = host && host->_altDown;
  if (!IsAnythingSelected(GetScene())) return add || capture;
  return add || remove || capture || alt;
}

bool CCurveboard::ComputeRectanglePick(const QRectangle& rectangle, RectanglePick& pick) const {
  pick = RectanglePick();
  CScene* scene = GetScene();
  CAnimStack* stack = _cachedStack;
  if (!scene || !stack || stack != GetStack() || _cache.empty()) return false;
  const PassMapping pass(*this);
  QRectangle area;
  const bool docked = IsDocked() && GetDockRect(area, true);
  const QRectangle r(std::min(rectangle.left, rectangle.right), std::min(rectangle.top, rectangle.bottom),
                     std::max(rectangle.left, rectangle.right), std::max(rectangle.top, rectangle.bottom));
  auto contains = [](const QRectangle& rect, int x, int y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  };
  auto inside = [&](const QPointF& p) {
    const int x = static_cast<int>(std::floor(p.x())), y = static_cast<int>(std::floor(p.y()));
    if (docked && !contains(area, x, y)) return false;
    return contains(r, x, y);
  };
  const uint32_t display = scene->GetCurveboardChannelDisplay();
  const int keys = stack->GetNbKeysConsideringLoop();
  pick.masks.resize(_cache.size());
  for (size_t t = 0; t < _cache.size(); ++t) {
    const size_t entries = std::max<size_t>(SelectionMasks(_tracks[t]).size(), static_cast<size_t>(keys));
    pick.masks[t].assign(entries * 3, 0u);
    const uint32_t selected = SelectedChannels(static_cast<int>(t));
    for (unsigned ch = 0; ch < ChannelSlots; ++ch) {
      if (_cache[t].SlotOf(ch) < 0 || !(display & (1u << ch))) continue;
      for (int k = 0; k < keys; ++k) {
        QPointF p, in, out;
        if (!GetKeyPoint(static_cast<int>(t), ch, k, p)) continue;
        const size_t base = static_cast<size_t>(k) * 3;
        if (inside(p)) {
          pick.masks[t][base + 1] |= 1u << ch;
          pick.keys = true;
        }
        if (!(selected & (1u << ch)) || !GetHandlePoints(static_cast<int>(t), ch, k, in, out)) continue;
        if (inside(in)) {
          pick.masks[t][base] |= 1u << ch;
          pick.keys = true;
        }
        if (inside(out)) {
          pick.masks[t][base + 2] |= 1u << ch;
          pick.keys = true;
        }
      }
    }
  }
  if (pick.keys) return true;
  // No key and no handle: the curves with a sample inside the rectangle's rows, or crossing them
  // between two samples.
  const Mapping map = GetMapping();
  pick.curves.assign(_cache.size(), 0u);
  const long long from = static_cast<long long>(std::floor(map.XToTime(static_cast<float>(r.left))));
  const long long to = static_cast<long long>(std::ceil(map.XToTime(static_cast<float>(r.right + 1))));
  const long long t0 = stack->Time(0);
  for (size_t t = 0; t < _cache.size(); ++t) {
    const CurveCache& c = _cache[t];
    const long long n = static_cast<long long>(c.GetSampleCount());
    if (n == 0) continue;
    for (unsigned ch = 0; ch < ChannelSlots; ++ch) {
      const int slot = c.SlotOf(ch);
      if (slot < 0 || !(display & (1u << ch))) continue;
      int previousSide = 2;  // none yet
      for (long long time = std::max(from, t0); time <= std::min(to, t0 + n - 1); ++time) {
        const float x = map.TimeToX(static_cast<float>(time));
        if (docked && (x < static_cast<float>(area.left) || x > static_cast<float>(area.right + 1))) continue;
        const float y = map.ValueToY(
            c.values[static_cast<size_t>(time - t0) * c.channelCount + static_cast<size_t>(slot)]);
        const int side = y < static_cast<float>(r.top) ? -1 : y > static_cast<float>(r.bottom + 1) ? 1 : 0;
        if (side == 0 || (previousSide != 2 && previousSide == -side)) {
          pick.curves[t] |= 1u << ch;
          pick.hit = true;
          break;
        }
        previousSide = side;
      }
    }
  }
  return pick.hit;
}

void CCurveboard::OnRectanglePick(const QRectangle& rectangle, unsigned flags) {
  RectanglePick pick;
  if (!ComputeRectanglePick(rectangle, pick)) return;
  std::vector<CAnimTrackBase*> tracks;
  for (size_t t = 0; t < _tracks.GetCount(); ++t) tracks.push_back(_tracks[t]);
  CUserActionManager* manager = CUserActionManager::Get();
  if (pick.keys) {
    std::vector<std::vector<unsigned>*> perTrack;
    for (auto& m : pick.masks) perTrack.push_back(&m);
    manager->ExecuteAction(CAtom("SelectKeysTangents"),
                           CParamList(3, new CParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                                      new CParameterDirect<std::vector<std::vector<unsigned>*>*>(&perTrack),
                                      new CParameterDirect<unsigned>(flags)),
                           nullptr);
    return;
  }
  manager->ExecuteAction(CAtom("SelectCurves"),
                         CParamList(3, new CParameterDirect<std::vector<CAnimTrackBase*>*>(&tracks),
                                    new CParameterDirect<std::vector<unsigned>*>(&pick.curves),
                                    new CParameterDirect<unsigned>(flags)),
                         nullptr);
}
