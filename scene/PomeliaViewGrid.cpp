// The views' ground grid and the YZ snap plane shown while a creation drag holds an object on the
// plane x = 0.
#include "scene/PomeliaView.h"

#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/Units.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Used both for the grid's central lines when the dragged object is at the origin and for the
// outline of the snap plane.
constexpr RGBAi LightGrey{224, 224, 224, 255};
// How close to the plane x = 0 a dragged object counts as on it, and to the origin as at it.
constexpr float SnapTolerance = 0.005f;
constexpr float OriginDistance = 1e-5f;

// The three grid colours of the colour preferences, their defaults before the preferences load.
struct GridColors {
  RGBAi subdivision = CColorsPreferences::DefaultGridSubdivisionLinesColor;
  RGBAi edge = CColorsPreferences::DefaultGridEdgeLinesColor;
  RGBAi central = CColorsPreferences::DefaultGridCentralLineColor;
};

// The defaults stay in place when the preferences, their document or the colour node is missing,
// so the grid can be drawn at any time.
GridColors ReadGridColors() {
  GridColors colors;
  CPreferences* preferences = CPreferences::GetOrNot();
  if (preferences && preferences->GetDocument())
    if (const auto* prefs = preferences->GetPrefNode<CColorsPreferences>()) {
      colors.subdivision = CColorsPreferences::__GridSubdivisionLinesColor.Value(prefs);
      colors.edge = CColorsPreferences::__GridEdgeLinesColor.Value(prefs);
      colors.central = CColorsPreferences::__GridCentralLineColor.Value(prefs);
    }
  return colors;
}

CShaderProgram* ColorProgram() {
  CShaderManager* shaders = CShaderManager::Get();
  return shaders ? shaders->GetProgram(CShaderManager::DefaultShaderColor) : nullptr;
}

void AddSegment(std::vector<glm::vec2>& lines, glm::vec2 from, glm::vec2 to) {
  lines.push_back(from);
  lines.push_back(to);
}

// One line batch: the segments of `lines` in `color`, each grid point (a, b) placed at the grid
// matrix applied to the direction (a, 0, b).
void DrawBatch(CRenderEngine* engine, const std::vector<glm::vec2>& lines, const Mat4f& grid,
               const RGBAi& color) {
  // A ground-only grid has no subdivision or edge segments, so empty batches are normal here.
  if (lines.empty()) return;
  engine->SetColor(color);
  // With w = 0 the matrix's translation drops out: the grid is turned by the matrix but stays
  // centred on the origin.
  for (const glm::vec2& p : lines) engine->AddVertexAndColor(glm::vec3(grid * glm::vec4(p.x, 0.f, p.y, 0.f)));
  engine->Draw(EPrimitive::Lines);
}

}  // namespace

// Line i runs at t = i - n/2 in both directions, which centres the grid. With n = 20 and unit = 5,
// half is 10 and the edge lines fall at -10, -5, 5 and 10, while the subdivisions take the steps
// between them.
CPomeliaView::GridLines CPomeliaView::BuildGridLines(unsigned n, unsigned unit, bool directionTriangle,
                                                     bool groundOnly) {
  GridLines lines;
  const float half = float(n) / 2.f;
  // A zero `unit` must not get in: the remainder below would divide by zero and the second loop
  // would never advance.
  if (!groundOnly && unit > 0) {
    for (unsigned i = 0; i <= n; ++i) {
      // Multiples of `unit` belong to the edge list, so no line is drawn twice in two colours.
      if (i % unit == 0) continue;
      const float t = float(i) - half;
      AddSegment(lines.subdivision, {t, -half}, {t, half});
      AddSegment(lines.subdivision, {-half, t}, {half, t});
    }
    for (unsigned i = 0; i <= n; i += unit) {
      const float t = float(i) - half;
      // The middle line is left to the central list. The exact comparison works because an even n
      // makes `half` a whole number.
      if (t == 0.f) continue;
      AddSegment(lines.edge, {t, -half}, {t, half});
      // Only the line at b = +half is broken, and i reaches n only when n is a multiple of `unit`.
      // With half = 10 the gap runs from -0.5 to 0.5 and the tip lies at 10.5.
      if (i == n && directionTriangle) {
        // The far edge is broken by a small triangle pointing away from the viewer's side.
        AddSegment(lines.edge, {-half, half}, {-0.05f * half, half});
        AddSegment(lines.edge, {-0.05f * half, half}, {0.f, 1.05f * half});
        AddSegment(lines.edge, {0.f, 1.05f * half}, {0.05f * half, half});
        AddSegment(lines.edge, {0.05f * half, half}, {half, half});
      } else {
        AddSegment(lines.edge, {-half, t}, {half, t});
      }
    }
  }
  // Lengthened by the same 1.05 factor as the triangle, so the line ends exactly at its tip.
  AddSegment(lines.central, {0.f, -half}, {0.f, directionTriangle ? 1.05f * half : half});
  AddSegment(lines.central, {-half, 0.f}, {half, 0.f});
  return lines;
}

// Only x is held to the plane; y and z are free. (0.004, 2, 0) is on it, (0.006, 2, 0) is not, and
// (0, 0, 0) is ruled out by its length.
bool CPomeliaView::OnYZSnapPlane(const glm::vec3& position) {
  return std::fabs(position.x) <= SnapTolerance && glm::length(position) >= OriginDistance;
}

// Tests each axis on its own, not the distance. A point such as (0.004, 0, 0) passes both this
// test and OnYZSnapPlane.
bool CPomeliaView::AtGridOrigin(const glm::vec3& position) {
  return std::fabs(position.x) < SnapTolerance && std::fabs(position.y) < SnapTolerance &&
         std::fabs(position.z) < SnapTolerance;
}

void CPomeliaView::DrawGrid() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !m_camera || !m_scene) return;
  Mat4f grid(1.f);
  bool groundOnly = false;
  // The camera has the last word: it receives the grid flag, fills in the matrix and `groundOnly`,
  // and a false result means no grid.
  if (!m_camera->GetGridMatrix((m_camera->GetRenderFlags() & RenderGrid) != 0, grid, groundOnly)) return;
  CShaderProgram* program = ColorProgram();
  if (!program) return;
  const bool triangle = m_camera->DrawGridDirectionTriangle();
  const unsigned gridSize = m_scene->GetGridSize();
  const unsigned unit = CScene::__UnitSubdivision.Value(m_scene);
  // Zero subdivisions would make the scale below a division by zero.
  if (unit == 0) return;
  // An odd grid size is rounded up to even, so the middle always falls on a unit line. A size of 5
  // with 10 subdivisions gives n = 10 x 6 = 60 steps, 30 on each side.
  const unsigned n = unit * (gridSize + gridSize % 2);
  // Size of one grid step after the unit conversion. With a unit factor of 100 and 10
  // subdivisions, k = 0.01 / 10 = 0.001.
  const float k = (1.f / units::UnitFactor(m_scene->GetSizeUnit())) / float(unit);
  const GridLines lines = BuildGridLines(n, unit, triangle, groundOnly);
  GridColors colors = ReadGridColors();
  if (m_manipulatedObject && AtGridOrigin(glm::vec3(m_manipulatedObject->GetRenderGTM()[3])))
    colors.central = LightGrey;

  CRenderEngine::_actualLineWidth = 1.f;
  // The scale changes the engine's own model-view matrix, so it must come before the upload and is
  // undone by its reciprocal after the last batch; otherwise later drawing would be scaled too.
  engine->ScaleModelViewMatrix(glm::vec3(k));
  program->Activate();
  engine->UploadModelViewProjection();
  DrawBatch(engine, lines.subdivision, grid, colors.subdivision);
  DrawBatch(engine, lines.edge, grid, colors.edge);
  DrawBatch(engine, lines.central, grid, colors.central);
  program->Deactivate();
  engine->ScaleModelViewMatrix(glm::vec3(1.f / k));
  CRenderEngine::_actualLineWidth = 1.f;
}

bool CPomeliaView::ShowsYZSnapPlane() const {
  if (!m_manipulatedObject || !m_scene) return false;
  CCharacter* character = m_scene->GetCurrentCharacter();
  if (!character) return false;
  if (!OnYZSnapPlane(glm::vec3(m_manipulatedObject->GetRenderGTM()[3]))) return false;
  // The focused camera's grid flag decides, even when this view shows another camera.
  CCameraBase* focused = m_scene->GetFocusedCam();
  if (!focused || !(focused->GetRenderFlags() & RenderGrid)) return false;
  const int mode = character->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

void CPomeliaView::DrawYZSnapPlane() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !ShowsYZSnapPlane()) return;
  CShaderProgram* program = ColorProgram();
  if (!program) return;
  // Half the grid size in whole units, rounded down: both 10 and 11 give corners at 5 and -5.
  const float m = float(m_scene->GetGridSize() >> 1);
  const float scale = 1.f / units::UnitFactor(m_scene->GetSizeUnit());
  program->Activate();
  // The corners are in whole units, so unlike the grid this scale has no division by the
  // subdivisions. The reciprocal below takes it back.
  engine->ScaleModelViewMatrix(glm::vec3(scale));
  engine->UploadModelViewProjection();
  engine->SetColor(LightGrey);
  const glm::vec3 corners[4] = {{0.f, m, m}, {0.f, m, -m}, {0.f, -m, -m}, {0.f, -m, m}};
  // Each corner is joined to the next, and the remainder closes the outline from corner 3 back to
  // corner 0.
  for (int i = 0; i < 4; ++i) {
    engine->AddVertexAndColor(corners[i]);
    engine->AddVertexAndColor(corners[(i + 1) % 4]);
  }
  engine->Draw(EPrimitive::Lines);
  engine->ScaleModelViewMatrix(glm::vec3(1.f / scale));
  engine->SetColor(CRenderEngine::_colorReset);
  program->Deactivate();
}
