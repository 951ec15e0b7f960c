// Whole-scene conversion to Y-up centimetres: a Z-up metre file (and a left-handed one) read,
// converted, and compared with the original scene seen through the change of basis, at several
// animation times, with geometry and bind matrices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "TestFiles.h"
#include "TestHelpers.h"

using namespace fbxsdk;

namespace {

FbxTime Sec(double s) {
  FbxTime t;
  t.SetSecondDouble(s);
  return t;
}

// A small animated rig in the given axes and unit: a joint with a pivot and a pre-rotation, a
// child joint, and a skinned triangle.
void BuildRig(FbxScene* scene, const FbxAxisSystem& axes, const FbxSystemUnit& unit) {
  scene->GetGlobalSettings().SetAxisSystem(axes);
  scene->GetGlobalSettings().SetSystemUnit(unit);
  FbxNode* hip = FbxNode::Create(scene, "Hip");
  hip->SetNodeAttribute(FbxSkeleton::Create(scene, "Hip"));
  hip->LclTranslation.Set(FbxDouble3(0.1, 0.2, 1.0));
  hip->RotationPivot.Set(FbxDouble3(0.05, 0, 0));
  hip->SetRotationActive(true);
  hip->PreRotation.Set(FbxDouble3(0, 0, 20));
  hip->RotationOrder.Set(eEulerYZX);
  scene->GetRootNode()->AddChild(hip);
  FbxNode* knee = FbxNode::Create(scene, "Knee");
  knee->SetNodeAttribute(FbxSkeleton::Create(scene, "Knee"));
  knee->LclTranslation.Set(FbxDouble3(0, 0, -0.5));
  knee->LclRotation.Set(FbxDouble3(10, 0, 0));
  hip->AddChild(knee);
  FbxNode* body = FbxNode::Create(scene, "Body");
  FbxMesh* mesh = FbxMesh::Create(scene, "Body");
  body->SetNodeAttribute(mesh);
  body->LclTranslation.Set(FbxDouble3(0, 0.3, 0));
  scene->GetRootNode()->AddChild(body);
  mesh->InitControlPoints(3);
  mesh->SetControlPointAt(FbxVector4(0, 0, 0), 0);
  mesh->SetControlPointAt(FbxVector4(0.2, 0, 0.1), 1);
  mesh->SetControlPointAt(FbxVector4(0, 0.3, 0.4), 2);
  mesh->BeginPolygon();
  for (int i : {0, 1, 2}) mesh->AddPolygon(i);
  mesh->EndPolygon();
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  normals->SetReferenceMode(FbxLayerElement::eDirect);
  for (int i = 0; i < 3; ++i) normals->GetDirectArray().Add(FbxVector4(0, 0.6, 0.8, 0));
  FbxSkin* skin = FbxSkin::Create(scene, "");
  FbxCluster* cluster = FbxCluster::Create(scene, "");
  cluster->SetLink(knee);
  cluster->AddControlPointIndex(2, 1.0);
  cluster->SetTransformMatrix(body->EvaluateGlobalTransform());
  cluster->SetTransformLinkMatrix(knee->EvaluateGlobalTransform());
  skin->AddCluster(cluster);
  mesh->AddDeformer(skin);

  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  const char* axesNames[] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a) {
    FbxAnimCurve* t = hip->LclTranslation.GetCurve(layer, axesNames[a], true);
    t->KeySet(t->KeyAdd(Sec(0)), Sec(0), static_cast<float>(0.1 * a), FbxAnimCurveDef::eInterpolationCubic,
              FbxAnimCurveDef::eTangentUser, 0.5f, 0.25f);
    t->KeySet(t->KeyAdd(Sec(1)), Sec(1), static_cast<float>(0.3 - 0.2 * a),
              FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 0.0f, 0.0f);
  }
  FbxAnimCurve* r = hip->LclRotation.GetCurve(layer, "Y", true);
  r->KeySet(r->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationLinear);
  r->KeySet(r->KeyAdd(Sec(1)), Sec(1), 60.0f, FbxAnimCurveDef::eInterpolationLinear);
  FbxAnimCurve* k = knee->LclRotation.GetCurve(layer, "X", true);
  k->KeySet(k->KeyAdd(Sec(0)), Sec(0), 10.0f, FbxAnimCurveDef::eInterpolationLinear);
  k->KeySet(k->KeyAdd(Sec(1)), Sec(1), 80.0f, FbxAnimCurveDef::eInterpolationLinear);
}

struct Snapshot {
  std::vector<FbxVector4> positions;  // Hip, Knee, Body origins at 0, 0.25, ... 1 s and at rest
  std::vector<FbxVector4> points;     // the triangle in the world at rest
  std::vector<FbxVector4> skinned;    // the skinned corner carried by the knee at the same times
  FbxVector4 normal;
};

// What a viewer of the scene sees: where the nodes are, where the geometry is and where the skin
// carries it. A change of basis must move all of it by the same matrix.
Snapshot Take(FbxScene* scene) {
  Snapshot s;
  const double times[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (const char* name : {"Hip", "Knee", "Body"}) {
    FbxNode* node = scene->GetRootNode()->FindChild(name);
    for (double t : times) s.positions.push_back(node->EvaluateGlobalTransform(Sec(t)).GetT());
    s.positions.push_back(node->EvaluateGlobalTransform().GetT());
  }
  FbxNode* body = scene->GetRootNode()->FindChild("Body");
  FbxNode* knee = scene->GetRootNode()->FindChild("Knee");
  FbxMesh* mesh = body->GetMesh();
  for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
    s.points.push_back(body->EvaluateGlobalTransform().MultT(mesh->GetControlPointAt(i)));
  s.normal = body->EvaluateGlobalTransform().MultR(mesh->GetElementNormal(0)->GetDirectArray().GetAt(0));
  s.normal.Normalize();
  auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin));
  FbxAMatrix transform, link;
  skin->GetCluster(0)->GetTransformMatrix(transform);
  skin->GetCluster(0)->GetTransformLinkMatrix(link);
  for (double t : times)
    s.skinned.push_back((knee->EvaluateGlobalTransform(Sec(t)) * link.Inverse() * transform)
                            .MultT(mesh->GetControlPointAt(2)));
  return s;
}

// Where a conversion to Y-up right-handed centimetres carries the file's unit axes, written by
// hand for each file axis system; positions are also multiplied by the centimetres per unit.
struct Basis {
  FbxVector4 x, y, z;
  FbxVector4 Apply(const FbxVector4& p, double scale) const {
    FbxVector4 out = x * p[0] + y * p[1] + z * p[2];
    for (int c = 0; c < 3; ++c) out[c] *= scale;
    out[3] = 1.0;
    return out;
  }
};

class Conversion : public testing::Test {
 protected:
  void SetUp() override { mManager = FbxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Builds the rig in `axes` and `unit`, writes it, reads it back, converts it to Y-up
  // centimetres, and checks every position against the original carried by `basis`, scaled by
  // `centimetres` per unit.
  void CheckConversion(const FbxAxisSystem& axes, const FbxSystemUnit& unit, const Basis& basis,
                       double centimetres) {
    FbxScene* original = FbxScene::Create(mManager, "original");
    BuildRig(original, axes, unit);
    const Snapshot before = Take(original);
    const std::string path = fbxtest::ScratchFolder("fbxsdk-conversion") + "rig.fbx";
    FbxExporter* exporter = FbxExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str()) && exporter->Export(original));
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    FbxScene* scene = FbxScene::Create(mManager, "myScene");
    ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(scene));
    ASSERT_EQ(axes, scene->GetGlobalSettings().GetAxisSystem());

    const FbxAxisSystem yUp(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
    yUp.ConvertScene(scene);
    FbxSystemUnit::cm.ConvertScene(scene);
    EXPECT_EQ(yUp, scene->GetGlobalSettings().GetAxisSystem());
    EXPECT_EQ(FbxSystemUnit::cm, scene->GetGlobalSettings().GetSystemUnit());

    const double k = centimetres;
    const Snapshot after = Take(scene);
    for (size_t i = 0; i < before.positions.size(); ++i)
      EXPECT_VEC_NEAR(basis.Apply(before.positions[i], k), after.positions[i], 1e-4) << "position " << i;
    for (size_t i = 0; i < before.points.size(); ++i)
      EXPECT_VEC_NEAR(basis.Apply(before.points[i], k), after.points[i], 1e-4) << "point " << i;
    for (size_t i = 0; i < before.skinned.size(); ++i)
      EXPECT_VEC_NEAR(basis.Apply(before.skinned[i], k), after.skinned[i], 1e-4) << "skinned " << i;
    FbxVector4 normal = basis.Apply(before.normal, 1.0);
    normal[3] = 0.0;
    normal.Normalize();
    EXPECT_VEC_NEAR(normal, after.normal, 1e-6);
    // Converting again changes nothing.
    yUp.ConvertScene(scene);
    FbxSystemUnit::cm.ConvertScene(scene);
    const Snapshot again = Take(scene);
    for (size_t i = 0; i < again.positions.size(); ++i)
      EXPECT_VEC_NEAR(after.positions[i], again.positions[i], 1e-12);
  }

  FbxManager* mManager = nullptr;
};

// Each case names the file's up, front and coord axes; the target has up +Y, front +Z and coord
// +X, and each role lands on the same role.
TEST_F(Conversion, ZUpMetresBecomeYUpCentimetres) {
  // Up +Z, front -Y, coord +X (a -90 degree turn about X): (x, y, z) -> (x, z, -y).
  CheckConversion(FbxAxisSystem::MayaZUp, FbxSystemUnit::m, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 100.0);
}

TEST_F(Conversion, ZUpWithPositiveFrontInInches) {
  // Up +Z, front +Y, coord -X: (x, y, z) -> (-x, z, y).
  CheckConversion(FbxAxisSystem::FromAxes(2, 1, 1, 1, 0, -1), FbxSystemUnit::Inch,
                  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, 2.54);
}

TEST_F(Conversion, XUpCentimetres) {
  // Up +X, front +Z, coord +Y (left-handed, so a mirror): (x, y, z) -> (y, x, z).
  CheckConversion(FbxAxisSystem::FromAxes(0, 1, 2, 1, 1, 1), FbxSystemUnit::cm,
                  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 1.0);
}

TEST_F(Conversion, LeftHandedIsMirroredWithItsPolygonsTurned) {
  // Up +Y, front +Z, coord -X: (x, y, z) -> (-x, y, z), in decimetres.
  CheckConversion(FbxAxisSystem::DirectX, FbxSystemUnit::dm, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 10.0);
  // The mirrored triangle keeps facing its normal: its corners run the other way round.
  FbxScene* scene = FbxScene::Create(mManager, "direct");
  BuildRig(scene, FbxAxisSystem::DirectX, FbxSystemUnit::cm);
  FbxAxisSystem::MayaYUp.ConvertScene(scene);
  FbxMesh* mesh = scene->GetRootNode()->FindChild("Body")->GetMesh();
  EXPECT_EQ((std::vector<int>{0, 2, 1}), mesh->PolygonVertices());
}

}  // namespace
