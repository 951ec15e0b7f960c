// Face shapes in the running program: a character document with a face mesh and a sculpted copy
// beside it is opened in the rigging context; the copy and then the face are clicked in the view
// and "SetMeshAsFaceShape" runs as the Face window's button runs it. The face then holds a shape
// named like the copy, which is selected, and the copy is gone from the scene and from the Tree.
// A left face controller selected and "MirrorFaceController" run the same way gives its right
// counterpart.
#include "shell/tests/program/UserSession.h"

#include "app/selection/Selection.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "rig/HierarchyTree.h"
#include "scene/Character.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

namespace {

// A quad and a triangle beside it, `dx` along x from the walker's chain, facing the camera.
std::vector<Vec4f> FacePoints(float dx) {
  return {Vec4f(dx + 0.f, 10.f, 0.f, 1.f), Vec4f(dx + 8.f, 10.f, 0.f, 1.f), Vec4f(dx + 8.f, 18.f, 0.f, 1.f),
          Vec4f(dx + 0.f, 18.f, 0.f, 1.f), Vec4f(dx + 12.f, 14.f, 0.f, 1.f)};
}
const std::vector<std::vector<uint32_t>> kFacePolygons = {{0, 1, 2, 3}, {1, 4, 2}};

// The names of the Tree's rows that show meshes.
QStringList TreeMeshRows() {
  QStringList names;
  const CHierarchyDialog* dialog = CHierarchyDialog::FindOpen();
  if (!dialog) return names;
  const CHierarchyCtrl* tree = dialog->GetTree();
  for (const CRenderTreeCtrl::Entry& entry : tree->GetEntries()) {
    const auto* object = static_cast<const CDataObject*>(entry.item);
    if (!object || !object->IsKindOf(CMesh::ClassReg())) continue;
    QString text;
    tree->GetString(entry.item, text);
    names << text;
  }
  return names;
}

TEST_F(UserSession, ASculptedCopyBecomesAShapeOfItsFaceAndAControllerIsMirrored) {
  ASSERT_NE(Open(WriteCharacterDocument("faces.pom", 0)), nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(JointNames.first()));
  ASSERT_NE(walker, nullptr);
  CMesh* face = nullptr;
  CMesh* copy = nullptr;
  Edit([&] {
    face = AddMesh(walker, QStringLiteral("Face"), FacePoints(6.f), kFacePolygons);
    // The copy stands 36 units to the left, its upper right corner pulled 3 up and 4 out.
    std::vector<Vec4f> sculpt = FacePoints(-30.f);
    sculpt[2] += Vec4f(4.f, 3.f, 0.f, 0.f);
    copy = AddMesh(walker, QStringLiteral("Face_Smile"), sculpt, kFacePolygons);
  });
  ASSERT_NE(copy, nullptr);
  CHierarchyDialog* tree = CHierarchyDialog::FindOpen();
  ASSERT_NE(tree, nullptr) << "the Tree opens with the rigging windows";
  tree->GetTree()->Focus(copy);
  Frame();
  EXPECT_EQ(TreeMeshRows().join(QStringLiteral(", ")).toStdString(), "Face, Face_Smile");

  // The copy, then the face with Ctrl: the face is the last selected, the base.
  Click(OnScreen(Vec3f(-26.f, 12.f, 0.f)));
  Frame();
  Click(OnScreen(Vec3f(10.f, 12.f, 0.f)), Qt::ControlModifier);
  Frame();
  ASSERT_EQ(Selected(), "Face_Smile, Face");

  ASSERT_TRUE(Run("SetMeshAsFaceShape"));
  Frame();
  ASSERT_EQ(face->GetBlendshapeTargetArray().GetCount(), 1u);
  const CBlendshape* shape = face->GetBlendshapeTargetArray().GetAt(0);
  EXPECT_EQ(shape->GetName().GetName(), QStringLiteral("Face_Smile"));
  EXPECT_TRUE(shape->IsSelected());
  ASSERT_EQ(shape->GetVertexArray().size(), 5u);
  EXPECT_EQ(shape->GetVertexArray()[0], Vec4f(-36.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(shape->GetVertexArray()[2], Vec4f(-32.f, 3.f, 0.f, 0.f));
  // The name now belongs to the shape alone.
  EXPECT_EQ(Find(QStringLiteral("Face_Smile")), static_cast<const CObject3D*>(shape))
      << "the copy left the scene";
  tree->GetTree()->Focus(face);
  Frame();
  EXPECT_EQ(TreeMeshRows().join(QStringLiteral(", ")).toStdString(), "Face");

  // A left controller driving the new shape, mirrored by its command.
  CBlendshapeFaceController* smile = nullptr;
  Edit([&] {
    smile = CBlendshapeFn::AddBlendshapeFaceController(walker, QStringLiteral("Smile_L"), face, true, 0);
    CSelection::SelectObject(smile);
  });
  ASSERT_NE(smile, nullptr);
  ASSERT_TRUE(Run("MirrorFaceController"));
  Frame();
  EXPECT_EQ(Selected(), "Smile_R");
  std::vector<CBlendshapeFaceController*> controllers;
  walker->GetChildrenOfKindRec(controllers);
  ASSERT_EQ(controllers.size(), 2u);
  const CReferenceArray<CBlendshapeChannel>& channels = controllers[1]->GetBlendshapeChannelArray();
  ASSERT_EQ(channels.GetCount(), 4u);
  // Up, down, right, left become up, down, left, right.
  const uint32_t directions[] = {0, 1, 2, 3};
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(channels[c]->GetDirection(), directions[c]) << c;
}

}  // namespace
