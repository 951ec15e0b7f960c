// Material writing of the exporter: one Lambert or Phong material per record, its standard
// properties filled through the library's property tables, a file texture on every property
// that names an image.
#include "Kestrune/FBX_Export/MyFBXExporter.h"

#include <QString>

#include <cfloat>

#include "Kestrune/FBX_Export/ExportConversions.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"

using namespace fbxsdk;

namespace {

// Sets one property of `material` from the record member that `row` names.
void FillProperty(FbxSurfaceMaterial* material, const MaterialPhongInfo& record,
                  const MaterialPropertyRow& row, FbxFileTexture* (*makeTexture)(void*, const char*),
                  void* maker) {
  FbxProperty property = material->FindProperty(row.property, true);
  // A material without this property leaves the row unused and is not an error.
  if (!property.IsValid()) return;
  // The row gives the member's position as a byte offset from the start of the record, hence the
  // arithmetic on a char pointer.
  const char* base = reinterpret_cast<const char*>(&record) + row.offset;
  const char* texture = nullptr;
  const EFbxType type = property.GetPropertyDataType().GetType();
  // The library's type and the row's color flag must agree before the bytes are read as a factor
  // or a color. On a mismatch the property keeps its value and gets no texture, because the
  // member's layout would not be known.
  if (type == eFbxDouble && !row.color) {
    const FactorProperty& factor = *reinterpret_cast<const FactorProperty*>(base);
    property.Set(static_cast<double>(factor.value));
    texture = factor.texture;
  } else if (type == eFbxDouble3 && row.color) {
    const ColorProperty& color = *reinterpret_cast<const ColorProperty*>(base);
    property.Set(VectorFloatToFbxDouble3(color.color));
    texture = color.texture;
  } else {
    return;
  }
  // The texture becomes a source of the property itself, next to the plain value set above.
  if (texture) property.ConnectSrcObject(makeTexture(maker, texture));
}

}  // namespace

// Writes the materials in record order, so that position i in the materials list is the number by
// which meshes refer to record i. It must run before CreateMesh, which resolves those numbers
// against the list.
bool MyFBXExporter::CreateMaterials(const MaterialPhongInfo* records, unsigned int count) {
  CLibraryCall call("CreateMaterials");
  if (call.Refused() || !Usable()) return false;
  // Replaces the list of any earlier call. With null records the entries stay null and the call
  // still succeeds; CreateMesh tests for null before using one.
  materials.assign(count, nullptr);
  // The lambda captures nothing, so it converts to the plain function pointer that FillProperty
  // takes; the exporter travels separately as the void pointer.
  auto makeTexture = [](void* self, const char* file) {
    return static_cast<MyFBXExporter*>(self)->CreateTexture(file);
  };
  for (unsigned int i = 0; i < count && records; ++i) {
    const MaterialPhongInfo& record = records[i];
    // Plain Lambert materials carry -1 as their specular factor; every other one is Phong.
    const bool phong = record.specularFactor.value > -FLT_EPSILON;
    const std::string name = ConvertQStringToString(QString::fromUtf8(record.name ? record.name : ""));
    FbxSurfaceMaterial* material =
        phong ? static_cast<FbxSurfaceMaterial*>(FbxSurfacePhong::Create(scene, name.c_str()))
              : FbxSurfaceLambert::Create(scene, name.c_str());
    materials[i] = material;
    material->ShadingModel.Set(FbxString(phong ? "Phong" : "Lambert"));
    // These rows apply to both kinds, as a Phong material also has the Lambert properties; the
    // Phong rows are added after them.
    const MaterialPropertyRow* lambert = CFbxSdkManager::GetPropertyMatchLambert();
    for (int r = 0; r < CFbxSdkManager::GetPropertyMatchLambertSize(); ++r)
      FillProperty(material, record, lambert[r], makeTexture, this);
    if (phong) {
      const MaterialPropertyRow* rows = CFbxSdkManager::GetPropertyMatchPhong();
      for (int r = 0; r < CFbxSdkManager::GetPropertyMatchPhongSize(); ++r)
        FillProperty(material, record, rows[r], makeTexture, this);
    }
  }
  return true;
}

// Makes a new texture at each call, so two properties that name the same image get separate
// texture objects.
FbxFileTexture* MyFBXExporter::CreateTexture(const char* fileName) {
  FbxFileTexture* texture = FbxFileTexture::Create(scene, "Diffuse Texture");
  texture->SetFileName(fileName);
  texture->SetTextureUse(FbxTexture::eStandard);
  texture->SetMappingType(FbxTexture::eUV);
  texture->SetMaterialUse(FbxFileTexture::eModelMaterial);
  texture->SetSwapUV(false);
  texture->SetTranslation(0.0, 0.0);
  texture->SetRotation(0.0, 0.0);
  texture->SetWrapMode(FbxTexture::eRepeat, FbxTexture::eRepeat);
  return texture;
}
