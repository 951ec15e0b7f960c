// A skinned cylinder drawn by a view on a real context: the card's skinned positions read back by
// transform feedback against the processor's, pictures of the drawing passes against golden
// images, and the pick of one polygon.

#include "app/selection/Selection.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/OpenGLShaderManager.h"
#include "render/RenderManager.h"
#include "render/ShaderSourceProxy.h"
#include "render/Texture.h"
#include "render/gltests/RenderFixture.h"
#include "render/gltests/SkinnedFeedback.h"
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"

#include <QBuffer>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds a ten-joint rig with a small skinned cylinder under one document and compares what the
// card draws with known results. SetUp makes the objects and PlaceJoints works out the matrices
// used for drawing. A test then bends the rig by writing render matrices directly, so this has to
// come after PlaceJoints, which computes them afresh. Edits to document members are closed with
// FinalizeAction before anything is drawn or captured.
constexpr int kRings = 5;

// Returns 0, 1, .. count - 1, so that each corner refers to its own entry; SetUp uses it for the
// texture coordinates. The count has to fit in 32 bits, or the loop would never reach it.
std::vector<uint32_t> normalIndicesFor(size_t count) {
  std::vector<uint32_t> indices(count);
  for (uint32_t c = 0; c < count; ++c) indices[c] = c;
  return indices;
}
constexpr int kSegments = 12;

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/") + QLatin1String(name);
}

// Rig > J0 (origin) > J1 (two up) > J2 .. J9 (spread above), and a cylinder of radius 1 and height
// 4 skinned to J0 and J1 (rings 0-1 J0, ring 2 both at 0.3 each, ring 3 0.2 and 0.7, ring 4 J1),
// seen from the front by a perspective camera.
class MeshViewGL : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    RenderFixture::SetUpTestSuite();
    // Runs once for the suite, before the first SetUp creates a document.
    CDataObjectContentRegManager::FinalizeAll();
  }

  void SetUp() override {
    RenderFixture::SetUp();
    _document = CFileObject::Create_();
    _scene = CScene::Create_();
    // Everything made below hangs from the document, directly or through the scene; TearDown
    // destroys the document and no other object by name.
    _scene->SetParent(_document);
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    CObject3D* parent = _character;
    for (int j = 0; j < 10; ++j) {
      // J0 goes under the character, J1 under J0, and J2 to J9 side by side under J1. The list
      // therefore holds parents before children, which PlaceJoints relies on.
      CJoint* joint = pomtest::MakeNamed<CJoint>(QStringLiteral("J%1").arg(j), j < 2 ? parent : _joints[1]);
      _joints.push_back(joint);
      if (j < 2) parent = joint;
    }
    CCharacterPose* pose = _character->FindRefPose();
    pose->SetMatrix(_joints[1]->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
    // The matrices are relative to the parent J1: J2 stands at x -3 and J9 at x 4, all one unit
    // above J1 and so at height 3.
    for (int j = 2; j < 10; ++j)
      pose->SetMatrix(_joints[static_cast<size_t>(j)]->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(j) - 5.f, 1.f, 0.f)));
    _mesh = pomtest::MakeNamed<CMesh>("Skin", _character);
    std::vector<Vec4f> vertices;
    for (int r = 0; r < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        // Segment 0 lies at +x and segment 3 at +z, towards the camera. A vertex has index r * 12
        // + s: vertex 27 is ring 2, segment 3, at (0, 2, 1).
        const float a = 2.f * 3.14159265f * float(s) / kSegments;
        vertices.emplace_back(std::cos(a), float(r), std::sin(a), 1.f);
      }
    std::vector<uint32_t> corners;
    std::vector<CPolygon> quads;
    for (int r = 0; r + 1 < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        CPolygon quad;
        // Segment 11 joins back to segment 0 and closes the ring. Quad r * 12 + s begins at vertex
        // r * 12 + s; quad 0 has the vertices 0, 12, 13, 1.
        const int n = (s + 1) % kSegments;
        for (int v :
             {r * kSegments + s, (r + 1) * kSegments + s, (r + 1) * kSegments + n, r * kSegments + n}) {
          // A polygon lists corners, not vertices. The size is taken before the push, so it is the
          // index of the corner added next; 48 quads give 192 corners over 60 vertices.
          quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
          corners.push_back(static_cast<uint32_t>(v));
        }
        quads.push_back(quad);
      }
    // One outward normal per corner.
    std::vector<Vec4f> normals;
    // The radius is 1, so x and z of the vertex already make a unit normal.
    for (uint32_t v : corners) normals.emplace_back(vertices[v].x, 0.f, vertices[v].z, 0.f);
    std::vector<uint32_t> normalIndices(corners.size());
    for (uint32_t c = 0; c < corners.size(); ++c) normalIndices[c] = c;
    // Texture coordinates per corner: around and up the cylinder.
    std::vector<Vec2f> uvs;
    for (const CPolygon& quad : quads)
      for (uint32_t c : quad.IndexArray) {
        const uint32_t v = corners[c];
        // The integer division gives the ring and the remainder the segment: a corner on vertex 27
        // gets (3 / 12, 2 / 4) = (0.25, 0.5).
        uvs.emplace_back(float(v % kSegments) / kSegments, float(v / kSegments) / (kRings - 1));
      }
    _mesh->SetVertexArray(vertices);
    SetMemberValue(_mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(_mesh, CMesh::__UVArray, uvs);
    SetMemberValue(_mesh, CMesh::__UVIArray, normalIndicesFor(corners.size()));
    SetMemberValue(_mesh, CMesh::__NormalArray, normals);
    SetMemberValue(_mesh, CMesh::__NormalIArray, normalIndices);
    SetMemberValue(_mesh, CMesh::__PolygonArray, quads);
    _mesh->SetSkinned(true);
    // Weights for J0 and J1, ring by ring. Rings 2 and 3 add up to 0.6 and 0.9, so their positions
    // depend on how skinning treats sums other than 1.
    const std::pair<float, float> ring[kRings] = {
        {1.f, 0.f}, {1.f, 0.f}, {0.3f, 0.3f}, {0.2f, 0.7f}, {0.f, 1.f}};
    std::vector<CVertexWeightArray> weights;
    for (int r = 0; r < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        CVertexWeightArray list;
        // Zero weights are left out: rings 0, 1 and 4 have one influence, rings 2 and 3 have two.
        if (ring[r].first > 0.f) list.WeightArray.emplace_back(0, ring[r].first);
        if (ring[r].second > 0.f) list.WeightArray.emplace_back(1, ring[r].second);
        weights.push_back(list);
      }
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(_mesh, CMesh::__RigidSkinWeightArray, weights);
    // Built after the reference matrices are set above, so that the bind pose has J1 two units up.
    SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    // Level with the middle of the cylinder and 12 in front of its axis, which the target distance
    // matches.
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 12.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 12.f);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    PlaceJoints();
    // The rectangle names its last pixel, hence the - 1, while the viewport below takes full
    // sizes.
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

  // The drawing transforms from the reference pose, parents first.
  void PlaceJoints() {
    // Each joint reads its parent's render matrix, so the character comes first and the joints
    // follow in list order. Running this again drops the bend that Pose45 made.
    _character->ComputeRenderGTT(Transform());
    for (CJoint* joint : _joints)
      joint->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(joint->GetParent())->GetRenderGTM(), Vec3f(1.f)));
    _mesh->ComputeRenderGTT(Transform(_character->GetRenderGTM(), Vec3f(1.f)));
  }
  // Turns J1 about its own place at height 2 and leaves J0 alone. A point that follows J1 only,
  // such as the top of the axis (0, 4, 0), moves to about (-1.41, 3.41, 0).
  void Pose45() {
    _joints[1]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                             glm::rotate(Mat4f(1.f), glm::radians(45.f), Vec3f(0.f, 0.f, 1.f)));
  }
  void SetFlags(uint32_t flags) {
    // Without the ground grid: the pictures hold the mesh alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, flags & ~uint32_t(CCameraBase::RenderGrid));
    // This also closes the selection changes that the golden image test makes just before it sets
    // the flags.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Flags"), 0);
  }
  QImage Draw() {
    _engine->Clear(RGBAi{40, 40, 48, 255});
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }
  // Projects a world point to a pixel counted from the top left, hence the turned y: the centre of
  // the view gives (Width / 2, Height / 2). The point must lie in front of the camera, as the
  // division by w needs.
  QPoint Screen(const Vec3f& world) const {
    const glm::vec4 clip = _camera->GetProjMatrix() * _camera->GetViewMatrix() * glm::vec4(world, 1.f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return QPoint(int((ndc.x + 1.f) * 0.5f * Width), int((1.f - ndc.y) * 0.5f * Height));
  }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _character = nullptr;
  std::vector<CJoint*> _joints;
  CMesh* _mesh = nullptr;
  CCamera* _camera = nullptr;
  // Holds no scene until SetUp assigns the real view.
  CPomeliaView _view{0, QRectangle(), nullptr, -1};
};

TEST_F(MeshViewGL, CardSkinnedPositionsEqualTheProcessorsWithUpToEightInfluences) {
  // Every vertex gets 1 to 8 influences over the ten joints, weights not summing to 1; every joint
  // is moved, turned and scaled its own way.
  std::vector<CVertexWeightArray> weights(_mesh->GetVertexArray().size());
  // Vertex v gets v % 8 + 1 influences. Steps of 3 modulo 10 do not repeat a joint within eight:
  // vertex 7 uses 7, 0, 3, 6, 9, 2, 5, 8. The weights stay between 0.05 and 0.95, so none is zero.
  for (size_t v = 0; v < weights.size(); ++v)
    for (size_t i = 0; i <= v % 8; ++i)
      weights[v].WeightArray.emplace_back(static_cast<uint32_t>((v + 3 * i) % 10),
                                          0.05f + 0.9f * std::fabs(std::sin(float(7 * v + 13 * i))));
  SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Weights"), 0);
  // The rotation axis (1, f, 2) is never null, so it can be normalised for J0 too. Scales run from
  // 1 to 1.45.
  for (size_t j = 0; j < _joints.size(); ++j) {
    const float f = float(j);
    _joints[j]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.3f * f, 1.f + 0.2f * f, -0.1f * f)) *
                             glm::rotate(Mat4f(1.f), 0.4f + 0.3f * f, glm::normalize(Vec3f(1.f, f, 2.f))) *
                             glm::scale(Mat4f(1.f), Vec3f(1.f + 0.05f * f)));
  }
  // Comes after the loop because it has to see the joints' new matrices.
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  std::vector<Vec4f> cpu;
  _mesh->ComputeSkinnedVertexArray(cpu);

  std::vector<uint32_t> corners;
  std::vector<Vec4f> card;
  ASSERT_TRUE(pomtest::CaptureSkinnedCorners(*_mesh, corners, card));

  // The card gives one position per corner and the processor one per vertex, so the corner's
  // vertex index links the two. Only x, y and z are compared.
  for (size_t r = 0; r < corners.size(); ++r)
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(card[r][k], cpu[corners[r]][k], 1e-4f) << "corner " << r << " vertex " << corners[r];
}

TEST_F(MeshViewGL, DrawingPassesMatchTheirGoldenImages) {
  CMaterial* red = pomtest::MakeNamed<CMaterial>("Red", _scene);
  {
    CAccessor diffuse(red, CMaterial::__Diffuse);
    diffuse.Value().Value = RGBAf{0.8f, 0.2f, 0.1f, 1.f};
  }
  // A checker texture on a second material, worn by the upper two rings of quads.
  QImage checker(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(20, 60, 200));
  // The texture is given the bytes of an encoded PNG, not raw pixels; the format is lossless, so
  // the checker colours survive exactly.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  checker.save(&buffer, "PNG");
  CDataObject* textures = pomtest::MakeNamed<CDummy>(CScene::TextureDummyName().GetName(), _scene);
  CTexture* texture = pomtest::MakeNamed<CTexture>("Checker", textures);
  texture->SetData(std::vector<unsigned char>(png.begin(), png.end()));
  CMaterial* checkered = pomtest::MakeNamed<CMaterial>("Checkered", _scene);
  {
    CAccessor diffuse(checkered, CMaterial::__Diffuse);
    diffuse.Value().Value = RGBAf{1.f, 1.f, 1.f, 1.f};
    diffuse.Value().Texture = texture;
  }
  _mesh->AddMaterial(red);
  _mesh->AddMaterial(checkered);
  std::vector<CPolygon> polygons = _mesh->GetPolygonArray();
  // The indices follow the order of the AddMaterial calls: quads 0 to 23 are red (0), quads 24 to
  // 47 checkered (1).
  for (size_t p = 0; p < polygons.size(); ++p) polygons[p].MatIndex = p >= 2 * kSegments ? 1 : 0;
  SetMemberValue(_mesh, CMesh::__PolygonArray, polygons);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Material"), 0);
  struct Case {
    const char* golden;
    uint32_t flags;
    bool posed;
    int selection;  // 0 none, 1 vertices, 2 the mesh
  } cases[] = {
      {"mesh-bind-material.png", 0x1038, false, 0},    {"mesh-posed-material.png", 0x1038, true, 0},
      {"mesh-posed-grey-points.png", 0x2038, true, 1}, {"mesh-posed-shaded-wire.png", 0x5038, true, 0},
      {"mesh-posed-wire.png", 0x4038, true, 0},        {"mesh-posed-selected.png", 0x1038, true, 2},
  };
  // The cases share one mesh, so each one resets the joints and the selection before it sets its
  // own. A picture that differs does not stop the later cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    PlaceJoints();
    if (c.posed) Pose45();
    // Collected first, so that no child is destroyed while the list of children is being walked.
    std::vector<CDataObject*> selections;
    for (CDataObject* child : _mesh->GetChildren())
      if (dynamic_cast<CSelection*>(child)) selections.push_back(child);
    for (CDataObject* selection : selections) selection->Destroy();
    if (c.selection) {
      auto* selection = CSelection::Create_();
      selection->SetParent(_mesh);
      // For value 2 the selection keeps no target member and no element bits.
      if (c.selection == 1) {
        selection->SetTargetMember(&CMesh::__VertexArray);
        std::vector<bool> bits(_mesh->GetVertexArray().size(), false);
        // Every other vertex of ring 3, which holds vertices 36 to 47: six in all.
        for (size_t v = 36; v < 48; v += 2) bits[v] = true;
        selection->SelectElements(bits);
      }
    }
    // Done for cases without a selection too, since the previous case may have had one.
    _mesh->InvalidateMember(CMesh::___optimizedRenderSelectionInfo);
    SetFlags(c.flags);
    const QImage image = Draw();
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

TEST_F(MeshViewGL, APickNamesTheMeshAndThePolygonUnderThePoint) {
  Pose45();
  // Counters from 1, and from just below 2^24, where the polygons' identifiers carry into the
  // fourth byte.
  for (unsigned first : {1u, 0x00FFFFF5u}) {
    SCOPED_TRACE(first);
    _engine->Clear(RGBAi{0, 0, 0, 0});
    _engine->Clear();
    // The pixels carry identifiers in all four bytes, alpha included, and blending would mix them
    // with what is already there. The depth test lets the nearest polygon keep the pixel.
    _engine->EnableBlend(false);
    _engine->EnableDepthTest(true);
    _engine->EnableDepthWrite(true);
    PickList picks;
    unsigned next = first;
    _view.ViewPick(picks, next, false, nullptr, nullptr);
    // Quad 3 of ring 0 faces the camera (segment 3 lies at +z); quad 15 is its neighbour upwards.
    for (uint32_t polygon : {3u, 15u}) {
      SCOPED_TRACE(polygon);
      const int r = static_cast<int>(polygon) / kSegments;
      // Both quads belong to segment 3, whose middle is 3.5 / 12 of a turn, or 105 degrees: x
      // -0.26, z 0.97. The heights are 0.5 for quad 3 and 1.5 for quad 15, halfway up their rings.
      const float a = 2.f * 3.14159265f * (3.5f / kSegments);
      const QPoint point = Screen(Vec3f(std::cos(a), float(r) + 0.5f, std::sin(a)));
      const RGBAi pixel = ReadPixel(point.x(), point.y());
      const uint8_t bytes[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
      const unsigned id = viewhit::IdFromPixel(bytes);
      // The mesh's identifiers end where its entry of the list says.
      const auto entry =
          std::find_if(picks.begin(), picks.end(), [this](const auto& p) { return p.first == _mesh; });
      // Must stop the test here, because the entry is dereferenced next.
      ASSERT_NE(entry, picks.end());
      // The entry holds the identifier just past the mesh's last one. With an end of 49 and 48
      // quads, quad 3 would have 49 - 48 + 3 = 4.
      EXPECT_EQ(id, entry->second - static_cast<unsigned>(_mesh->GetPolygonArray().size()) + polygon);
      // The view decodes identifiers counted from 1.
      if (first != 1) continue;
      std::pair<CObject3D*, unsigned> picked(nullptr, 0);
      ASSERT_TRUE(viewhit::DecodePickId(picks, id, picked));
      EXPECT_EQ(picked.first, _mesh);
      EXPECT_EQ(picked.second, polygon);
    }
  }
}

}  // namespace
