// Materials: Lambert or Phong by the specular factor, colours rounded, factors unrounded, one
// file texture per textured property.
#include <gtest/gtest.h>

#include <string>

#include "ExportScenes.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "MockScene.h"
#include "ReadBack.h"

using namespace exporttest;

namespace {

// Looks only at the materials attached to the node "User", so a material that was written but not
// connected there counts as missing. A missing node gives null like an unknown name, and callers
// must check before using the result.
fbxsdk::FbxSurfaceMaterial* Find(ReadBack& file, const std::string& name) {
  fbxsdk::FbxNode* user = file.Node("User");
  for (int i = 0; user && i < user->GetMaterialCount(); ++i)
    if (user->GetMaterial(i)->Name() == name) return user->GetMaterial(i);
  return nullptr;
}

TEST(ExportMaterial, LambertOrPhongAndTheirValues) {
  MockScene scene;
  BuildLambertAndPhong(scene);
  const std::string path = ScratchFolder("materials") + "m.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;

  fbxsdk::FbxSurfaceMaterial* plain = Find(file, "Plain");
  ASSERT_NE(nullptr, plain);
  // In the FBX SDK the Phong class derives from Lambert, so this check alone would also accept a
  // Phong material; the next one rules that out.
  EXPECT_TRUE(plain->GetClassId().Is(fbxsdk::FbxSurfaceLambert::ClassId));
  EXPECT_FALSE(plain->GetClassId().Is(fbxsdk::FbxSurfacePhong::ClassId));
  // Lowered first, so the case in which the shading model was written does not matter.
  EXPECT_EQ("lambert", plain->ShadingModel.Get().Lower().Str());
  EXPECT_FALSE(plain->FindProperty(fbxsdk::FbxSurfaceMaterial::sSpecular).IsValid());
  const fbxsdk::FbxDouble3 diffuse =
      plain->FindProperty(fbxsdk::FbxSurfaceMaterial::sDiffuse).Get<fbxsdk::FbxDouble3>();
  // Colours carry five decimals: 0.123456 becomes 0.12346. The factor below keeps all the digits
  // of its float.
  EXPECT_EQ(0.12346, diffuse[0]);
  EXPECT_EQ(0.5, diffuse[1]);
  EXPECT_EQ(1.0, diffuse[2]);
  // Factors are widened, not rounded.
  EXPECT_EQ(static_cast<double>(0.123456f),
            plain->FindProperty(fbxsdk::FbxSurfaceMaterial::sDiffuseFactor).Get<double>());

  // The name has characters outside ASCII. If one were lost in writing or reading, the search
  // would give null here.
  fbxsdk::FbxSurfaceMaterial* shiny = Find(file, "Glänzend ✓");
  ASSERT_NE(nullptr, shiny);
  EXPECT_TRUE(shiny->GetClassId().Is(fbxsdk::FbxSurfacePhong::ClassId));
  EXPECT_EQ("phong", shiny->ShadingModel.Get().Lower().Str());
  EXPECT_EQ(0.75, shiny->FindProperty(fbxsdk::FbxSurfaceMaterial::sSpecular).Get<fbxsdk::FbxDouble3>()[2]);
  EXPECT_EQ(20.0, shiny->FindProperty(fbxsdk::FbxSurfaceMaterial::sShininess).Get<double>());
}

TEST(ExportMaterial, EveryTexturedPropertyGetsItsOwnTexture) {
  MockScene scene;
  const std::string image = ScratchFolder("textures") + "skin.png";
  BuildTexturedMaterial(scene, image);
  const std::string path = ScratchFolder("textured") + "t.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxSurfaceMaterial* textured = Find(file, "Textured");
  ASSERT_NE(nullptr, textured);
  const fbxsdk::FbxProperty diffuse = textured->FindProperty(fbxsdk::FbxSurfaceMaterial::sDiffuse);
  const fbxsdk::FbxProperty transparency =
      textured->FindProperty(fbxsdk::FbxSurfaceMaterial::sTransparencyFactor);
  // Exactly one texture per property; the count also has to hold before index 0 is fetched below.
  ASSERT_EQ(1, diffuse.GetSrcObjectCount<fbxsdk::FbxFileTexture>());
  ASSERT_EQ(1, transparency.GetSrcObjectCount<fbxsdk::FbxFileTexture>());
  fbxsdk::FbxFileTexture* first = diffuse.GetSrcObject<fbxsdk::FbxFileTexture>(0);
  fbxsdk::FbxFileTexture* second = transparency.GetSrcObject<fbxsdk::FbxFileTexture>(0);
  // Both properties use the same image, yet each must have its own texture object. Only the
  // pointers can show this, since name and file are equal for both.
  EXPECT_NE(first, second);
  for (fbxsdk::FbxFileTexture* texture : {first, second}) {
    // The texture on the transparency factor carries this name too.
    EXPECT_EQ("Diffuse Texture", texture->Name());
    EXPECT_EQ(image, texture->GetFileName());
    EXPECT_EQ(fbxsdk::FbxTexture::eRepeat, texture->GetWrapModeU());
    EXPECT_EQ(fbxsdk::FbxTexture::eUV, texture->GetMappingType());
  }
}

}  // namespace
