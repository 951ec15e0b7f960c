// Sculpted copies turned into shapes of their mesh: the stored differences, the length scale, the
// topology test and the command on the selection.
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "faces/FaceShapeFromMesh.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/tests/WeightTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds small meshes under the character, selects them and runs the command on that selection, so
// the tests that use it cover the whole path from selection to stored shape. The selection order
// carries meaning: the mesh selected last receives the shapes and the ones before it are the
// copies. Results are read back from the base mesh's target array, from the scene's mesh names and
// from the last logged message.
class FaceShapeFromMeshTest : public weighttest::FigureFixture {
 protected:
  // A quad and a triangle sharing the edge 1-2: seven corners, each naming the normal of its vertex.
  // Copies share the topology and may move their positions and normals.
  CMesh* Face(const char* name, const std::vector<Vec4f>& positions, const std::vector<Vec4f>& normals) {
    // Four corners of the quad plus three of the triangle give the seven corners. The topology is
    // fixed here, so two meshes from this helper differ only in the positions and normals passed
    // in, which must hold five entries each because the indices run up to 4.
    CMesh* mesh =
        NewMesh(name, static_cast<uint32_t>(positions.size()), {{0, 1, 2, 3}, {1, 4, 2}}, _character);
    SetMemberValue(mesh, CMesh::__VertexArray, positions);
    SetMemberValue(mesh, CMesh::__NormalArray, normals);
    // One normal index per corner, in the same order as the faces above. Vertices 1 and 2 occur
    // twice, so changing one of their normals shows up at two corners.
    SetMemberValue(mesh, CMesh::__NormalIArray, std::vector<uint32_t>{0, 1, 2, 3, 1, 4, 2});
    Finalize("Face");
    return mesh;
  }
  static std::vector<Vec4f> Rest() {
    // Positions carry w = 1, which cancels when two of them are subtracted; the expected
    // differences therefore have w = 0.
    return {{0.f, 0.f, 0.f, 1.f},
            {1.f, 0.f, 0.f, 1.f},
            {1.f, 1.f, 0.f, 1.f},
            {0.f, 1.f, 0.f, 1.f},
            {2.f, 0.5f, 0.f, 1.f}};
  }
  static std::vector<Vec4f> Normals() { return std::vector<Vec4f>(5, Vec4f(0.f, 0.f, 1.f, 0.f)); }
  // Adds to the current selection without clearing it, in the order given, so the base mesh has to
  // come last in the list.
  static void Select(const std::vector<CDataObject*>& objects) {
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  static QString LastMessage() {
    // Only the newest message is returned, or an empty string when nothing was logged.
    const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
    return messages.empty() ? QString() : messages.back();
  }
  // The names of the scene's meshes, depth first, blanks between them.
  std::string MeshNames() const {
    std::string names;
    for (const CMesh* mesh : MeshesOf(_scene))
      names += (names.empty() ? "" : " ") + mesh->GetName().GetName().toStdString();
    return names;
  }
  // Copies the pointers out as they are now. Call it again after a command or an undo, since an
  // earlier result does not follow the mesh.
  static std::vector<CBlendshape*> ShapesOf(const CMesh* mesh) {
    std::vector<CBlendshape*> shapes;
    const CReferenceArray<CBlendshape>& targets = mesh->GetBlendshapeTargetArray();
    for (uint32_t i = 0; i < targets.GetCount(); ++i) shapes.push_back(targets[i]);
    return shapes;
  }
};

// Calls the computation directly with empty normal arrays, so only the vertex differences and the
// length scale are at stake. The scale is the largest length in x and y among vertices that a
// corner uses: a move of (3, 4, 0) gives 5, while (0, 0, 2) gives 0.
TEST(FaceShapeDifferences, TheLengthScaleLeavesZOutAndIgnoresNoise) {
  const std::vector<Vec4f> base = {{0.f, 0.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f}, {5.f, 5.f, 5.f, 1.f}};
  // Vertex 2 is used by no corner: its move never counts.
  const std::vector<uint32_t> corners = {0, 1, 0, 1};
  struct Case {
    const char* what;
    Vec4f move0, move1, move2;
    float maxLength;
  } const cases[] = {
      {"a move in the plane", {3.f, 4.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {}, 5.f},
      {"a move along z only", {0.f, 0.f, 2.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {}, 0.f},
      {"z counts for the noise test, not for the length",
       {0.f, 1.f, 7.f, 0.f},
       {0.f, 0.f, 0.f, 0.f},
       {},
       1.f},
      {"the largest of two", {1.f, 0.f, 0.f, 0.f}, {0.f, -2.f, 0.f, 0.f}, {}, 2.f},
      {"moves of at most 1e-5 are noise", {6e-6f, 0.f, 0.f, 0.f}, {0.f, 5e-6f, 0.f, 0.f}, {}, 0.f},
      {"an unused vertex does not count",
       {0.f, 0.f, 0.f, 0.f},
       {0.f, 0.f, 0.f, 0.f},
       {9.f, 0.f, 0.f, 0.f},
       0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Vec4f> moved = {base[0] + c.move0, base[1] + c.move1, base[2] + c.move2};
    FaceShapeDifferences out;
    ComputeFaceShapeDifferences(base, corners, {}, {}, moved, {}, {}, out);
    // The tolerance lies below the 6e-6 of the noise case, so a scale that let that move through
    // would still fail here.
    EXPECT_NEAR(out.maxLength, c.maxLength, 1e-6f);
    ASSERT_EQ(out.vertices.size(), 3u);
    EXPECT_EQ(out.vertices[0], moved[0] - base[0]);
    // The unused vertex keeps its stored difference of 9 in x although it adds nothing to the
    // length scale.
    EXPECT_EQ(out.vertices[2], moved[2] - base[2]);
  }
}

// Each side looks up its normal through its own index array. Corner 0 takes shape normal 2 minus
// base normal 1, (0, 0, -1) - (1, 0, 0) = (-1, 0, -1); corner 1 takes shape normal 0 minus base
// normal 0.
TEST(FaceShapeDifferences, NormalsAreTakenPerCornerAndBadIndicesGiveZero) {
  const std::vector<Vec4f> baseNormals = {{0.f, 0.f, 1.f, 0.f}, {1.f, 0.f, 0.f, 0.f}};
  const std::vector<Vec4f> shapeNormals = {{0.f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {0.f, 0.f, -1.f, 0.f}};
  FaceShapeDifferences out;
  // Corner 2 names normal 2 of the shape, which the base lacks: a damaged pair reads nothing past
  // the end.
  ComputeFaceShapeDifferences({}, {}, baseNormals, {1, 0, 2}, {}, shapeNormals, {2, 0, 1}, out);
  ASSERT_EQ(out.normals.size(), 3u);
  EXPECT_EQ(out.normals[0], Vec4f(-1.f, 0.f, -1.f, 0.f));
  EXPECT_EQ(out.normals[1], Vec4f(0.f, 1.f, -1.f, 0.f));
  // The base has two normals and is asked for index 2, so the result is zero even though the
  // shape's index 1 is valid.
  EXPECT_EQ(out.normals[2], Vec4f(0.f));
}

// Counts are tested first, then the lengths of the index arrays, then their contents. The row with
// 5 normals and a single vertex index fails two tests and must report the counts. An empty message
// means the meshes match.
TEST(FaceShapeCompatibility, TheFirstFailingTestNamesTheMesh) {
  const std::vector<uint32_t> corners = {0, 1, 2, 2, 1, 3};
  // The same two triangles in swapped order. The length is equal, so only the comparison of
  // contents can reject it: corners must match one by one, not merely describe the same surface.
  const std::vector<uint32_t> reordered = {2, 1, 3, 0, 1, 2};
  struct Case {
    uint32_t vertices, normals;
    std::vector<uint32_t> vertexIndices, normalIndices;
    const char* message;
  } const cases[] = {
      {4, 6, corners, corners, ""},
      {5, 6, corners, corners,
       "The mesh 'Copy' has not the same number of vertices or normals. Impossible to set "
       "this mesh as face shape."},
      {4,
       5,
       {0},
       corners,
       "The mesh 'Copy' has not the same number of vertices or normals. Impossible to set this mesh as face "
       "shape."},
      {4,
       6,
       {0, 1, 2},
       corners,
       "The mesh 'Copy' has not the same number of vertice or normal index array. Impossible to set this "
       "mesh "
       "as face shape."},
      {4,
       6,
       corners,
       {0, 1, 2},
       "The mesh 'Copy' has not the same number of vertice or normal index array. Impossible to set this "
       "mesh "
       "as face shape."},
      {4, 6, reordered, corners,
       "The mesh 'Copy' has not the same vertice or normal index array. Impossible to set this mesh as face "
       "shape."},
      {4, 6, corners, reordered,
       "The mesh 'Copy' has not the same vertice or normal index array. Impossible to set this mesh as face "
       "shape."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The first four arguments describe the base, with 4 vertices and 6 normals; the values from
    // the table describe the copy.
    EXPECT_EQ(CActionSetMeshAsFaceShape::CheckTheyAreCompatible(4, 6, corners, corners, c.vertices, c.normals,
                                                                c.vertexIndices, c.normalIndices,
                                                                QStringLiteral("Copy"))
                  .toStdString(),
              c.message);
  }
}

TEST_F(FaceShapeFromMeshTest, TheCopyBecomesASelectedShapeOfTheLastSelectedMeshAndLeaves) {
  CMesh* mesh = Face("M", Rest(), Normals());
  std::vector<Vec4f> sculpt = Rest();
  // This move has length 5 in the plane and sets the length scale. The move of 7 along z on vertex
  // 4 is larger, but must be stored without raising the scale.
  sculpt[2] += Vec4f(3.f, 4.f, 0.f, 0.f);
  sculpt[4] += Vec4f(0.f, 0.f, 7.f, 0.f);
  std::vector<Vec4f> normals = Normals();
  normals[1] = Vec4f(0.f, 0.6f, 0.8f, 0.f);
  CMesh* copy = Face("Smile", sculpt, normals);
  Select({copy, mesh});
  ASSERT_TRUE(CActionSetMeshAsFaceShape::CanSelfExec());

  EXPECT_EQ(Run(CActionSetMeshAsFaceShape::ActionInfo, CParamList()), QStringLiteral("SetMeshAsFaceShape"));
  const std::vector<CBlendshape*> shapes = ShapesOf(mesh);
  ASSERT_EQ(shapes.size(), 1u);
  CBlendshape* shape = shapes[0];
  EXPECT_EQ(shape->GetName().GetName(), QStringLiteral("Smile"));
  EXPECT_EQ(shape->GetParent(), mesh->GetBlendshapesDummy());
  EXPECT_TRUE(shape->IsSelected());
  EXPECT_FLOAT_EQ(shape->GetMaxLength(), 5.f);
  const std::vector<Vec4f> expected = {Vec4f(0.f), Vec4f(0.f), Vec4f(3.f, 4.f, 0.f, 0.f), Vec4f(0.f),
                                       Vec4f(0.f, 0.f, 7.f, 0.f)};
  EXPECT_EQ(shape->GetVertexArray(), expected);
  // One normal difference per corner: corners 1 and 4 use the changed normal 1.
  ASSERT_EQ(shape->GetNormalArray().size(), 7u);
  for (size_t c = 0; c < 7; ++c) {
    SCOPED_TRACE(c);
    // Corners 1 and 4 both name normal 1, giving about (0, 0.6, -0.2); the other five corners stay
    // zero.
    EXPECT_EQ(shape->GetNormalArray()[c], c == 1 || c == 4 ? normals[1] - Normals()[1] : Vec4f(0.f));
  }
  EXPECT_EQ(MeshNames(), "M") << "the copy left the scene";

  Undo(_scene);
  // A single undo must take back both effects, the added shape and the removed copy.
  EXPECT_TRUE(ShapesOf(mesh).empty());
  EXPECT_EQ(MeshNames(), "M Smile") << "undo brings the copy back";
}

// Neither creation order nor name decides the base. With the roles swapped the difference is the
// first mesh minus the second: vertex 0 is at x = 0 in M and x = -1 in C, so the shape stores +1.
TEST_F(FaceShapeFromMeshTest, TheLastSelectedMeshIsTheBaseWhicheverItIs) {
  CMesh* mesh = Face("M", Rest(), Normals());
  std::vector<Vec4f> sculpt = Rest();
  sculpt[0].x -= 1.f;
  CMesh* copy = Face("C", sculpt, Normals());
  Select({mesh, copy});
  Run(CActionSetMeshAsFaceShape::ActionInfo, CParamList());
  ASSERT_EQ(ShapesOf(copy).size(), 1u);
  EXPECT_EQ(ShapesOf(copy)[0]->GetName().GetName(), QStringLiteral("M"));
  EXPECT_EQ(ShapesOf(copy)[0]->GetVertexArray()[0], Vec4f(1.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(MeshNames(), "C");
}

TEST_F(FaceShapeFromMeshTest, ACopyHoldingTheBaseStaysWithIt) {
  CMesh* copy = Face("C", Rest(), Normals());
  CMesh* mesh = Face("M", Rest(), Normals());
  // The base now hangs below the copy, so removing the copy as usual would put the base at risk.
  // The shape is still made, and both meshes must remain.
  mesh->SetParent(copy);
  Finalize("Parent");
  Select({copy, mesh});
  Run(CActionSetMeshAsFaceShape::ActionInfo, CParamList());
  EXPECT_EQ(MeshNames(), "C M");
  EXPECT_EQ(ShapesOf(mesh).size(), 1u);
}

TEST_F(FaceShapeFromMeshTest, AnotherTopologyIsReportedAndKeptWhileTheOthersBecomeShapes) {
  CMesh* mesh = Face("M", Rest(), Normals());
  CMesh* good = Face("Good", Rest(), Normals());
  // It has five vertices like the others, so the count message comes from its normals, which are
  // not set the way Face sets them. Being selected first, it also shows that a rejected mesh does
  // not stop the ones after it.
  CMesh* other = NewMesh("Other", 5, {{0, 1, 2}, {2, 3, 4}}, _character);
  Select({other, good, mesh});
  Run(CActionSetMeshAsFaceShape::ActionInfo, CParamList());
  EXPECT_EQ(
      LastMessage(),
      QStringLiteral("Warning / The mesh 'Other' has not the same number of vertices or normals. Impossible "
                     "to set this mesh as face shape."));
  EXPECT_EQ(MeshNames(), "M Other");
  ASSERT_EQ(ShapesOf(mesh).size(), 1u);
  EXPECT_EQ(ShapesOf(mesh)[0]->GetName().GetName(), QStringLiteral("Good"));
  EXPECT_FLOAT_EQ(ShapesOf(mesh)[0]->GetMaxLength(), 0.f) << "an unmoved copy";
}

TEST_F(FaceShapeFromMeshTest, OnlyMeshesMakeTheCommandAvailable) {
  CMesh* mesh = Face("M", Rest(), Normals());
  CMesh* copy = Face("C", Rest(), Normals());
  // Declared outside the loop on purpose: the case with a joint follows the successful one, so the
  // expected null base and empty list show that a refused selection clears results left from an
  // earlier call.
  CMesh* base = nullptr;
  std::vector<CMesh*> others;
  struct Case {
    const char* what;
    std::vector<CDataObject*> selection;
    bool available;
  } const cases[] = {
      {"nothing selected", {}, false},
      {"one mesh", {mesh}, false},
      {"a copy and its mesh", {copy, mesh}, true},
      {"with a joint", {copy, JointNamed("Hips"), mesh}, false},
      {"a joint last", {copy, mesh, JointNamed("Hips")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Select only adds, so without this the objects of the previous case would still be selected.
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    Finalize("Deselect");
    Select(c.selection);
    EXPECT_EQ(CActionSetMeshAsFaceShape::CanSelfExec(), c.available);
    EXPECT_EQ(CActionSetMeshAsFaceShape::GetSelectedMeshWithAndWithoutBlendshape(base, others), c.available);
    if (c.available) {
      EXPECT_EQ(base, mesh);
      // The base is returned apart and must not appear among the copies.
      EXPECT_EQ(others, std::vector<CMesh*>{copy});
    } else {
      EXPECT_EQ(base, nullptr);
      EXPECT_TRUE(others.empty());
    }
  }
}

}  // namespace
