// The weight brush drawn over a mesh in a view: its soft inside, its rim, its centre dot and the
// add mode's icon, against a golden image; and the scanner's picture in its place while scanning.

#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderEnums.h"
#include "render/RenderManager.h"
#include "render/gltests/RenderFixture.h"
#include "render/gltests/SkinnedFeedback.h"
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRings = 5;
constexpr int kSegments = 12;
const RGBAi kBackground{40, 40, 48, 255};

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/views/gltests/data/") + QLatin1String(name);
}

// A cylinder of radius 1 and height 4 skinned to one joint, seen from the front.
class PainterBrushViewGL : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    RenderFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
  }

  void SetUp() override {
    RenderFixture::SetUp();
    _document = CFileObject::Create_();
    _scene = CScene::Create_();
    _scene->SetParent(_document);
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    _joint = pomtest::MakeNamed<CJoint>("J0", _character);
    _mesh = pomtest::MakeNamed<CMesh>("Skin", _character);
    std::vector<Vec4f> vertices;
    for (int r = 0; r < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        const float a = 2.f * 3.14159265f * float(s) / kSegments;
        vertices.emplace_back(std::cos(a), float(r), std::sin(a), 1.f);
      }
    std::vector<uint32_t> corners;
    std::vector<CPolygon> quads;
    std::vector<Vec4f> normals;
    for (int r = 0; r + 1 < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        CPolygon quad;
        const int n = (s + 1) % kSegments;
        for (int v :
             {r * kSegments + s, (r + 1) * kSegments + s, (r + 1) * kSegments + n, r * kSegments + n}) {
          quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
          corners.push_back(static_cast<uint32_t>(v));
          normals.emplace_back(vertices[static_cast<size_t>(v)].x, 0.f, vertices[static_cast<size_t>(v)].z,
                               0.f);
        }
        quads.push_back(quad);
      }
    std::vector<uint32_t> normalIndices(corners.size());
    for (uint32_t c = 0; c < corners.size(); ++c) normalIndices[c] = c;
    _mesh->SetVertexArray(vertices);
    SetMemberValue(_mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(_mesh, CMesh::__NormalArray, normals);
    SetMemberValue(_mesh, CMesh::__NormalIArray, normalIndices);
    SetMemberValue(_mesh, CMesh::__PolygonArray, quads);
    _mesh->SetSkinned(true);
    CVertexWeightArray whole;
    whole.WeightArray.emplace_back(0, 1.f);
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, std::vector<CVertexWeightArray>(vertices.size(), whole));
    SetMemberValue(_mesh, CMesh::__RigidSkinWeightArray,
                   std::vector<CVertexWeightArray>(vertices.size(), whole));
    SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 12.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 12.f);
    // Without the ground grid and the joints: the pictures hold the mesh and the brush alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, uint32_t{CCameraBase::RenderTextured});
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    _character->ComputeRenderGTT(Transform());
    _joint->ComputeRenderGTT(Transform(_character->GetRenderGTM(), Vec3f(1.f)));
    _mesh->ComputeRenderGTT(Transform(_character->GetRenderGTM(), Vec3f(1.f)));
    _view = CPomeliaView(0, QRectangle(0, 0, Width - 1, Height - 1), _scene, -1);
    _view.ChangeCamera(_camera);
    CRenderManager::CFrameRect viewport;
    viewport.width = Width;
    viewport.height = Height;
    CRenderManager::Get()->SetViewport(viewport);
    _camera->Setup(false);
  }

  void TearDown() override {
    _document->Destroy();
    CGPUSkinningManager::Release();
    RenderFixture::TearDown();
  }

  QImage Draw(const QPoint& centre, int radius, bool hard, bool scanning) {
    _engine->Clear(kBackground);
    _engine->Clear();
    _view.Render();
    CPomeliaViewPainter::DrawBrush(QRectangle(0, 0, Width - 1, Height - 1), centre, radius,
                                   CPomeliaViewPainter::PaintAdd, hard, false, scanning);
    return GrabHost();
  }
  QPoint Screen(const Vec3f& world) const {
    const glm::vec4 clip = _camera->GetProjMatrix() * _camera->GetViewMatrix() * glm::vec4(world, 1.f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return QPoint(int((ndc.x + 1.f) * 0.5f * Width), int((1.f - ndc.y) * 0.5f * Height));
  }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _character = nullptr;
  CJoint* _joint = nullptr;
  CMesh* _mesh = nullptr;
  CCamera* _camera = nullptr;
  CPomeliaView _view{0, QRectangle(), nullptr, -1};
};

TEST_F(PainterBrushViewGL, TheSoftBrushOverTheMeshMatchesItsPicture) {
  const QPoint centre = Screen(Vec3f(0.f, 2.f, 1.f));
  const QImage image = Draw(centre, 90, false, false);
  CPomeliaViewPainter::LoadBrushImages();
  ASSERT_NE(CPomeliaViewPainter::_sBrushBorder, 0u) << "the brush pictures are missing";
  ASSERT_NE(CPomeliaViewPainter::_sBrushAddActionTexId, 0u);
  // The rim is drawn in the interface grey on the circle, left of the centre.
  const QRgb rim = image.pixel(centre.x() - 86, centre.y());
  EXPECT_GT(qRed(rim), 150) << qRed(rim);
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("painter-brush-over-mesh.png")));
}

TEST_F(PainterBrushViewGL, WhileScanningOnlyTheScannerIsDrawn) {
  const QPoint centre = Screen(Vec3f(0.f, 2.f, 1.f));
  const QImage image = Draw(centre, 90, true, true);
  // No rim where the brush's circle would be.
  const QImage bare = Draw(centre, 0, true, true);
  EXPECT_EQ(image.pixel(centre.x() - 86, centre.y()), bare.pixel(centre.x() - 86, centre.y()));
  // The scanner's cross arm left of the centre is drawn.
  const QRgb arm = image.pixel(centre.x() - 6, centre.y());
  EXPECT_GT(qRed(arm), 150) << qRed(arm);
}

// The weight brush tool's picture over the mesh: the soft disc, the centre dot, the aim mode's icon
// at the circle's lower right (the radius of 60 pixels passes the icon's 56), the scanner's picture
// below the centre and the 40-segment outline.
TEST_F(PainterBrushViewGL, TheBrushToolDrawsItsDiscDotModeIconScannerAndOutline) {
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.5f);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t{1});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__BrushType, uint8_t{0});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__Scanner, true);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, false);
  const QPoint centre = Screen(Vec3f(0.f, 2.f, 1.f));
  _engine->Clear(kBackground);
  _engine->Clear();
  _view.Render();
  _engine->SetProjectionMatrix(glm::mat4(1.f));
  _engine->SetViewMatrix(CPomeliaView::PixelMatrix(Width, Height));
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), true);
  _engine->EnableDepthTest(false);
  _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  CActionPaint brush;
  ASSERT_TRUE(brush.DrawBrushAt(centre, Height, false, false));
  // The framebuffer reads back bottom row first; turned upright to compare with the screen.
  const QImage image = GrabHost().mirrored(false, true);
  ASSERT_EQ(CActionPaint::ComputeBrushRadius(0.5f, Height), 60);
  // The outline lies one pixel outside the radius, in the light grey of the tool.
  // (The midline falls between two pixel rows: the brighter of the two is the outline's.)
  const int rim = std::max(qRed(image.pixel(centre.x() - 1 + 61, centre.y())),
                           qRed(image.pixel(centre.x() - 1 + 61, centre.y() - 1)));
  EXPECT_GT(rim, 150) << rim;
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("brush-tool-aim-scanner.png")));
}

// After a stroke on a posed body the card draws what the processor computes: the painted weights
// reach the skinning the views draw with.
TEST_F(PainterBrushViewGL, AfterAStrokeTheCardSkinsThePaintedWeightsAsTheProcessorDoes) {
  CJoint* upper = pomtest::MakeNamed<CJoint>("J1", _joint);
  SetMemberValue(upper, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
  CSkinWorkshopInfo::GetInfo(_scene)->SetWeightTable({{_joint}, {upper}});
  CSelection::SelectObject(upper);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  _scene->CreateLayouts();
  _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
  _scene->OnSize(Width, Height);
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, true);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__BrushType, uint8_t{1});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t{0});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, false);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, 0.6f);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__Strength, 1.f);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.3f);
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  painter->m_scene = _scene;
  // The brush where the middle ring is drawn.
  const QPoint middle(Width / 2, Height / 2);
  ASSERT_TRUE(painter->UpdateView(middle));
  Mat4f matrix;
  ASSERT_TRUE(painter->ComputeCamProjViewMatrix(matrix, middle));
  const Vec4f clip = matrix * _mesh->GetRenderGTM() * Vec4f(1.f, 2.f, 0.f, 1.f);
  const QPoint at(int(clip.x / clip.w) + painter->m_rect.left, int(clip.y / clip.w) + painter->m_rect.top);
  painter->ClearPaintTargetsMap();
  EXPECT_TRUE(painter->DoAt(false, at));
  painter->ClearPaintTargetsMap();
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Paint"), 0);
  uint32_t upperIndex = 0;
  ASSERT_TRUE(_character->GetJointIndex(upper, upperIndex));
  size_t painted = 0;
  for (const CVertexWeightArray& weights : _mesh->GetSkinWeightArray())
    if (weights.GetWeight(upperIndex) > 0.5f) ++painted;
  ASSERT_GT(painted, 0u);

  // The upper joint turned 45 degrees round its head.
  _joint->SetRenderGTM(Mat4f(1.f));
  upper->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                      glm::rotate(Mat4f(1.f), glm::radians(45.f), Vec3f(0.f, 0.f, 1.f)));
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  std::vector<Vec4f> cpu;
  _mesh->ComputeSkinnedVertexArray(cpu);
  std::vector<uint32_t> corners;
  std::vector<Vec4f> card;
  ASSERT_TRUE(pomtest::CaptureSkinnedCorners(*_mesh, corners, card));
  ASSERT_FALSE(corners.empty());
  size_t moved = 0;
  for (size_t r = 0; r < corners.size(); ++r) {
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(card[r][k], cpu[corners[r]][k], 1e-4f) << "corner " << r << " vertex " << corners[r];
    if (glm::length(Vec3f(cpu[corners[r]]) - Vec3f(_mesh->GetVertexArray()[corners[r]])) > 1e-3f) ++moved;
  }
  EXPECT_GT(moved, 0u) << "the painted vertices follow the turned joint";
  painter->m_scene = nullptr;
}

}  // namespace
