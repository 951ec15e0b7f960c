// The material half of the importer's EnumContents: each surface material of the scene becomes
// a MaterialPhongInfo through the two property tables, with the texture files that are found.
#include "Kestrune/FBX_Import/MyFBXImporter.h"

#include <QtGlobal>

#include <cstring>

#include "Kestrune/FBX_Import/TextureSearch.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"

using namespace fbxsdk;

namespace {

// Reaches a member by its byte offset, so `offset` must be that of a ColorProperty member. Callers
// pick between this and FactorAt by the row's `color` flag.
ColorProperty& ColorAt(MaterialPhongInfo& info, size_t offset) {
  return *reinterpret_cast<ColorProperty*>(reinterpret_cast<char*>(&info) + offset);
}
FactorProperty& FactorAt(MaterialPhongInfo& info, size_t offset) {
  return *reinterpret_cast<FactorProperty*>(reinterpret_cast<char*>(&info) + offset);
}

// The value a member takes when the material lacks its property.
void SetDefault(MaterialPhongInfo& info, const MaterialPropertyRow& row) {
  // A missing factor becomes 1, which leaves a product unchanged. This also replaces the -1 that
  // EnumMaterials puts into specularFactor when a row covers that member.
  if (!row.color) {
    FactorAt(info, row.offset).value = 1.0f;
    return;
  }
  ColorProperty& color = ColorAt(info, row.offset);
  // Colours other than the three handled here keep the zeros from the memset in EnumMaterials.
  if (row.offset == offsetof(MaterialPhongInfo, ambient) ||
      row.offset == offsetof(MaterialPhongInfo, diffuse))
    color.color = Vector4(0.5f, 0.5f, 0.5f, 1.0f);
  else if (row.offset == offsetof(MaterialPhongInfo, transparentColor))
    color.color = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

char* MyFBXImporter::GetTextureFileName(const FbxProperty& property) {
  const FbxString folder = FbxPathUtils::GetFolderName(fileName.Buffer());
  // Sources that are not file textures are passed over, and a texture without a usable file does
  // not end the search: the next connected one is tried.
  for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
    auto* texture = FbxCast<FbxFileTexture>(property.GetSrcObject(i));
    if (!texture) continue;
    const TextureCandidates candidates =
        TextureSearchPaths(texture->GetFileName(), texture->GetRelativeFileName(), folder.Buffer());
    const int found = FindTextureFile(candidates);
    // Candidate 0 is the stored name, so the texture's own string is returned and the caller must
    // not free it. The other paths live in the local `candidates` and would dangle, hence the copy
    // that GetString keeps until Teardown.
    if (found == 0) return const_cast<char*>(texture->GetFileName());
    if (found > 0) return GetString(FbxString(candidates.paths[found]));
  }
  return nullptr;
}

void MyFBXImporter::EnumMaterials() {
  if (!scene) return;
  const MaterialPropertyRow* lambert = CFbxSdkManager::GetPropertyMatchLambert();
  const MaterialPropertyRow* phong = CFbxSdkManager::GetPropertyMatchPhong();
  for (int m = 0; m < scene->GetMaterialCount(); ++m) {
    FbxSurfaceMaterial* material = scene->GetMaterial(m);
    if (!material) continue;
    MaterialPhongInfo info;
    // SetDefault writes values only, so this zeroing is what leaves `texture` null for a property
    // that is absent.
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    // Remains -1 unless one of the rows read below covers this member.
    info.specularFactor.value = -1.0f;
    const FbxClassId classId = material->GetClassId();
    // Phong derives from Lambert, so a material that fails this test is neither. It is still read
    // through both tables, and `unknownType` tells the callback so.
    const bool unknownType = !classId.Is(FbxSurfaceLambert::ClassId);
    const bool readPhong = unknownType || classId.Is(FbxSurfacePhong::ClassId);

    auto readRow = [&](const MaterialPropertyRow& row) {
      const FbxProperty property = material->FindProperty(row.property, true);
      // An invalid property gets the undefined type, fails both type tests below and so ends in
      // SetDefault.
      const EFbxType type = property.IsValid() ? property.GetPropertyDataType().GetType() : eFbxUndefined;
      // A value whose type does not fit its member (an integer, a text ...) counts as absent.
      if (!row.color && type == eFbxDouble) {
        FactorProperty& factor = FactorAt(info, row.offset);
        factor.value = static_cast<float>(property.GetNumber(0));
        factor.texture = GetTextureFileName(property);
      } else if (row.color && type == eFbxDouble3) {
        ColorProperty& color = ColorAt(info, row.offset);
        color.color =
            Vector4(static_cast<float>(property.GetNumber(0)), static_cast<float>(property.GetNumber(1)),
                    static_cast<float>(property.GetNumber(2)), 0.0f);
        color.texture = GetTextureFileName(property);
      } else {
        SetDefault(info, row);
      }
    };
    for (int i = 0; i < CFbxSdkManager::GetPropertyMatchLambertSize(); ++i) readRow(lambert[i]);
    if (readPhong)
      for (int i = 0; i < CFbxSdkManager::GetPropertyMatchPhongSize(); ++i) readRow(phong[i]);
    info.name = material->GetName();
    if (_callback) _callback->AddMaterial(material, info, unknownType);
  }
}
