// What a view draws for its camera's render flags: the object passes in order, recorded by objects
// that log the render manager's pass, switches and colour mask each time they are drawn; the
// selection overlay of meshes over everything; and the four-view layout of a skinned character
// against golden images.
#include "app/selection/Selection.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/GLFunctions.h"
#include "render/OpenGLTextureContext.h"
#include "render/OpenGLRenderEngine.h"
#include "render/ProgramUniform.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/CameraBase.h"
#include "scene/CameraOrtho.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Logs "<label><pass>/<switches>" at each drawing, the switches as bits of CPomeliaView::EPassSwitch,
// followed by "m<mask>" when the colour mask is not all four channels (bit 0 red to bit 3 alpha).
class CPassRecorder : public CObject3D {
  POM_DATA_OBJECT(CPassRecorder)

 public:
  void Render() override {
    const CRenderManager* manager = CRenderManager::Get();
    unsigned switches = 0;
    for (unsigned i = 0; i < 6; ++i)
      if (manager->_passFlags[i]) switches |= 1u << i;
    GLboolean channels[4] = {};
    QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>()->glGetBooleanv(
        GL_COLOR_WRITEMASK, channels);
    unsigned mask = 0;
    for (unsigned i = 0; i < 4; ++i)
      if (channels[i]) mask |= 1u << i;
    std::string entry = _label + std::to_string(manager->_renderPass) + "/" + std::to_string(switches);
    if (mask != 15) entry += "m" + std::to_string(mask);
    Log().push_back(entry);
  }
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  std::string _label;
};
POM_DATA_OBJECT_CLASS(CPassRecorder, CObject3D, "View Pass Recorder", 0, "");

// Drawn in the on-top pass only.
class COnTopPassRecorder : public CPassRecorder {
  POM_DATA_OBJECT(COnTopPassRecorder)
};
POM_DATA_OBJECT_CLASS(COnTopPassRecorder, CPassRecorder, "View On Top Pass Recorder",
                      CPomeliaView::ClassOnTop, "");

namespace {

std::string Joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
  return text;
}

class ViewPassesGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 10.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 10.f);
    Look(_camera);
    CPassRecorder::Log().clear();
  }
  void TearDown() override {
    CGPUSkinningManager::Release();
    SceneViewGL::TearDown();
  }
  void Draw(uint32_t flags) {
    SetMemberValue(_camera, CCameraBase::__RenderFlags, flags);
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    _view.Render();
  }
  template <class T = CPassRecorder>
  T* Recorder(const char* label, CDataObject* parent) {
    T* recorder = pomtest::MakeNamed<T>(label, parent);
    recorder->_label = label;
    return recorder;
  }

  CCamera* _camera = nullptr;
};

// A hidden parent "p" with a shown child "c", and under it "g", an object of a class drawn on top:
// each flag set gives the passes in order, then the on-top pass.
TEST_F(ViewPassesGL, RenderFlagsChooseThePassesEachObjectIsDrawnIn) {
  CPassRecorder* parent = Recorder("p", _scene);
  CPassRecorder* child = Recorder("c", parent);
  Recorder<COnTopPassRecorder>("g", child);
  parent->ModifyFlags(0, CObject3D::FlagVisible);
  // Switch bits: 1 Unlit, 2 NoWireGhosts, 4 NoGhosts, 8 GhostsOnly, 16 LayerFilterSet,
  // 32 LayerFilterClear.
  const std::string wireOnly =
      "c3/18 c4/18 c6/18 c3/18 c7/18 "  // the filtered layers
      "c5/18m7 c3/16m7 "                // after the grid, against its depth alone
      "c3/34m7 c4/34m7 c6/34m7 c3/34m7 c7/34m7 g3/0m7";
  const struct {
    uint32_t flags;
    std::string log;
  } cases[] = {
      {0x1038, "c0/4 c4/18 c0/24 g3/0"},
      {0x2038, "c1/4 c4/18 c1/24 g3/0"},
      {0x9038, "c0/5 c4/19 c0/25 g3/1"},
      {0x5038, "c0/6 c7/2 c0/24 g3/0"},
      {0x4038, wireOnly},
      {0x0038, "g3/0"},
      {0x11038, "c0/4 c4/18 c0/24 g3/0"},
      {0x10038, wireOnly},
      {0x16038, wireOnly},
  };
  for (const auto& c : cases) {
    CPassRecorder::Log().clear();
    Draw(c.flags);
    EXPECT_EQ(Joined(CPassRecorder::Log()), c.log) << std::hex << c.flags;
  }
  // The switches are all off again after the view.
  for (bool on : CRenderManager::Get()->_passFlags) EXPECT_FALSE(on);
}

// The tripod of an axis view shows the camera's axes alone: a front view panned far from the
// origin still draws X in red and Y in green in its corner.
// The first component of the shaded meshes' three light colours, as the program holds them.
std::array<float, 3> LightColours() {
  std::array<float, 3> out{-1.f, -1.f, -1.f};
  CShaderProgram* program = CShaderManager::Get()->GetProgram(QStringLiteral("GPUSkinning"));
  if (!program) return out;
  program->Activate();
  GLint id = 0;
  GLF()->glGetIntegerv(GL_CURRENT_PROGRAM, &id);
  const char* names[3] = {"lightAmbiant", "lightDiffuse", "lightSpecular"};
  for (int i = 0; i < 3; ++i) {
    float value[4] = {-1.f, -1.f, -1.f, -1.f};
    const GLint location = GLF()->glGetUniformLocation(GLuint(id), names[i]);
    if (location >= 0) GLF()->glGetUniformfv(GLuint(id), location, value);
    out[size_t(i)] = value[0];
  }
  program->Deactivate();
  return out;
}

// A view sets the light of the shaded meshes before its passes; older documents' views keep
// whatever light is set.
TEST_F(ViewPassesGL, TheViewLightsTheShadedMeshesExceptInOlderDocuments) {
  const float other[4] = {0.7f, 0.7f, 0.7f, 1.f};
  const auto set = [&other] {
    for (const char* name : {"lightAmbiant", "lightDiffuse", "lightSpecular"})
      SetProgramUniform4(QStringLiteral("GPUSkinning"), QLatin1String(name), other);
  };
  set();
  Draw(0x11038);
  EXPECT_EQ(LightColours(), (std::array<float, 3>{0.7f, 0.7f, 0.7f}));
  Draw(0x1038);
  EXPECT_EQ(LightColours(), (std::array<float, 3>{0.15f, 1.f, 0.5f}));
}

TEST_F(ViewPassesGL, TripodOfAPannedAxisViewStaysInItsCorner) {
  CCameraOrtho* front = pomtest::MakeNamed<CCameraOrtho>("Front", _scene);
  for (const Vec3f& at : {Vec3f(0.f), Vec3f(300.f, -200.f, 50.f)}) {
    SCOPED_TRACE(at.x);
    SetMemberValue(front, CObject3D::__LTM, glm::translate(Mat4f(1.f), at));
    Look(front);
    Draw(0x1038);
    const QRectangle tripod = _view.TripodRect();
    int red = 0, green = 0;
    for (int y = tripod.top; y <= tripod.bottom; ++y)
      for (int x = tripod.left; x <= tripod.right; ++x) {
        const RGBAi p = ReadPixel(x, y);
        red += Near(p, RGBAi{244, 67, 54, 255}, 40);
        green += Near(p, RGBAi{0, 230, 118, 255}, 40);
      }
    EXPECT_GT(red, 3);
    EXPECT_GT(green, 3);
  }
}

// A flat mesh of 3 x 3 vertices (two units square, centred on the origin, facing the camera) with
// its centre vertex selected.
CMesh* NewSquare(CDataObject* parent, const char* name) {
  CMesh* mesh = pomtest::MakeNamed<CMesh>(name, parent);
  std::vector<Vec4f> vertices;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) vertices.emplace_back(float(x) - 1.f, float(y) - 1.f, 0.f, 1.f);
  std::vector<uint32_t> corners;
  std::vector<CPolygon> quads;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      CPolygon quad;
      for (int v : {y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x}) {
        quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(static_cast<uint32_t>(v));
      }
      quads.push_back(quad);
    }
  mesh->SetVertexArray(vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, quads);
  return mesh;
}

CSelection* SelectVertex(CMesh* mesh, size_t vertex) {
  auto* selection = CSelection::Create_();
  selection->SetParent(mesh);
  selection->SetTargetMember(&CMesh::__VertexArray);
  std::vector<bool> bits(mesh->GetVertexArray().size(), false);
  bits[vertex] = true;
  selection->SelectElements(bits);
  return selection;
}

// While a skin copy is under way, the selected vertices of the other meshes are drawn again over
// everything, even where the camera draws no object pass; without a skin-copy selection there is
// no overlay.
TEST_F(ViewPassesGL, SelectionOverlayOfMeshesDuringASkinCopy) {
  CMesh* source = NewSquare(_scene, "Source");
  SelectVertex(source, 4);
  // The skin copy's target, off to the side where the camera does not see it.
  CMesh* target = NewSquare(_scene, "Target");
  SetMemberValue(target, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(100.f, 0.f, 0.f)));
  CSelection* copySkin = SelectVertex(target, 0);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  for (CMesh* mesh : {source, target}) mesh->ComputeRenderGTT(Transform());
  const QPoint centre = Screen(Vec3f(0.f));
  const QPoint beside = Screen(Vec3f(0.5f, 0.5f, 0.f));
  const RGBAi background{0, 0, 0, 255};
  const struct {
    uint32_t flags;
    bool copySkin;
    bool drawn;
  } cases[] = {{0x0018, false, false}, {0x0018, true, true}};  // no grid: it crosses the centre
  for (const auto& c : cases) {
    copySkin->SetForCopySkin(c.copySkin);
    Draw(c.flags);
    EXPECT_NE(Near(ReadPixel(centre.x(), centre.y()), background), c.drawn) << c.copySkin;
    // No object pass drew the mesh itself.
    EXPECT_TRUE(Near(ReadPixel(beside.x(), beside.y()), background)) << c.copySkin;
  }
}

// The four-view layout (perspective, front, left and top) of a character: joints J0 at the origin,
// J1 40 cm up and J2 40 cm above it, and a cylinder of radius 12 cm round them, 80 cm high, skinned
// to the three joints, of a skin-coloured material and selected; J1 is bent 40 degrees about Z so
// that the bend shows.
class FourViewsGL : public SceneViewGL {
 protected:
  static constexpr int kRings = 9, kSegments = 16;

  void SetUp() override {
    SceneViewGL::SetUp();
    _scene->CreateLayouts();
    _scene->ChangeLayout(CScene::LayoutFourViews, -1, -1);
    _scene->OnSize(Width, Height);
    // The window's margins leave small views in an 800 x 600 target: the views take its quarters.
    std::vector<CPomeliaView>& views = *_scene->GetLayoutViews(CScene::LayoutFourViews);
    for (size_t v = 0; v < views.size(); ++v) {
      const int left = v % 2 ? Width / 2 : 0, top = v / 2 ? Height / 2 : 0;
      views[v].m_rect = QRectangle(left, top, left + Width / 2 - 2, top + Height / 2 - 2);
    }
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    CObject3D* parent = _character;
    for (int j = 0; j < 3; ++j)
      parent = _joints.emplace_back(pomtest::MakeNamed<CJoint>(QStringLiteral("J%1").arg(j), parent));
    CCharacterPose* pose = _character->FindRefPose();
    for (int j = 1; j < 3; ++j)
      pose->SetMatrix(_joints[size_t(j)]->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(0.f, 40.f, 0.f)));
    _mesh = pomtest::MakeNamed<CMesh>("Skin", _character);
    std::vector<Vec4f> vertices;
    std::vector<CVertexWeightArray> weights;
    for (int r = 0; r < kRings; ++r) {
      // Rings 0-2 follow J0, 3-5 blend J0 into J1 round the knee, 6-8 blend J1 into J2.
      const float h = 10.f * float(r);
      const float up = std::clamp((h - 20.f) / 40.f, 0.f, 1.f), top = std::clamp((h - 60.f) / 20.f, 0.f, 1.f);
      for (int s = 0; s < kSegments; ++s) {
        const float a = 2.f * 3.14159265f * float(s) / kSegments;
        vertices.emplace_back(12.f * std::cos(a), h, 12.f * std::sin(a), 1.f);
        CVertexWeightArray list;
        if (up < 1.f) list.WeightArray.emplace_back(0, 1.f - up);
        if (up > 0.f && top < 1.f) list.WeightArray.emplace_back(1, up * (1.f - top));
        if (top > 0.f) list.WeightArray.emplace_back(2, top);
        weights.push_back(list);
      }
    }
    std::vector<uint32_t> corners;
    std::vector<CPolygon> quads;
    for (int r = 0; r + 1 < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        CPolygon quad;
        const int n = (s + 1) % kSegments;
        for (int v :
             {r * kSegments + s, (r + 1) * kSegments + s, (r + 1) * kSegments + n, r * kSegments + n}) {
          quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
          corners.push_back(static_cast<uint32_t>(v));
        }
        quads.push_back(quad);
      }
    _mesh->SetVertexArray(vertices);
    SetMemberValue(_mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(_mesh, CMesh::__PolygonArray, quads);
    _mesh->SetSkinned(true);
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(_mesh, CMesh::__RigidSkinWeightArray, weights);
    SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    CMaterial* skin = pomtest::MakeNamed<CMaterial>("Skin", _scene);
    {
      CAccessor diffuse(skin, CMaterial::__Diffuse);
      diffuse.Value().Value = RGBAf{0.85f, 0.55f, 0.35f, 1.f};
    }
    _mesh->AddMaterial(skin);
    CSelection::Create_()->SetParent(_mesh);
    Select(_mesh);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    _mesh->InvalidateMember(CMesh::___optimizedRenderSelectionInfo);
    Frame();
    Pose();
  }
  void TearDown() override {
    CGPUSkinningManager::Release();
    SceneViewGL::TearDown();
  }

  // The perspective camera looks at the knee from the front, right and above; the axis views show
  // a metre and a half round it.
  void Frame() {
    const CReferenceArray<CCameraBase>& cameras = _scene->GetCameraList();
    const Vec3f knee(0.f, 40.f, 0.f), eye(110.f, 120.f, 190.f);
    SetMemberValue(cameras[0], CObject3D::__LTM, glm::inverse(glm::lookAt(eye, knee, Vec3f(0.f, 1.f, 0.f))));
    SetMemberValue(cameras[0], CCameraBase::___targetDistance, glm::length(eye - knee));
    for (int i = 1; i < 7; ++i) {
      CCameraBase* camera = cameras[size_t(i)];
      SetMemberValue(camera, CCameraOrtho::__CentimetersInHeight, 150.f);
      SetMemberValue(camera, CObject3D::__LTM,
                     glm::translate(Mat4f(1.f), knee) * CCameraOrtho::CameraMatrix(i - 1));
    }
  }

  // Drawing transforms from the reference pose, J1 then bent about Z with J2 following it.
  void Pose() {
    _character->ComputeRenderGTT(Transform());
    for (CJoint* joint : _joints)
      joint->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(joint->GetParent())->GetRenderGTM(), Vec3f(1.f)));
    _mesh->ComputeRenderGTT(Transform(_character->GetRenderGTM(), Vec3f(1.f)));
    const Mat4f bent = glm::translate(Mat4f(1.f), Vec3f(0.f, 40.f, 0.f)) *
                       glm::rotate(Mat4f(1.f), glm::radians(40.f), Vec3f(0.f, 0.f, 1.f));
    _joints[1]->SetRenderGTM(bent);
    _joints[2]->SetRenderGTM(bent * glm::translate(Mat4f(1.f), Vec3f(0.f, 40.f, 0.f)));
  }

  // Every view of the layout with the render flags `flags` (joints shown), as the host paints
  // them: each view's background, the view, the focused view's frame.
  QImage Draw(uint32_t flags) {
    for (CPomeliaView& view : *_scene->GetLayoutViews(CScene::LayoutFourViews))
      SetMemberValue(view.m_camera, CCameraBase::__RenderFlags, flags);
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    _scene->RenderViews(nullptr, nullptr);
    _scene->DrawViewFrames();
    // The host's grab comes in the framebuffer's row order, bottom row first: turned upright here.
    QImage image = GrabHost().mirrored(false, true);
    // The window shows colours whatever their alpha: the views clear their backgrounds to
    // transparent black and the wireframe passes leave alpha alone, so the picture is taken opaque.
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    image.reinterpretAsFormat(QImage::Format_RGBX8888);
    return image.convertToFormat(QImage::Format_RGB32);
  }

  CCharacter* _character = nullptr;
  std::vector<CJoint*> _joints;
  CMesh* _mesh = nullptr;
};

// A view's background replaces every pixel of its rectangle whatever the target held there and
// whether blending was on (as the views before it leave it) or off: the same picture as over a
// target cleared to transparent black, no colour of the magenta under it left, the pixels outside
// untouched, and the blending and multisampling states as they were.
TEST_F(FourViewsGL, AViewsBackgroundReplacesWhatTheTargetHeldBlendedOrNot) {
  // A background texture as the host makes it (colour channels only), a gradient with the alpha of
  // the dimmed one.
  std::unique_ptr<CTextureContext> background(_engine->BuildTextureContext(QRectangle(0, 0, 3, Height - 1), 7, 0));
  ASSERT_NE(background->GetTextureID(), 0u);
  _engine->_currentContext = background.get();
  background->BeginDraw();
  _engine->SetViewport(background->GetDrawingRect(), false);
  PixelProjection(4, Height);
  _engine->EnableBlend(false);
  _engine->DrawVerticalGradientRect(background->GetDrawingRect(), RGBAi{200, 40, 20, 229},
                                    RGBAi{20, 60, 220, 229}, false);
  background->EndDraw();
  _engine->_currentContext = nullptr;
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);

  CPomeliaView& view = _scene->GetLayoutViews(CScene::LayoutFourViews)->front();
  const QRectangle& r = view.m_rect;
  QOpenGLFunctions_3_3_Core* gl = GL();
  auto drawOver = [&](const RGBAi& under, bool blend) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, HostFramebuffer());
    _engine->Clear(under);
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(blend);
    _scene->DrawViewGradient(&view, background.get(), background.get());
    EXPECT_EQ(gl->glIsEnabled(GL_BLEND), GLboolean(blend));
    EXPECT_TRUE(gl->glIsEnabled(GL_MULTISAMPLE));
    _engine->EnableBlend(false);
    return GrabHost().mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
  };
  const QImage reference = drawOver(RGBAi{0, 0, 0, 0}, false);
  // The gradient reached the view: its top and bottom rows differ.
  EXPECT_NE(reference.pixel(r.left + 5, r.top), reference.pixel(r.left + 5, r.bottom));
  for (bool blend : {false, true}) {
    SCOPED_TRACE(blend ? "blended" : "not blended");
    const QImage image = drawOver(RGBAi{255, 0, 255, 255}, blend);
    int inside = 0, outside = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
          inside += image.pixel(x, y) != reference.pixel(x, y);
        else
          outside += image.pixel(x, y) != qRgba(255, 0, 255, 255);
      }
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(FourViewsGL, ShadedAndWireframeViewsMatchTheirGoldenImages) {
  const struct {
    uint32_t flags;
    const char* golden;
  } cases[] = {{0x1039, "four-views-shaded.png"}, {0x4039, "four-views-wireframe.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    EXPECT_TRUE(pomtest::MatchesGolden(
        Draw(c.flags), QStringLiteral(POM_SOURCE_DIR "/render/gltests/data/") + QLatin1String(c.golden)));
  }
}

}  // namespace
