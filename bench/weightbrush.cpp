// The weight brush's step on a skinned grid of 448 x 448 vertices (200,704), front and back: the
// deformed positions, the projection of every vertex, the weights under the brush moved toward their
// targets, and the repaint request. BM_BrushToolStep is one step as the tool takes it from a mouse
// move during a stroke; BM_PainterStepAlone the painter's step alone, so that the tool's own share
// shows as their difference. Goal: a tool step under 16.7 ms (one frame at 60 frames a second), the
// tool's share at most 10 % of the painter's step.
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/HostInput.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSide = 448;

template <class T>
T* Named(const char* name, CDataObject* parent) {
  T* object = T::Create_();
  object->SetName(CAtom(QString::fromLatin1(name)));
  object->SetParent(parent);
  return object;
}

struct Painted {
  CFileObject* document = nullptr;
  CScene* scene = nullptr;
  CMesh* mesh = nullptr;
  QPoint centre;
};

// A character with two joints and a grid 10 units wide, facing the perspective camera, skinned
// half and half to the two joints; the upper joint is the paint joint.
Painted& Setup() {
  static Painted painted = [] {
    CDataObjectContentRegManager::FinalizeAll();
    Painted p;
    p.document = CFileObject::Create_();
    p.document->SetUndoSuspended(true);
    p.scene = CScene::Create_();
    p.scene->SetParent(p.document);
    p.scene->CreateLayouts();
    p.scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
    p.scene->OnSize(1280, 720);
    CCharacter* character = Named<CCharacter>("Rig", p.scene);
    CJoint* root = Named<CJoint>("J0", character);
    CJoint* upper = Named<CJoint>("J1", root);
    upper->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)));
    p.mesh = Named<CMesh>("Skin", character);
    std::vector<Vec4f> vertices;
    std::vector<CPolygon> polygons;
    std::vector<uint32_t> corners;
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        vertices.emplace_back(10.f * x / (kSide - 1) - 5.f, 10.f * y / (kSide - 1), 0.f, 1.f);
    for (uint32_t y = 0; y + 1 < kSide; ++y)
      for (uint32_t x = 0; x + 1 < kSide; ++x) {
        CPolygon quad;
        for (uint32_t v : {y * kSide + x, y * kSide + x + 1, (y + 1) * kSide + x + 1, (y + 1) * kSide + x}) {
          quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
          corners.push_back(v);
        }
        polygons.push_back(quad);
      }
    p.mesh->SetVertexArray(vertices);
    SetMemberValue(p.mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(p.mesh, CMesh::__PolygonArray, polygons);
    p.mesh->SetSkinned(true);
    CVertexWeightArray half;
    half.WeightArray = {{0, 0.5f}, {1, 0.5f}};
    SetMemberValue(p.mesh, CMesh::__SkinWeightArray, std::vector<CVertexWeightArray>(vertices.size(), half));
    SetMemberValue(p.mesh, CMesh::__RigidSkinWeightArray,
                   std::vector<CVertexWeightArray>(vertices.size(), half));
    SetMemberValue(p.mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(character));
    SetMemberValue(character, CCharacter::__StartMode, false);
    CSkinWorkshopInfo::GetInfo(p.scene)->SetWeightTable({{root}, {upper}});
    CSelection::SelectObject(upper);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    root->SetRenderGTM(Mat4f(1.f));
    upper->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)));

    CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, true);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.6f);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t{0});
    SetMemberValue(preferences, CSkinWorkshopPreferences::__BrushType, uint8_t{0});
    SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, 0.1f);

    // The brush goes where the grid's middle is drawn.
    CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
    painter->m_scene = p.scene;
    const QPoint middle(640, 360);
    Mat4f matrix;
    if (!painter->UpdateView(middle) || !painter->ComputeCamProjViewMatrix(matrix, middle))
      throw std::runtime_error("no view under the middle of the window");
    const Vec4f clip = matrix * Vec4f(0.f, 5.f, 0.f, 1.f);
    p.centre = QPoint(static_cast<int>(clip.x / clip.w) + painter->m_rect.left,
                      static_cast<int>(clip.y / clip.w) + painter->m_rect.top);
    return p;
  }();
  return painted;
}

// The vertices the last step moved off their even share.
void Count(benchmark::State& state, const Painted& p, bool painted) {
  if (!painted) state.SkipWithError("the brush painted nothing");
  size_t reached = 0;
  for (const CVertexWeightArray& weights : p.mesh->GetSkinWeightArray())
    if (std::fabs(weights.GetWeight(1) - 0.5f) > 1e-4f) ++reached;
  state.counters["vertices"] = static_cast<double>(p.mesh->GetVertexArray().size());
  state.counters["painted"] = static_cast<double>(reached);
}

void BM_PainterStepAlone(benchmark::State& state) {
  Painted& p = Setup();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  bool remove = false;
  bool painted = true;
  int side = 0;
  for (auto _ : state) {
    state.PauseTiming();
    painter->ClearPaintTargetsMap();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, remove);
    remove = !remove;
    side = 1 - side;
    state.ResumeTiming();
    painted &= painter->DoAt(false, p.centre + QPoint(side * 40, 0));
  }
  Count(state, p, painted);
}
BENCHMARK(BM_PainterStepAlone)->Unit(benchmark::kMillisecond);

void BM_BrushToolStep(benchmark::State& state) {
  Painted& p = Setup();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__TransformMode, int32_t{5});
  CUserActionManager* manager = CUserActionManager::Get();
  manager->BeginInteractiveAction(CActionPaint::ActionInfo);
  auto* brush = static_cast<CActionPaint*>(manager->GetActiveTool());
  // The press takes the mouse; the moves then paint, one step each (40 pixels apart, beyond the
  // step distance).
  brush->OnLButtonDown(CHostInput::FlagLeft, p.centre);
  bool painted = true;
  int side = 0;
  for (auto _ : state) {
    state.PauseTiming();
    painter->ClearPaintTargetsMap();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, side == 0 ? 0.1f : 0.05f);
    side = 1 - side;
    const QPoint before = brush->GetLastStepPoint();
    state.ResumeTiming();
    brush->OnMouseMove(CHostInput::FlagLeft, p.centre + QPoint(side * 40, 0));
    state.PauseTiming();
    painted &= brush->GetLastStepPoint() != before;
    state.ResumeTiming();
  }
  brush->OnLButtonUp(0, p.centre);
  manager->EndInteractiveAction();
  Count(state, p, painted);
}
BENCHMARK(BM_BrushToolStep)->Unit(benchmark::kMillisecond);

}  // namespace
