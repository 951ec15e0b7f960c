// Materials and textures of an FBX import.
#include "exchange/FBXImportCallback.h"
#include "exchange/PropertyMatch.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileUtils.h"
#include "render/Img.h"
#include "render/Texture.h"
#include "scene/Material.h"
#include "scene/MaterialComponents.h"
#include "scene/Scene.h"

#include <QFileInfo>

#include <vector>

namespace {

// A null pointer becomes an empty string, which GetTexture takes as "no texture", so callers can
// pass a table entry's text unchecked.
QString Utf8(const char* text) {
  return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

// Finds or makes the folder that imported materials or textures are parented to. A CScene answers
// through its getters; for another root, the first direct child that is a CDummy of the right name
// is taken. The search runs again on each call, so a folder made here has to carry that exact name
// to be found the next time.
CDataObject* CFBXImportCallback::SharedFolder(bool textures) {
  const CAtom name = textures ? CScene::TextureDummyName() : CScene::MaterialDummyName();
  if (auto* scene = dynamic_cast<CScene*>(_scene)) {
    if (CDummy* folder = textures ? scene->GetTextureDummy() : scene->GetMaterialDummy()) return folder;
  } else {
    for (CDataObject* child : _scene->GetChildren())
      if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == name) return child;
  }
  CDummy* folder = CDummy::Create_();
  folder->SetParent(_scene);
  // Named after parenting, which could otherwise alter the name to keep it unique.
  SetMemberValue(folder, CDataObject::__Name, name);
  return folder;
}

void CFBXImportCallback::AddMaterial(void* handle, const MaterialPhongInfo& info, bool unknownType) {
  if (unknownType) _unknownMaterial = true;
  CDataObject* folder = SharedFolder(false);
  CMaterial* material = CMaterial::Create_();
  material->SetParent(folder);
  SetMemberValue(material, CDataObject::__Name, CAtom(Utf8(info.name)));
  // AddMesh looks materials up by this same handle and leaves out those it doesn't find, so a
  // material has to be added before the meshes that use it.
  _materials[handle] = material;
  const PropertyMatch* table = PropertyMatch::Table();
  // Each row pairs a field of `info` with a member of the material, so this loop needs no
  // knowledge of single properties. A row with `color` set copies a colour, else a scalar.
  for (size_t row = 0; row < PropertyMatch::Count; ++row) {
    const PropertyMatch& match = table[row];
    if (match.color) {
      const ColorProperty& entry = info.*match.colorEntry;
      CAccessor<CMemberStructAtom<CColorComponent>> accessor(material, *match.color);
      accessor.Value().Value = RGBAf{entry.color.x, entry.color.y, entry.color.z, 1.f};
      accessor.Value().Texture = GetTexture(Utf8(entry.texture));
    } else {
      const FactorProperty& entry = info.*match.factorEntry;
      CAccessor<CMemberStructAtom<CScalarComponent>> accessor(material, *match.scalar);
      accessor.Value().Value = entry.value;
      accessor.Value().Texture = GetTexture(Utf8(entry.texture));
    }
  }
}

CTexture* CFBXImportCallback::GetTexture(const QString& fileName) {
  if (fileName.isEmpty()) return nullptr;
  // The key is the whole path while the texture takes only the file name: a/skin.png and
  // b/skin.png give two textures, but two materials naming a/skin.png share one.
  const auto known = _textures.find(CAtom(fileName).GetId());
  if (known != _textures.end()) return known->second;
  CTexture* texture = nullptr;
  // A file's path comes from the file being imported, and the texture's bytes are kept in the
  // document and exported again: only a regular file that decodes as an image is taken.
  const QFileInfo file(fileName);
  std::vector<unsigned char> bytes;
  if (!file.exists()) {
    // A missing file gives no texture.
  } else if (!file.isFile()) {
    Warn(QStringLiteral("Texture %1 is not a regular file: it was not imported.").arg(fileName));
  } else if (!fs::BruteReadFile(fileName, bytes)) {
    // An unreadable file gives no texture, as a missing one does.
  } else {
    CImg image;
    bool converted = false;
    // Decoding serves only as a test here: `image` is dropped afterwards and the texture is given
    // `bytes`.
    if (!image.LoadImageFromMemory(bytes, converted, file.fileName())) {
      Warn(QStringLiteral("Texture %1 is not an image: it was not imported.").arg(fileName));
    } else {
      texture = CTexture::Create_();
      texture->SetParent(SharedFolder(true));
      texture->SetName(CAtom(file.fileName()));
      texture->SetData(bytes);
    }
  }
  // A null result is stored too, so a file that failed is not read again and its warning is not
  // repeated for the next material.
  _textures[CAtom(fileName).GetId()] = texture;
  return texture;
}
