// The interface's 3D meshes: read from a scene document by name, their radii by transform mode, the
// fatal end of an unreadable file or of a scene lacking meshes, and the singleton's life with the
// resource folder's document and the GL host's context.

#include "views/Interface3DResource.h"

#include "app/services/AppShellHooks.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "ui/core/GLHostHooks.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Resource = CInterface3DResource;

QStringList s_fatal;

class Interface3DResourceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    _savedHooks = AppShellHooks();
    s_fatal.clear();
    // The application object's end: the message is recorded instead of shown.
    AppShellHooks().applicationExists = [] { return true; };
    AppShellHooks().killApplication = [](const QString& message) { s_fatal << message; };
  }

  void TearDown() override {
    Resource::Release();
    AppShellHooks() = _savedHooks;
  }

  QString Path(const char* name) const { return _folder.filePath(QString::fromLatin1(name)); }

  // A mesh named `name` under `parent` with `vertices`, placed at `position`.
  static CMesh* AddMesh(CDataObject* parent, const char* name, const std::vector<Vec4f>& vertices,
                        const Vec3f& position = Vec3f(0.f)) {
    CMesh* mesh = pomtest::MakeNamed<CMesh>(name, parent);
    SetMemberValue(mesh, CMesh::__VertexArray, vertices);
    SetMemberValue(mesh, CObject3D::__LTM, glm::translate(Mat4f(1.f), position));
    return mesh;
  }

  // Writes at `path` a document whose scene `fill` furnishes.
  static void Write(const QString& path, const std::function<void(CScene*)>& fill) {
    CFileObject* document = CFileObject::Create_();
    CScene* scene = pomtest::MakeNamed<CScene>("Resource3D", document);
    fill(scene);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Write"), 0);
    ASSERT_TRUE(document->Save(path, nullptr, false, true)) << qPrintable(document->GetLastSaveError());
    document->Destroy();
  }

  // Every mesh of the table, one vertex one unit from its origin, except those of `skipped`.
  static void AddAll(CScene* scene, const std::set<int>& skipped = {}) {
    for (int i = 0; i < Resource::MeshCount; ++i)
      if (!skipped.count(i)) AddMesh(scene, Resource::MeshName(i), {Vec4f(1.f, 0.f, 0.f, 1.f)});
  }

  static void ExpectEmpty(const Resource& resource) {
    for (int i = 0; i < Resource::MeshCount; ++i) EXPECT_EQ(resource.GetMesh(i), nullptr) << i;
    for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(resource.GetManipRadius(mode), 0.f) << mode;
    EXPECT_EQ(resource.GetDocument(), nullptr);
  }

  CAppShellHooks _savedHooks;
  QTemporaryDir _folder;
};

// The program's own resource scene, as the build writes it into the resource folder: every mesh
// under its name, small, and all three radius groups measurable.
TEST_F(Interface3DResourceTest, TheShippedSceneHoldsEveryMesh) {
  Resource* resource = Resource::Get();
  ASSERT_NE(resource, nullptr);
  EXPECT_TRUE(s_fatal.isEmpty()) << qPrintable(s_fatal.join('\n'));
  for (int i = 0; i < Resource::MeshCount; ++i) {
    SCOPED_TRACE(Resource::MeshName(i));
    CMesh* mesh = resource->GetMesh(i);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), CAtom(Resource::MeshName(i)));
    EXPECT_FALSE(mesh->GetPolygonArray().empty());
    EXPECT_LE(mesh->GetVertexArray().size(), 400u);
  }
  EXPECT_EQ(resource->GetDocument()->GetName(), CAtom("Resource3D"));
  EXPECT_TRUE(resource->GetDocument()->IsUndoSuspended());
  for (int mode = 0; mode < 3; ++mode) {
    // Modelled at one manipulator unit: every group reaches about one unit from the origin.
    EXPECT_GT(resource->GetManipRadius(mode), 0.9f) << mode;
    EXPECT_LT(resource->GetManipRadius(mode), 1.5f) << mode;
  }
  EXPECT_EQ(Resource::MeshName(Resource::MeshCount), nullptr);
  EXPECT_EQ(resource->GetMesh(Resource::MeshCount), nullptr);
  EXPECT_EQ(resource->GetMesh(-1), nullptr);
}

// Released, with the GL host's context or by hand, the singleton is gone; the next Get reads the
// file again.
TEST_F(Interface3DResourceTest, ReleaseForgetsTheMeshesAndGetReadsThemAgain) {
  ASSERT_NE(Resource::Get(), nullptr);
  EXPECT_NE(Resource::GetOrNot(), nullptr);
  auto release = GLHostHooks().releaseSceneResources;
  ASSERT_NE(release, nullptr);
  release();
  EXPECT_EQ(Resource::GetOrNot(), nullptr);

  Resource* again = Resource::Get();
  ASSERT_NE(again, nullptr);
  for (int i = 0; i < Resource::MeshCount; ++i) EXPECT_NE(again->GetMesh(i), nullptr) << i;
  Resource::Release();
  EXPECT_EQ(Resource::GetOrNot(), nullptr);
  EXPECT_TRUE(s_fatal.isEmpty());
}

// The radius of a mode is the farthest vertex of its group's meshes from each mesh's global
// position; meshes outside the three groups never count.
TEST_F(Interface3DResourceTest, RadiiMeasureTheirGroupsByMode) {
  const QString path = Path("radii.pom");
  Write(path, [](CScene* scene) {
    AddAll(scene, {Resource::Mx, Resource::MSS_xy, Resource::MSS_Master_x, Resource::RLoop,
                   Resource::RSS_Master_Para, Resource::Sxyz, Resource::CameraAnimated});
    // Move: 3 from a mesh standing at (2, 0, 0) under a joint at (0, 5, 0), 4 from another.
    CJoint* holder = pomtest::MakeNamed<CJoint>("Holder", scene);
    SetMemberValue(holder, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 5.f, 0.f)));
    AddMesh(holder, "Mx", {Vec4f(2.f, 5.f, 0.f, 1.f), Vec4f(5.f, 5.f, 0.f, 1.f)}, Vec3f(2.f, 0.f, 0.f));
    AddMesh(scene, "MSS_xy", {Vec4f(0.f, 0.f, 4.f, 1.f)});
    // Rotate: 6 from its last mesh; scale: 2.5.
    AddMesh(scene, "RLoop", {Vec4f(0.f, 6.f, 0.f, 1.f)});
    AddMesh(scene, "Sxyz", {Vec4f(1.5f, 2.f, 0.f, 1.f)});
    // Next to the groups, never measured.
    AddMesh(scene, "MSS_Master_x", {Vec4f(100.f, 0.f, 0.f, 1.f)});
    AddMesh(scene, "RSS_Master_Para", {Vec4f(200.f, 0.f, 0.f, 1.f)});
    AddMesh(scene, "CameraAnimated", {Vec4f(300.f, 0.f, 0.f, 1.f)});
  });
  Resource resource;
  ASSERT_TRUE(resource.Load(path));
  const struct {
    int mode;
    float radius;
  } cases[] = {{0, 4.f}, {1, 6.f}, {2, 2.5f}, {3, 6.f}, {4, 2.5f}, {5, 0.f}, {-1, 0.f}, {7, 0.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_NEAR(resource.GetManipRadius(c.mode), c.radius, 1e-5f);
    EXPECT_NEAR(resource.ComputeManipRadius(c.mode), c.radius, 1e-5f);
  }
  EXPECT_TRUE(s_fatal.isEmpty());
}

// Of two meshes of one name the first met depth first wins: a parent before its children, the
// children in order.
TEST_F(Interface3DResourceTest, TheFirstMeshOfANameDepthFirstWins) {
  const QString path = Path("twice.pom");
  Write(path, [](CScene* scene) {
    CMesh* outer = AddMesh(scene, "Outer", {Vec4f(0.f, 0.f, 0.f, 1.f)});
    AddMesh(outer, "Mx", {Vec4f(1.f, 0.f, 0.f, 1.f), Vec4f(1.f, 1.f, 0.f, 1.f)});
    AddAll(scene);  // a second "Mx", and "Sx" twice: here with one vertex ...
    AddMesh(scene, "Sx", {Vec4f(0.f), Vec4f(0.f), Vec4f(0.f)});  // ... and three after
  });
  Resource resource;
  ASSERT_TRUE(resource.Load(path));
  ASSERT_NE(resource.GetMesh(Resource::Mx), nullptr);
  EXPECT_EQ(resource.GetMesh(Resource::Mx)->GetVertexArray().size(), 2u);
  EXPECT_EQ(resource.GetMesh(Resource::Mx)->GetParent()->GetName(), CAtom("Outer"));
  ASSERT_NE(resource.GetMesh(Resource::Sx), nullptr);
  EXPECT_EQ(resource.GetMesh(Resource::Sx)->GetVertexArray().size(), 1u);
}

// A file that cannot be opened or is not a document ends the application with the one message and
// loads nothing; what an earlier read loaded stays as it was.
TEST_F(Interface3DResourceTest, AnUnreadableFileEndsTheApplication) {
  const QString good = Path("good.pom");
  Write(good, [](CScene* scene) { AddAll(scene); });
  QFile garbage(Path("garbage.pom"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a scene document at all, only bytes \x01\x02\xff");
  garbage.close();
  QFile empty(Path("empty.pom"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QFile cut(good);
  ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
  const QByteArray bytes = cut.readAll();
  cut.close();
  QFile truncated(Path("truncated.pom"));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  truncated.write(bytes.left(bytes.size() / 2));
  truncated.close();

  for (const char* name : {"missing.pom", "garbage.pom", "empty.pom", "truncated.pom"}) {
    SCOPED_TRACE(name);
    s_fatal.clear();
    Resource resource;
    EXPECT_FALSE(resource.Load(Path(name)));
    EXPECT_EQ(s_fatal, QStringList{QStringLiteral("Unable to read Resource/Resource3D.pom file.")});
    ExpectEmpty(resource);

    ASSERT_TRUE(resource.Load(good));
    CFileObject* document = resource.GetDocument();
    CMesh* camera = resource.GetMesh(Resource::CameraAnimated);
    EXPECT_FALSE(resource.Load(Path(name)));
    EXPECT_EQ(s_fatal.size(), 2);
    EXPECT_EQ(resource.GetDocument(), document);
    EXPECT_EQ(resource.GetMesh(Resource::CameraAnimated), camera);
    EXPECT_FLOAT_EQ(resource.GetManipRadius(0), 1.f);
  }
}

// A scene lacking meshes is refused whole, the message naming every missing mesh in table order;
// nothing is measured over the meshes it has.
TEST_F(Interface3DResourceTest, ASceneLackingMeshesIsRefusedNamingThem) {
  const QString path = Path("lacking.pom");
  Write(path, [](CScene* scene) {
    AddAll(scene, {Resource::CameraAnimated, Resource::RLoop, Resource::Mx});
  });
  Resource resource;
  EXPECT_FALSE(resource.Load(path));
  EXPECT_EQ(s_fatal,
            QStringList{QStringLiteral("Unable to read Resource/Resource3D.pom file. Missing meshes: "
                                       "Mx, RLoop, CameraAnimated.")});
  ExpectEmpty(resource);

  // A document without a scene lacks them all; meshes outside a scene do not count.
  s_fatal.clear();
  CFileObject* document = CFileObject::Create_();
  AddMesh(document, "Mx", {Vec4f(1.f)});
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Write"), 0);
  ASSERT_TRUE(document->Save(Path("sceneless.pom"), nullptr, false, true));
  document->Destroy();
  EXPECT_FALSE(resource.Load(Path("sceneless.pom")));
  ASSERT_EQ(s_fatal.size(), 1);
  EXPECT_TRUE(
      s_fatal[0].startsWith(QStringLiteral("Unable to read Resource/Resource3D.pom file. Missing meshes: Mx, "
                                           "My, Mz,")));
  EXPECT_TRUE(s_fatal[0].endsWith(QStringLiteral("Sxyz, CameraAnimated.")));
  ExpectEmpty(resource);
}

}  // namespace
