/*
 * Draws lines, rectangle outlines and borders given in integer coordinates, through the engine's
 * vertex gathering. A drawer shifts the engine's world by half a unit for as long as it lives.
 * Each drawing call sets the colour, activates a program with its uniforms, adds vertices, draws
 * them as one primitive kind and deactivates the program, and the border does so in two rounds.
 * The line width lives in the engine class, not in the drawer, and helps to choose the program.
 */
#include "render/OpenGLLineDrawer.h"

#include "render/GLFunctions.h"
#include "render/OpenGLRenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/type_ptr.hpp>

COpenGLLineDrawer::COpenGLLineDrawer(COpenGLRenderEngine* engine) : _engine(engine) {
  // Where one unit is one pixel, this moves integer coordinates onto pixel centres: 10 becomes
  // 10.5.
  _engine->TranslateWorld(0.5f, 0.5f, 0.f);
}

COpenGLLineDrawer::~COpenGLLineDrawer() {
  // Undoes the constructor's shift through the stored pointer, so the engine must outlive the
  // drawer.
  _engine->TranslateWorld(-0.5f, -0.5f, 0.f);
}

void COpenGLLineDrawer::SetWidth(float width) {
  // The value is static in the engine class, so it outlasts this drawer and applies to later ones
  // until set again.
  CRenderEngine::_actualLineWidth = width;
}

void COpenGLLineDrawer::SetAntialiasing(bool on) {
  on ? GLF()->glEnable(GL_LINE_SMOOTH) : GLF()->glDisable(GL_LINE_SMOOTH);
}

bool COpenGLLineDrawer::ActivateLineProgram(bool wide) {
  CShaderManager* manager = CShaderManager::Get();
  // Only a width of exactly 1 without `wide` takes the plain colour program; 1.5, or 1 with `wide`
  // set, goes to LineToTriangle.
  const bool thin = !wide && CRenderEngine::_actualLineWidth == 1.0f;
  CShaderProgram* program = manager ? manager->GetProgram(thin ? CShaderManager::DefaultShaderColor
                                                               : CShaderManager::LineToTriangle)
                                    : nullptr;
  // Callers return on false before adding vertices, so none are left gathered for a later draw.
  if (!program) return false;
  program->Activate();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  const glm::mat4 mvp = _engine->ComputeModelViewProjectionMatrix();
  // glUniform calls write to the program in use, so this has to follow Activate.
  gl->glUniformMatrix4fv(_engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                         GL_FALSE, glm::value_ptr(mvp));
  if (!thin) {
    gl->glUniform1f(_engine->GetUniformLocation(QStringLiteral("ratio")), _engine->GetScreenRatio());
    gl->glUniform1f(_engine->GetUniformLocation(QStringLiteral("width")), CRenderEngine::_actualLineWidth);
  }
  return true;
}

void COpenGLLineDrawer::DrawLine(int x1, int y1, int x2, int y2, const RGBAi& color) {
  _engine->SetColor(color);
  if (!ActivateLineProgram(false)) return;
  _engine->AddVertexAndColor({static_cast<float>(x1), static_cast<float>(y1), 0.f});
  _engine->AddVertexAndColor({static_cast<float>(x2), static_cast<float>(y2), 0.f});
  _engine->Draw(EPrimitive::Lines);
  // ActivateLineProgram answers only success, so the program is reached through the manager's
  // static pointer.
  CShaderManager::_currentProgram->Deactivate();
}

void COpenGLLineDrawer::DrawLineRect(const QRectangle& r, const RGBAi& color) {
  _engine->SetColor(color);
  if (!ActivateLineProgram(false)) return;
  const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
  const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
  _engine->AddVertexAndColor({l, t, 0.f});
  _engine->AddVertexAndColor({rr, t, 0.f});
  _engine->AddVertexAndColor({rr, b, 0.f});
  _engine->AddVertexAndColor({l, b, 0.f});
  // The loop joins the last corner back to the first, so four vertices give four sides.
  _engine->Draw(EPrimitive::LineLoop);
  CShaderManager::_currentProgram->Deactivate();
}

void COpenGLLineDrawer::DrawLineBorder(const QRectangle& r, const RGBAi& color) {
  _engine->SetColor(color);
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* points = manager ? manager->GetProgram(CShaderManager::DefaultShaderColor) : nullptr;
  // Points and lines are independent: if this program is missing, the sides below are still drawn.
  if (points) {
    points->Activate();
    const glm::mat4 mvp = _engine->ComputeModelViewProjectionMatrix();
    GLF()->glUniformMatrix4fv(_engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                              GL_FALSE, glm::value_ptr(mvp));
    // The points sit one unit inside each corner: for a rectangle from (0, 0) to (10, 10) they are
    // (1, 1), (9, 1), (1, 9) and (9, 9).
    _engine->AddVertexAndColor({static_cast<float>(r.left + 1), static_cast<float>(r.top + 1), 0.f});
    _engine->AddVertexAndColor({static_cast<float>(r.right - 1), static_cast<float>(r.top + 1), 0.f});
    _engine->AddVertexAndColor({static_cast<float>(r.left + 1), static_cast<float>(r.bottom - 1), 0.f});
    _engine->AddVertexAndColor({static_cast<float>(r.right - 1), static_cast<float>(r.bottom - 1), 0.f});
    _engine->Draw(EPrimitive::Points);
    points->Deactivate();
  }
  // Asks for the wide program even at width 1, unlike DrawLine and DrawLineRect.
  if (!ActivateLineProgram(true)) return;
  auto line = [this](int x1, int y1, int x2, int y2) {
    _engine->AddVertexAndColor({static_cast<float>(x1), static_cast<float>(y1), 0.f});
    _engine->AddVertexAndColor({static_cast<float>(x2), static_cast<float>(y2), 0.f});
  };
  // The sides start one unit past the corner: in the same rectangle the left one runs from (0, 1)
  // to (0, 10) and the top one from (1, 0) to (10, 0), so neither touches (0, 0).
  line(r.left, r.top + 1, r.left, r.bottom);
  line(r.right, r.top + 1, r.right, r.bottom);
  line(r.left + 1, r.top, r.right, r.top);
  line(r.left + 1, r.bottom, r.right, r.bottom);
  // The lambda only gathers vertices; all eight go out in this one draw, two per side.
  _engine->Draw(EPrimitive::Lines);
  CShaderManager::_currentProgram->Deactivate();
}
