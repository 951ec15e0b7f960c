/*
 * Loads image bytes into a document object and turns them into an OpenGL texture on demand. The
 * bytes go in through SetData; GetTextureID passes them to the texture manager and keeps the id it
 * gets. A failed decoding leaves the id at 0 and records the size and hash of the bytes.
 */
#include "render/Texture.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileUtils.h"
#include "render/TextureManager.h"

#include <QFileInfo>
#include <QHash>

POM_DATA_OBJECT_CLASS(CTexture, CDataObject, "Texture", 0, "");
POM_MEMBER(CTexture, Data, _data, 0);

namespace {

uint32_t Fingerprint(const std::vector<unsigned char>& bytes) {
  return static_cast<uint32_t>(qHashBits(bytes.data(), bytes.size()));
}

}  // namespace

CTexture::~CTexture() {
  if (_textureId != 0)
    if (CTextureManager* manager = CTextureManager::GetOrNot()) manager->ReleaseTexture(this);
}

CTexture* CTexture::BuildFromFile(const QString& path, CDataObject* parent) {
  std::vector<unsigned char> bytes;
  if (!fs::BruteReadFile(path, bytes)) return nullptr;
  CTexture* texture = Create_();
  texture->SetParent(parent);
  texture->SetName(CAtom(QFileInfo(path).fileName()));
  texture->SetData(bytes);
  return texture;
}

void CTexture::SetData(const std::vector<unsigned char>& data) {
  SetMemberValue(this, __Data, data);
}

unsigned CTexture::GetTextureID() const {
  if (_textureId != 0) return _textureId;
  const_cast<CTexture*>(this)->DoUpdateMemberValue(__Data);
  if (_data.empty()) return 0;
  // The size is compared first, so the bytes are hashed only when it matches: after a failure on
  // 10 bytes, 12 new bytes are decoded again at once.
  if (_decodeFailed && _failedSize == _data.size() && _failedHash == Fingerprint(_data)) return 0;
  _textureId = CTextureManager::Get()->SetupTexture(this);
  _decodeFailed = _textureId == 0;
  if (_decodeFailed) {
    _failedSize = _data.size();
    _failedHash = Fingerprint(_data);
  }
  return _textureId;
}
