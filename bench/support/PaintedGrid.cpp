/*
 * Builds a skinned grid, sets up the paint brush, and works out which pixel shows the grid's
 * middle. The scene needs its layout and size first, because the last step projects through the
 * view found under the window's centre. The brush settings and the painter's scene are shared
 * state that outlives this call.
 */
#include "bench/support/PaintedGrid.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "bench/support/GridMesh.h"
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
#include "views/PomeliaViewPainter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <stdexcept>
#include <vector>

PaintedGrid BuildPaintedGrid(uint32_t side) {
  CDataObjectContentRegManager::FinalizeAll();
  PaintedGrid p;
  p.document = CFileObject::Create_();
  // Undo is suspended before anything is added to the document, and stays so on return.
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
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      vertices.emplace_back(10.f * x / (side - 1) - 5.f, 10.f * y / (side - 1), 0.f, 1.f);
  p.mesh->SetVertexArray(vertices);
  SetGridQuads(p.mesh, side);
  p.mesh->SetSkinned(true);
  CVertexWeightArray half;
  // The two halves add up to 1, and the same array serves every vertex, in both the smooth and the
  // rigid weights.
  half.WeightArray = {{0, 0.5f}, {1, 0.5f}};
  SetMemberValue(p.mesh, CMesh::__SkinWeightArray, std::vector<CVertexWeightArray>(vertices.size(), half));
  SetMemberValue(p.mesh, CMesh::__RigidSkinWeightArray,
                 std::vector<CVertexWeightArray>(vertices.size(), half));
  // The pose is captured after both joints exist and the upper one has been moved to its place.
  SetMemberValue(p.mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(character));
  SetMemberValue(character, CCharacter::__StartMode, false);
  CSkinWorkshopInfo::GetInfo(p.scene)->SetWeightTable({{root}, {upper}});
  CSelection::SelectObject(upper);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  root->SetRenderGTM(Mat4f(1.f));
  // The render matrix is set by hand to the same one-unit offset the joint was given above, with
  // the root at the origin.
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
  // The order matters: the matrix is asked for after UpdateView has found a view at this point,
  // and a failure of either ends the build.
  if (!painter->UpdateView(middle) || !painter->ComputeCamProjViewMatrix(matrix, middle))
    throw std::runtime_error("no view under the middle of the window");
  // (0, 5, 0) is the middle of the ranges the vertices were spread over.
  const Vec4f clip = matrix * Vec4f(0.f, 5.f, 0.f, 1.f);
  // After the division by w the result is taken as pixels within the view, so adding the view's
  // left and top edges gives a window position.
  p.centre = QPoint(static_cast<int>(clip.x / clip.w) + painter->m_rect.left,
                    static_cast<int>(clip.y / clip.w) + painter->m_rect.top);
  return p;
}
